// vellora: the tuner on this machine's display and sound devices. The command line belongs to this
// start-up code alone: --help and --version are answered here, everything else is ignored, and WinMain
// never sees it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "VelloraVersion.h"
#include "app/WinMain.h"
#include "backends/sdl2/Sdl2Host.h"
#include "platform/Runtime.h"
#include "resources/ProgramResources.h"

namespace {

// The exit code when there is no display to show the tuner on (the tuner itself always ends with 0).
constexpr int NoDisplay = 2;

const char Usage[] =
    "Usage: vellora [--help | --version]\n"
    "A chromatic instrument tuner: play a note near the microphone and it shows the note, its key on a\n"
    "one-octave keyboard, the frequency and a quality figure. Hold the mouse on the keyboard for a\n"
    "reference tone. Ctrl+A shows the Info box, Ctrl+Q leaves. Other arguments are ignored.\n"
    "Without a display, vellora-render runs the same tuner headless (see vellora-render --help).\n";

// A desktop session names its display; SDL_VIDEODRIVER picks one explicitly. Without either, SDL would
// fall back to the console's graphics device, which is not where a user looks for a window.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vellora %s\n", VELLORA_VERSION);
            return 0;
        }
    }
    std::string error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::unique_ptr<platform::sdl2::Sdl2Host> host =
        HasDisplay() ? platform::sdl2::Sdl2Host::Create(error) : nullptr;
    if (!host) {
        std::fprintf(stderr,
                     "vellora: no display to show the tuner on (%s); vellora-render runs it without one\n",
                     error.c_str());
        return NoDisplay;
    }
    return platform::RunWinMain(*host, ProgramResources(), WinMain);
}
