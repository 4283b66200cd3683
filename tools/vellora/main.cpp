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

#include "InstalledGuide.h"
#include "StartOptions.h"
#include "VelloraVersion.h"
#include "analysis/tuning/Instruments.h"
#include "analysis/tuning/Tuning.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "app/WinMain.h"
#include "app/settings/StartSettings.h"
#include "backends/sdl2/Sdl2Host.h"
#include "platform/Runtime.h"
#include "resources/ProgramResources.h"
#include "tools/vellora-icons/IconPicture.h"

namespace {

// The exit code when there is no display to show the tuner on (the tuner itself ends with 0, or with
// ErrorBoxExitCode after an error box).
constexpr int NoDisplay = 2;

const char Usage[] =
    "Usage: vellora [--view classic|precise|strum] [SETTING]... [--config-dir DIR] [--help | --version]\n"
    "       vellora --list-instruments | --list-temperaments\n"
    "A chromatic instrument tuner: play a note near the microphone and it shows the note, its key on a\n"
    "one-octave keyboard, the frequency and a quality figure. Hold the mouse on the keyboard for a\n"
    "reference tone. The precise view (--view precise, or Ctrl+V and File > Switch View at run time)\n"
    "shows the note with its octave, the cents with their error bar, a needle, a strobe band, the\n"
    "frequency to 0.01 Hz and the cents of the last seconds. The strum view (--view strum, or Ctrl+S;\n"
    "Ctrl+S again for the precise view, Ctrl+V for the classic) reads every string of the instrument\n"
    "at once from one strum (a guitar for chromatic). Ctrl+A shows the Info box, Ctrl+Q leaves.\n"
    "The precise view reads against the musician's settings, remembered in DIR/settings.ini (DIR:\n"
    "--config-dir, else $VELLORA_CONFIG_DIR, else $XDG_CONFIG_HOME/vellora, else ~/.config/vellora):\n"
    "  --a4 HZ                  the reference A, 400 to 480 Hz in 0.1 Hz steps (default 440)\n"
    "  --instrument NAME        chromatic (default), guitar, drop-d, ... (--list-instruments)\n"
    "  --temperament NAME|FILE.scl  equal (default), pythagorean, ... (--list-temperaments)\n"
    "  --temperament-root NOTE  the temperament's 1/1 (default C)\n"
    "  --keyboard-map FILE.kbm  a Scala keyboard mapping for the temperament\n"
    "  --transpose C|Bb|Eb|F    show the written note of a transposing instrument\n"
    "  --input-device NAME      record from the sound server's source of that name (default: its\n"
    "                           default); the precise view's File menu lists them\n"
    "In the precise view: Up/Down A4 -/+ 0.1 Hz, Left/Right -/+ 1 Hz, 0 A4 440 Hz, I the next\n"
    "instrument, T the next temperament, R its root a semitone up, K the next transposition; its menus\n"
    "A4, Strings and Tuning hold the same. F1 or ? lists every key of the view. F10 or Alt opens the\n"
    "menu bar from the keyboard. The strum view has the same settings keys and menus, and the pitch\n"
    "pipe's (P, N, B, 1-9) play its strings.\n"
    "A long option may be shortened while it stays unambiguous (--inst for --instrument); a value\n"
    "follows as --name=VALUE or as the next word.\n"
    "A change is saved at once; the command line's settings are saved with it. A run whose last save\n"
    "failed exits with 1 (the view and stderr said so). Other arguments are named on stderr and\n"
    "ignored. A run that ended on an error box exits with 3.\n"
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

// The window's size as it was when the tuner ended, remembered when the user resized it (only a change
// is saved, so an unusable settings file stays as it is after a run that changed nothing).
void RememberWindowSize(const platform::sdl2::Sdl2Host& host, int startWidth, int startHeight) {
    settings::Settings last = CurrentSettings();
    host.WindowSize(last.windowWidth, last.windowHeight);
    if ((last.windowWidth == startWidth && last.windowHeight == startHeight) ||
        last.windowWidth < settings::MinWindowSide || last.windowHeight < settings::MinWindowSide ||
        last.windowWidth > settings::MaxWindowSide || last.windowHeight > settings::MaxWindowSide) {
        return;
    }
    ChangeSettings(last);
}

// What the command line asks of the program before a tuner starts: an answer (--help, --version, a
// listing) or a refusal, with the exit code; nothing when the tuner is to start.
std::optional<int> AnswerBeforeTheTuner(const vellora::StartOptions& line, const std::string& error,
                                        const settings::StartSettings& start) {
    if (line.answer != nullptr) {
        const bool help = std::strcmp(line.answer, "--help") == 0;
        help ? std::fputs(Usage, stdout) : std::printf("vellora %s\n", VELLORA_VERSION);
        return 0;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "vellora: %s\nTry 'vellora --help'.\n", error.c_str());
        return 1;
    }
    if (!start.warning.empty()) {
        std::fprintf(stderr, "vellora: %s\n", start.warning.c_str());
    }
    if (!start.error.empty()) {
        std::fprintf(stderr, "vellora: %s\nTry 'vellora --help'.\n", start.error.c_str());
        return 1;
    }
    if (line.listInstruments || line.listTemperaments) {
        std::fputs(line.listInstruments ? tuning::InstrumentList(start.start.userTunings).c_str()
                                        : tuning::TemperamentList().c_str(),
                   stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    vellora::StartOptions line;
    const std::string error = vellora::ParseStartOptions({argv + 1, argv + argc}, line);
    const bool answered = line.answer != nullptr || !error.empty();
    const settings::StartSettings start =
        answered ? settings::StartSettings{} : settings::ResolveStartSettings(line.configDir, line.settings);
    if (const std::optional<int> code = AnswerBeforeTheTuner(line, error, start)) {
        return *code;
    }
    // The tuner still starts, as a launcher's stray argument should not stop it, but a typo is named.
    for (const std::string& argument : line.ignored) {
        std::fprintf(stderr, "vellora: ignoring %s '%s' (vellora --help lists the options)\n",
                     argument.starts_with('-') ? "unknown option" : "argument", argument.c_str());
    }
    std::string hostError = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::unique_ptr<platform::sdl2::Sdl2Host> host =
        HasDisplay() ? platform::sdl2::Sdl2Host::Create(hostError) : nullptr;
    if (!host) {
        std::fprintf(stderr,
                     "vellora: no display to show the tuner on (%s); vellora-render runs it without one\n",
                     hostError.c_str());
        return NoDisplay;
    }
    host->SetIcon(WindowIcons());
    NameInstalledGuide();
    SetStartSettings(start.start, start.loaded, start.dir, start.notice);
    SetStartView(TunerViewOf(start.start.view));
    if (start.start.windowWidth > 0 && start.start.windowHeight > 0) {
        host->SetWindowSize(start.start.windowWidth, start.start.windowHeight);
    }
    int startWidth = 0;
    int startHeight = 0;
    host->WindowSize(startWidth, startHeight);
    const int code = platform::RunWinMain(*host, ProgramResources(), WinMain);
    RememberWindowSize(*host, startWidth, startHeight);
    return code != 0 ? code : SettingsUnsaved() ? 1 : 0;  // a change that was not saved was said on stderr
}
