// vellora: the tuner on this machine's display and sound devices. The command line belongs to this
// start-up code alone: --help, --version and --view are answered here, everything else is named on
// stderr and ignored, and WinMain never sees it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "IconPicture.h"
#include "InstalledGuide.h"
#include "VelloraVersion.h"
#include "app/ViewSwitch.h"
#include "app/WinMain.h"
#include "backends/sdl2/Sdl2Host.h"
#include "platform/Runtime.h"
#include "resources/ProgramResources.h"

namespace {

// The exit code when there is no display to show the tuner on (the tuner itself always ends with 0).
constexpr int NoDisplay = 2;

const char Usage[] =
    "Usage: vellora [--view classic|precise] [--help | --version]\n"
    "A chromatic instrument tuner: play a note near the microphone and it shows the note, its key on a\n"
    "one-octave keyboard, the frequency and a quality figure. Hold the mouse on the keyboard for a\n"
    "reference tone. The precise view (--view precise, or Ctrl+V and File > Switch View at run time)\n"
    "shows the note with its octave, the cents with their error bar, a needle, a strobe band, the\n"
    "frequency to 0.01 Hz and the cents of the last seconds. Ctrl+A shows the Info box, Ctrl+Q leaves.\n"
    "Other arguments are named on stderr and ignored.\n"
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

// The window's icon: icon 101's own pictures (16 and 32 pixels), and larger ones drawn from them for
// desktops that show big icons, as the installed PNGs are.
std::vector<platform::sdl2::IconPicture> WindowIcons() {
    std::vector<platform::sdl2::IconPicture> pictures;
    const ICONGROUPW& group = AppIconGroup();
    for (int size : {16, 32, 48, 64, 128}) {
        const ICONIMAGEW* image = vellora::icons::PickImage(group, size);
        if (image != nullptr) {
            vellora::icons::RgbaPicture picture = vellora::icons::ScaleNearest(*image, size);
            pictures.push_back({picture.width, picture.height, std::move(picture.rgba)});
        }
    }
    return pictures;
}

// The Info box names the guide of the installation this program runs from; ASCII paths only, as the
// box's text is wide and the path's bytes have no encoding of their own.
void NameInstalledGuide() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return;
    }
    const std::optional<std::filesystem::path> guide =
        vellora::InstalledGuide(program, VELLORA_INSTALL_BINDIR, VELLORA_INSTALL_DOCDIR);
    if (!guide) {
        return;
    }
    std::wstring wide;
    for (unsigned char c : guide->native()) {
        if (c >= 0x80) {
            return;
        }
        wide.push_back(static_cast<wchar_t>(c));
    }
    SetGuidePath(wide);
}

// --view VALUE or --view=VALUE at argv[i]; advances i over a separate value. False for a bad value.
bool TakeView(int argc, char** argv, int& i, TunerView& view) {
    const char* value = nullptr;
    if (std::strncmp(argv[i], "--view=", 7) == 0) {
        value = argv[i] + 7;
    } else if (i + 1 < argc) {
        value = argv[++i];
    }
    if (value != nullptr && std::strcmp(value, "classic") == 0) {
        view = TunerView::Classic;
        return true;
    }
    if (value != nullptr && std::strcmp(value, "precise") == 0) {
        view = TunerView::Precise;
        return true;
    }
    std::fprintf(stderr, "vellora: --view needs classic or precise\nTry 'vellora --help'.\n");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    TunerView view = TunerView::Classic;
    std::vector<const char*> ignored;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--view") == 0 || std::strncmp(argv[i], "--view=", 7) == 0) {
            if (!TakeView(argc, argv, i, view)) {
                return 1;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vellora %s\n", VELLORA_VERSION);
            return 0;
        }
        ignored.push_back(argv[i]);
    }
    // The tuner still starts, as a launcher's stray argument should not stop it, but a typo is named.
    for (const char* argument : ignored) {
        std::fprintf(stderr, "vellora: ignoring %s '%s' (vellora --help lists the options)\n",
                     argument[0] == '-' ? "unknown option" : "argument", argument);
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
    host->SetIcon(WindowIcons());
    NameInstalledGuide();
    SetStartView(view);
    return platform::RunWinMain(*host, ProgramResources(), WinMain);
}
