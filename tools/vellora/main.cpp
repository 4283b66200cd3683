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
#include "analysis/tuning/Instruments.h"
#include "analysis/tuning/Tuning.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "app/WinMain.h"
#include "app/settings/StartSettings.h"
#include "backends/sdl2/Sdl2Host.h"
#include "platform/Runtime.h"
#include "resources/ProgramResources.h"

namespace {

// The exit code when there is no display to show the tuner on (the tuner itself ends with 0, or with
// ErrorBoxExitCode after an error box).
constexpr int NoDisplay = 2;

const char Usage[] =
    "Usage: vellora [--view classic|precise] [SETTING]... [--config-dir DIR] [--help | --version]\n"
    "       vellora --list-instruments | --list-temperaments\n"
    "A chromatic instrument tuner: play a note near the microphone and it shows the note, its key on a\n"
    "one-octave keyboard, the frequency and a quality figure. Hold the mouse on the keyboard for a\n"
    "reference tone. The precise view (--view precise, or Ctrl+V and File > Switch View at run time)\n"
    "shows the note with its octave, the cents with their error bar, a needle, a strobe band, the\n"
    "frequency to 0.01 Hz and the cents of the last seconds. Ctrl+A shows the Info box, Ctrl+Q leaves.\n"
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
    "menu bar from the keyboard.\n"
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

// The value of an option at argv[i], given as --name=VALUE or as the next argument (i moves over it);
// nothing when it is missing.
std::optional<std::string> TakeValue(int argc, char** argv, int& i, const std::string& name) {
    const std::string argument = argv[i];
    if (argument.size() > name.size() && argument.compare(0, name.size() + 1, name + "=") == 0) {
        return argument.substr(name.size() + 1);
    }
    if (i + 1 < argc) {
        return std::string(argv[++i]);
    }
    return std::nullopt;
}

// "--a4=442" -> "--a4"; other arguments as they are.
std::string OptionName(const char* argument) {
    const std::string text = argument;
    const size_t eq = text.find('=');
    return text.rfind("--", 0) == 0 && eq != std::string::npos ? text.substr(0, eq) : text;
}

struct CommandLine {
    settings::OptionValues settings;
    std::string configDir;
    bool listInstruments = false;
    bool listTemperaments = false;
    std::vector<const char*> ignored;
};

// False, with the message written, for an option without its value.
bool ReadCommandLine(int argc, char** argv, CommandLine& line) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = OptionName(argv[i]);
        if (settings::IsSettingOption(name) || name == "--config-dir") {
            const auto value = TakeValue(argc, argv, i, name);
            if (!value) {
                std::fprintf(stderr, "vellora: %s needs a value\nTry 'vellora --help'.\n", name.c_str());
                return false;
            }
            if (name == "--view" && *value != "classic" && *value != "precise") {
                std::fprintf(stderr, "vellora: --view needs classic or precise\nTry 'vellora --help'.\n");
                return false;
            }
            if (name == "--config-dir") {
                line.configDir = *value;
            } else {
                line.settings.emplace_back(name, *value);
            }
        } else if (name == "--list-instruments") {
            line.listInstruments = true;
        } else if (name == "--list-temperaments") {
            line.listTemperaments = true;
        } else {
            line.ignored.push_back(argv[i]);
        }
    }
    return true;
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
    CommandLine line;
    if (!ReadCommandLine(argc, argv, line)) {
        return 1;
    }
    const settings::StartSettings start = settings::ResolveStartSettings(line.configDir, line.settings);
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
    const std::vector<const char*>& ignored = line.ignored;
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
    SetStartSettings(start.start, start.loaded, start.dir, start.notice);
    SetStartView(start.start.view == settings::View::Precise ? TunerView::Precise : TunerView::Classic);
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
