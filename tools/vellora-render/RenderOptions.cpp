/*
 * Turns the words of the command line into a RenderOptions. OptionTable builds the entries, and
 * their closures write straight into the caller's struct, answering with an error text that is
 * empty when the value was taken. The renderer's own values go through the small parsers at the
 * top as they are taken, while the settings' options are only gathered in settingOptions for a
 * later check. ParseRenderOptions runs the table and refuses leftover words. The usage text is
 * kept by hand, so a limit or default changed elsewhere has to be changed there too.
 */
#include "RenderOptions.h"

#include <charconv>
#include <cmath>

#include "records/CommandLine.h"

namespace vellora::render {
namespace {

// The whole text must be one finite number. from_chars takes no leading space or plus sign and
// stops at the first character it cannot use, so the end check refuses "2.5s". It does read "inf"
// and "nan", which isfinite turns away. After "2.5s" `value` already holds 2.5, so callers must
// test the result before using it.
bool ParseDouble(const std::string& text, double& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Decimal digits only: from_chars reads no minus sign into an unsigned type, so "-1" fails instead
// of wrapping to a huge count. `value` is written only on success. `max` must itself fit an
// unsigned, or the narrowing cast below could lose bits.
bool ParseUnsigned(const std::string& text, unsigned long max, unsigned& value) {
    unsigned long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v > max) {
        return false;
    }
    value = static_cast<unsigned>(v);
    return true;
}

bool ParseScreen(const std::string& text, int& width, int& height) {
    // "240x320" splits at index 3 into "240" and "320". Text after a second 'x' stays in the
    // height part and fails there, and "240x" leaves an empty height, which is no number either.
    size_t x = text.find('x');
    unsigned w = 0;
    unsigned h = 0;
    // The parser enforces the upper bound of 4096 and the comparisons the lower ones. The caller's
    // width and height change together or not at all.
    if (x == std::string::npos || !ParseUnsigned(text.substr(0, x), 4096, w) ||
        !ParseUnsigned(text.substr(x + 1), 4096, h) || w < 120 || h < 160) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool ValidInput(const std::string& input) {
    // Only the tone form can be judged from its text: "tone:440" passes "440" on, and a bare
    // "tone:" fails as an empty number. Any other non-empty word is accepted here, so a mistyped
    // file name comes to light only when the signal source is made.
    if (input.rfind("tone:", 0) == 0) {
        double hz = 0;
        return ParseDouble(input.substr(5), hz) && hz > 0 && hz < 1e6;
    }
    return !input.empty();
}

// A count from 0 to `max` into `field`, else `message`.
cli::OptionSpec Count(std::string_view name, unsigned long max, std::optional<unsigned>& field,
                      const char* message) {
    // The closure keeps a reference to `field`, so the options struct must outlive the table. Both
    // returns spell out std::string because a lambda without a stated return type needs the same
    // type from each. Storing into the optional keeps a given 0 apart from an option that was
    // never given.
    return {name, true, [&field, max, message](const std::string& value) {
                unsigned n = 0;
                if (!ParseUnsigned(value, max, n)) {
                    return std::string(message);
                }
                field = n;
                return std::string();
            }};
}

// The options whose values are checked here, as they are taken.
std::vector<cli::OptionSpec> CheckedOptions(RenderOptions& o) {
    return {
        {"--input", true,
         [&o](const std::string& value) {
             o.input = value;
             return ValidInput(value) ? "" : "--input needs FILE, demo, tone:HZ (HZ > 0) or silence";
         }},
        {"--duration", true,
         [&o](const std::string& value) {
             double seconds = 0;
             // The upper limit also bounds the later conversion to microseconds: 1000000 seconds
             // become 1e12, which a 64-bit integer holds easily.
             if (!ParseDouble(value, seconds) || seconds <= 0 || seconds > 1e6) {
                 return "--duration needs a number of seconds above 0 (at most 1000000)";
             }
             o.durationSeconds = seconds;
             return "";
         }},
        {"--screen", true,
         [&o](const std::string& value) {
             return ParseScreen(value, o.screenWidth, o.screenHeight)
                        ? ""
                        : "--screen needs WxH, from 120x160 to 4096x4096";
         }},
        {"--view", true,
         [&o](const std::string& value) {
             // Both flags are assigned on each call, so a later --view replaces an earlier one,
             // and "classic" clears them both. They are set before the name is checked, which does
             // no harm because a bad name ends in an error. viewGiven keeps the remembered view
             // from overriding the choice.
             o.precise = value == "precise";
             o.strum = value == "strum";
             o.viewGiven = true;
             return settings::ViewOfName(value) ? "" : "--view needs classic, precise or strum";
         }},
        Count("--output-devices", 64, o.outputDevices, "--output-devices needs a count from 0 to 64"),
        {"--fail-alloc", true,
         [&o](const std::string& value) {
             // 0 parses as a number but means that no allocation fails, so it is refused as a
             // value. The field is written before that test, as with --input.
             return ParseUnsigned(value, 1000000, o.failAlloc) && o.failAlloc > 0
                        ? ""
                        : "--fail-alloc needs the number of the allocation to fail, from 1";
         }},
    };
}

// Every option of vellora-render; a new one is one more entry here. The settings' options (but --view,
// the renderer's own) are checked with the settings file's values once that is read.
std::vector<cli::OptionSpec> OptionTable(RenderOptions& o) {
    std::vector<cli::OptionSpec> table = CheckedOptions(o);
    table.insert(table.end(),
                 {
                     cli::Name("--config-dir", o.configDir, "--config-dir needs a folder name"),
                     cli::Name("--frames", o.framesDir, "--frames needs a file or folder name"),
                     cli::Name("--output", o.outputWav, "--output needs a file or folder name"),
                     cli::Name("--readings", o.readingsCsv, "--readings needs a file or folder name"),
                     cli::Name("--events", o.eventsFile, "--events needs a file or folder name"),
                     cli::Flag("--realtime", o.realtime),
                     cli::Flag("--list-instruments", o.listInstruments),
                     cli::Flag("--list-temperaments", o.listTemperaments),
                     cli::Flag("--loop", o.loop),
                     cli::Flag("--no-input-device", o.noInputDevice),
                     cli::Flag("-h", o.help),
                     cli::Flag("--help", o.help),
                     cli::Flag("--version", o.version),
                 });
    for (std::string_view name : settings::SettingOptionNames()) {
        // --view already has its entry among the checked options; without this test the table
        // would hold two entries of that name, one writing the flags and one collecting the text.
        if (name != "--view") {
            table.push_back(cli::Collect(name, o.settingOptions));
        }
    }
    return table;
}

}  // namespace

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error) {
    std::vector<std::string> operands;
    // The entries refer to `options`, so fields are filled in while the line is read and a failed
    // parse can leave some of them changed. Callers should not use the struct after false. --help
    // and --version are plain flags here, and acting on them is left to the caller.
    error = cli::ParseCommandLine(args, OptionTable(options), operands);
    if (error.empty() && !operands.empty()) {
        // Only the first leftover word is named, and only when the options themselves raised no
        // error, so an earlier message is not overwritten.
        error = "unknown option '" + operands.front() + "'";  // the renderer takes no operands
    }
    return error.empty();
}

std::string RenderUsage() {
    // Several numbers here mirror code: the 10 s and the added 2 s come from the constants in
    // RenderSession.cpp, the 240x320 from the defaults in RenderOptions. The exit codes describe
    // what RunRender returns.
    return "Usage: vellora-render [OPTION]...\n"
           "Runs the Vellora tuner on a simulated device with a virtual clock.\n"
           "A long option may be shortened while it stays unambiguous (--dur for --duration); a value\n"
           "follows as --name=VALUE or as the next word.\n"
           "\n"
           "  --view VIEW               classic, precise or strum: the view shown first (default: classic)\n"
           "  --input FILE|demo|tone:HZ|silence  what the microphone hears (default: demo);\n"
           "                            FILE through libsndfile, or raw s16 at 8000 Hz (.s16, .raw)\n"
           "  --loop                    play the demo or FILE again and again\n"
           "  --duration SECONDS        virtual time to run (default: the input's length + 2 s;\n"
           "                            10 s for a tone, silence or a looped input)\n"
           "  --frames DIR              write every presented screen as DIR/frame-00001.png, ...\n"
           "  --output FILE.wav         write what the output device played\n"
           "  --readings FILE.csv       write each tick's reading with its virtual time; with --view\n"
           "                            precise one row per reading of the precise view:\n"
           "                            file,time_s,note,midi,frequency_hz,cents,cents_sigma,clarity,\n"
           "                            mean_hz,mean_cents,mean_sigma;\n"
           "                            with an instrument, temperament, keyboard map or transposition\n"
           "                            the rows of vellora-analyse --precise under it, with\n"
           "                            string,target_hz added\n"
           "  --events FILE             scripted input: 'SECONDS press X Y', 'SECONDS release',\n"
           "                            'SECONDS key KEY' (screen coordinates; KEY: ctrl+a, ctrl+v,\n"
           "                            ctrl+s, enter, escape, up, down, left, right, f10, alt, 0-9,\n"
           "                            a-z)\n"
           "  --realtime                let virtual time follow the real clock\n"
           "  --screen WxH              screen size in pixels (default 240x320)\n"
           "  --no-input-device         simulate a device without a recording device\n"
           "  --output-devices N        simulate N output devices\n"
           "  --fail-alloc N            make the N-th memory allocation fail\n"
           "  --config-dir DIR          the settings folder (default: $VELLORA_CONFIG_DIR; without\n"
           "                            either, the defaults and nothing saved); a setting changed by\n"
           "                            a key or menu is saved there as vellora saves it\n"
           "  --a4 HZ                   A4 of the precise view, 400 to 480 Hz in 0.1 Hz steps\n"
           "  --instrument NAME         the instrument whose nearest string the precise view names\n"
           "  --temperament NAME|FILE.scl, --temperament-root NOTE, --keyboard-map FILE.kbm\n"
           "  --transpose C|Bb|Eb|F     the written note of a transposing instrument\n"
           "  --input-device NAME       record from NAME: 'Simulated Microphone' or 'Simulated Line In'\n"
           "                            (another name: the default, said on stderr and the screen)\n"
           "  --list-instruments, --list-temperaments\n"
           "  --help, --version\n"
           "\n"
           "Exit status: the tuner's own (0, or 3 after an error box); 1 for bad usage, an unusable\n"
           "input or events file, a changed setting that could not be saved, or when readings, a frame or\n"
           "the output could not be written (the run stops at the first lost row or frame; an older file\n"
           "of the same name keeps its contents, and a device is never removed).\n";
}

}  // namespace vellora::render
