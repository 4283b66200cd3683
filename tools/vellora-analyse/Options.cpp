/*
 * Turns the command line into an Options record, or into a message when the words do not fit
 * together. Parsing goes in two stages: the table's functions store what each option says by
 * itself, and checks that depend on several options wait until all words are read, so the order of
 * --precise and --a4 does not matter. Tuning options are collected meanwhile and applied
 * afterwards to a temporary settings object, once the musician's own tunings are loaded. Later
 * checks run only while the error is still empty, so the first problem is the one reported.
 */
#include "Options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "StrumRows.h"
#include "app/settings/Settings.h"
#include "app/settings/SettingsFile.h"
#include "records/CommandLine.h"

namespace analyse {
namespace {

using cli::Flag;
using cli::Name;
using cli::OptionSpec;

// Accepts a plain decimal number from low to high and leaves `out` unchanged otherwise. The first
// character must be a digit because strtoull itself skips blanks and takes a sign, turning "-1"
// into a huge value.
bool ParseUnsigned(const std::string& text, uint32_t low, uint32_t high, uint32_t& out) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    // The value is kept wide until the range is checked: 4294967297 cut to 32 bits first would
    // pass as 1.
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // errno catches numbers too large even for the wide type, and the end check refuses trailing
    // text as in "12x".
    if (errno != 0 || *end != '\0' || v < low || v > high) {
        return false;
    }
    out = uint32_t(v);
    return true;
}

// Accepts a finite number above zero and leaves `out` unchanged otherwise. The finiteness check is
// needed because strtod also reads "inf" and "nan", while errno catches values out of range such
// as 1e999.
bool ParsePositive(const std::string& text, double& out) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0.0) {
        return false;
    }
    out = v;
    return true;
}

// The musician's own tunings from the settings folder (--config-dir, $VELLORA_CONFIG_DIR, then the XDG
// folders, as for the tuner), and nothing else of the file: a batch analysis must not follow the A4 or
// the instrument the tuner last showed. A file that cannot be used leaves the built-ins, with a warning.
void LoadUserTunings(Options& o, std::string& warning) {
    const settings::ConfigDirChoice choice = settings::ChooseConfigDir(o.configDir);
    // Having no settings folder is no error: the run goes on without own tunings and without a
    // warning.
    if (choice.dir.empty()) {
        return;
    }
    settings::LoadedSettings loaded = settings::LoadSettings(choice.dir);
    // Only the tunings are moved out; the rest of the loaded settings is dropped with `loaded` at
    // the end of this function.
    o.userTunings = std::move(loaded.settings.userTunings);
    warning = std::move(loaded.warning);
    // The loader's usual ending would mislead here, since this run takes no other settings from
    // the file. "X; using the default settings" becomes "X; only the built-in tunings are known",
    // and a warning that ends differently is passed on as it is.
    const std::string tail = "; using the default settings";
    if (warning.ends_with(tail)) {
        warning.replace(warning.size() - tail.size(), tail.size(), "; only the built-in tunings are known");
    }
}

// The precise rows' tuning from A4 and the tuning options in their order; the message of the first
// value that cannot be used.
std::string MakeTuning(Options& o, const cli::NamedValues& tuningOptions, const std::string& a4Text) {
    // The classic rows use no tuning, so the first tuning option is refused by name. Returning
    // here also leaves --a4 with the wider check made during parsing: 390 is accepted for classic
    // rows, though it lies below the precise range.
    if (!o.precise && !o.strum) {
        return tuningOptions.empty() ? "" : tuningOptions.front().first + " needs --precise";
    }
    settings::Settings s;
    // The own tunings must be in place before the options are applied, because --instrument may
    // name one of them.
    s.userTunings = o.userTunings;
    if (!a4Text.empty()) {
        // The precise view's range and steps: 400-480 Hz in tenths.
        if (std::string error = settings::ApplyOption(s, "--a4", a4Text); !error.empty()) {
            return error;
        }
        // Taking the value back from the settings gives the rows and the tuning the same A4.
        o.a4 = s.a4;
    }
    // Without tuning options o.tuning stays unset, which makes the precise rows keep their plain
    // columns, read against equal temperament at A4.
    if (tuningOptions.empty()) {
        return {};
    }
    // All options go into the same settings object, so each one is applied on top of those before
    // it.
    for (const auto& [name, value] : tuningOptions) {
        if (std::string error = settings::ApplyOption(s, name, value); !error.empty()) {
            return error;
        }
    }
    // The tuning is built only after the last option, since it depends on all of them together; a
    // combination that gives none returns its own message.
    auto tuning = settings::TuningOf(s);
    if (!tuning.value) {
        return tuning.error;
    }
    o.tuning = std::move(tuning.value);
    return {};
}

// What the options say beyond the Options record itself, for the checks after them.
struct Collected {
    // Held back until parsing ends, because only then is it known whether --precise or --strum was
    // given and whether own tunings are needed.
    cli::NamedValues tuningOptions;  // in their order
    // The text as typed, for the stricter check in MakeTuning. Empty means --a4 was not given, as
    // an empty value is already refused while parsing.
    std::string a4Text;
};

// Every option of vellora-analyse; a new one is one more entry here.
std::vector<OptionSpec> OptionTable(Options& o, Collected& c) {
    // The entries write through references to `o` and `c`, so both must outlive the table.
    // ParseArguments keeps them as locals and uses the table only within its one parsing call.
    std::vector<OptionSpec> table = {
        Flag("-h", o.help),
        Flag("--help", o.help),
        Flag("-V", o.version),
        Flag("--version", o.version),
        Flag("--raw", o.raw),
        Flag("--json", o.json),
        Flag("--precise", o.precise),
        Flag("--strum", o.strum),
        Flag("--demo", o.demo),
        Flag("--list-instruments", o.listInstruments),
        Flag("--list-temperaments", o.listTemperaments),
        {"--hop", true,
         [&o](const std::string& v) {
             // Records that the option was there, because the value alone cannot tell an explicit
             // "--hop 8192" from the default that --precise replaces.
             o.hopGiven = true;
             // The upper limit 1u << 30 is the 1073741824 spelled out in the message; the two have
             // to change together.
             return ParseUnsigned(v, 1, 1u << 30, o.hop)
                        ? std::string()
                        : "--hop needs a whole number of samples from 1 to 1073741824, not '" + v + "'";
         }},
        {"--a4", true,
         [&o, &c](const std::string& v) {
             c.a4Text = v;
             // Only positivity can be judged here, as --precise may still follow; its narrower
             // range is checked in MakeTuning.
             return ParsePositive(v, o.a4) ? std::string()
                                           : "--a4 needs a positive frequency in Hz, not '" + v + "'";
         }},
        {"--threads", true,
         [&o](const std::string& v) {
             // A refused value leaves n at 0, but the message then ends the parse. Zero is outside
             // the accepted range because RunAnalyse reads o.threads == 0 as a request for the
             // default number.
             uint32_t n = 0;
             const bool good = ParseUnsigned(v, 1, 256, n);
             o.threads = n;
             return good ? std::string() : "--threads needs a number from 1 to 256, not '" + v + "'";
         }},
        {"--capo", true,
         [&o](const std::string& v) {
             uint32_t n = 0;
             // Unlike --threads, zero is a valid value here and means no shift.
             const bool good = ParseUnsigned(v, 0, 12, n);
             o.capo = static_cast<int>(n);
             return good ? std::string() : "--capo needs a number of semitones from 0 to 12, not '" + v + "'";
         }},
        Name("--config-dir", o.configDir, "--config-dir needs the name of a folder"),
        Name("--files-from", o.filesFrom,
             "--files-from needs the name of a list of files (or - for standard input)"),
        Name("--plot", o.plot, "--plot needs the name of a PNG file"),
    };
    // These share one list instead of a field each, so MakeTuning can apply them in the order they
    // were typed.
    for (const char* name :
         {"--instrument", "--temperament", "--temperament-root", "--keyboard-map", "--transpose"}) {
        table.push_back(cli::Collect(name, c.tuningOptions));
    }
    return table;
}

}  // namespace

// The steps depend on their order: parsing fills `o` and `c`, the own tunings are loaded, the
// tuning is built from them, and the checks on combinations follow. A warning from loading is kept
// beside an error, since RunAnalyse prints it first to explain an unknown name.
ParseResult ParseArguments(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    Collected c;
    r.error = cli::ParseCommandLine(args, OptionTable(o, c), o.files);
    const auto& tuningOptions = c.tuningOptions;
    const std::string& a4Text = c.a4Text;
    // A listing needs neither inputs nor a tuning, so the steps for those are skipped when one is
    // asked for.
    const bool listing = o.listInstruments || o.listTemperaments;
    const bool namesInstrument =
        std::any_of(tuningOptions.begin(), tuningOptions.end(),
                    [](const auto& option) { return option.first == "--instrument"; });
    // The settings file is read only when a name from it can matter. "--precise --temperament
    // NAME" alone does not touch it, so a damaged file causes no warning there.
    if (r.error.empty() && (o.listInstruments || ((o.precise || o.strum) && namesInstrument))) {
        LoadUserTunings(o, r.warning);
    }
    if (r.error.empty() && !listing) {
        r.error = MakeTuning(o, tuningOptions, a4Text);
    }
    // A list named by --files-from counts as input here although it has not been read yet;
    // RunAnalyse opens it later.
    if (r.error.empty() && !o.help && !o.version && !listing && o.files.empty() && o.filesFrom.empty() &&
        !o.demo) {
        r.error = "no input files (give FILE..., --files-from LIST, '-' for standard input, or --demo)";
    }
    // Standard input can be read through only once, so it cannot supply the names and also be a
    // recording.
    if (r.error.empty() && o.filesFrom == "-" &&
        std::find(o.files.begin(), o.files.end(), "-") != o.files.end()) {
        r.error = "standard input cannot be both the file list and an input";
    }
    // Overrides the default hop of the classic blocks unless --hop was given: 8000 samples/s
    // divided by 80 gives 100 readings a second.
    if (o.precise && !o.hopGiven) {
        o.hop = 80;
    }
    if (r.error.empty() && !listing) {
        r.error = CheckStrumOptions(o);
    }
    // RunAnalyse replaces the file list by the demo, so files named beside it would be dropped
    // without a word.
    if (r.error.empty() && o.demo && (!o.files.empty() || !o.filesFrom.empty())) {
        r.error = "--demo takes no input files";
    }
    // Exactly one input is required: a single file counts 1, the demo alone 0 + 1. A file list is
    // refused even if it holds one name, as its length is unknown until it is read. The rule also
    // keeps RunAnalyse on the path through AnalyseOne, since AnalyseMany is not handed the plot.
    if (r.error.empty() && !o.plot.empty() && !o.help && !o.version) {
        if (!o.precise) {
            r.error = "--plot draws the precise readings: add --precise";
        } else if (o.files.size() + (o.demo ? 1 : 0) != 1 || !o.filesFrom.empty()) {
            r.error = "--plot draws one recording: give one input file";
        }
    }
    return r;
}

// The raw string is printed exactly as laid out here, including its final line break. Its limits
// and defaults are typed by hand, such as 0 to 12 for --capo, 1 to 256 threads being stated only
// in the error message, so a change in the option table or in ParseArguments has to be repeated in
// this text where it appears.
std::string HelpText() {
    return R"(Usage: vellora-analyse [options] FILE...
       vellora-analyse [options] --files-from LIST
What would the tuner read from this recording? Prints one reading per block of 8192 samples.

Input: any file libsndfile reads (WAV, FLAC, OGG, AIFF, ...). Channels are mixed to mono (their mean),
the sound is converted to 8000 samples/s with libsoxr's high-quality converter (SOXR_HQ: flat to
3.6 kHz, images below -120 dB; files already at 8000/s are not converted) and to 16-bit with rounding
to nearest and saturation. A trailing partial block is not analysed. '-' reads standard input.
When standard error is a terminal, a progress line there shows the files done, the hours of audio,
the speed and the time left.

Options (a long option may be shortened while it stays unambiguous, --pre for --precise; a value
follows as --name=VALUE or --name VALUE; after -- every word is a file):
  --hop N        start a block every N samples at 8000/s (default 8192, the live tuner's rate);
                 with --precise, one reading every N samples (default 80: 100 readings a second)
  --precise      the precise estimator's readings instead of the tuner's blocks (see below)
  --strum        with --instrument: every string read at once from a strum (see below); --capo N
                 raises every string N semitones (0 to 12)
  --raw          inputs are raw signed 16-bit little-endian mono samples at 8000/s
  --json         one JSON object per line instead of CSV with a header
  --a4 HZ        reference pitch of the cents column (default 440; with --precise 400 to 480 Hz in
                 steps of 0.1 Hz)
  --instrument NAME, --temperament NAME|FILE.scl, --temperament-root NOTE, --keyboard-map FILE.kbm,
  --transpose C|Bb|Eb|F
                 with --precise: read each pitch against this tuning (see below)
  --list-instruments, --list-temperaments
                 show the names these options accept, with their strings or descriptions, and exit
  --config-dir DIR
                 the settings folder whose own tunings --instrument also knows (default:
                 $VELLORA_CONFIG_DIR, else $XDG_CONFIG_HOME/vellora, else ~/.config/vellora); only
                 its [tuning.NAME] sections are read, never its A4, instrument or other settings
  --files-from LIST
                 also analyse the files named in LIST, one a line ('-': standard input), in one
                 process (empty lines are skipped; a name may not hold a line break)
  --threads N    analyse with N threads (default: the CPUs this process may run on, by its affinity
                 and its control group's CPU quota); several files are analysed at once, the rows of
                 each written whole and in order, the same whatever N
  --demo         analyse a built-in demo (a few guitar notes) instead of files
  --plot FILE    with --precise and one input: also draw its pitch over time as a PNG (see below)
  -h, --help     show this help and exit
  -V, --version  show the version and exit

Columns: file, block (from 0 in each file), start_s (time of the block's first sample), peak_bin,
frequency_hz, quality, semitone (above 27.5 Hz; meaningful when waiting is 0), note_index, note
(A, A#, ...; waiting rows carry note index 0), waiting (0 or 1), neighbour_max, nb0..nb9 (the ten
bins around the note), refined_hz, cents. Floats print with 9 significant digits, so they read back as
the same single-precision value.

refined_hz is a sub-bin estimate of the peak frequency: in the transformed block, the largest of the
five bins around the peak and its larger neighbour give the ratio a of their magnitudes, and for a
Hann window the tone lies (2a - 1) / (a + 1) bins from the larger bin towards its neighbour
(within 0.1 cent for steady pure tones from 40 to 2000 Hz). cents is its deviation from the nearest
equal-tempered note with the --a4 reference. Both are empty (JSON null) in waiting rows.

With --precise the columns are file, time_s (the end of the audio the reading used, from the start
of the file), note (with its octave in scientific pitch notation: E2, A#4), midi (69 is A4),
frequency_hz (the fundamental, also when it is weak or missing), cents (from the nearest
equal-tempered note at --a4), cents_sigma (one standard deviation of cents: the truth lies within two
of them in about 95 % of steady readings), clarity (0 to 1: how periodic the sound is), then the
note's centre: mean_hz (its mean pitch since the onset, the middle of a vibrato), mean_cents (mean_hz
from the nearest equal-tempered note at --a4) and mean_sigma (one standard deviation of mean_cents).
Without a pitch (silence, noise, the sound has stopped) all fields after time_s are empty (JSON null). The
estimator finds the period of a short frame, checks its octave against the spectrum, then fits the
phases of the first harmonics over a window that starts at the onset and grows while the note holds:
the first reading comes about 50 ms after an onset, and the cents get finer the longer the note lasts.
The precise rows are made at the file's own rate (converted down only above 48000/s). The range is
C1 (32.7 Hz) to C8 (4186 Hz) from 14000 samples/s, up to about 2400 Hz (above C7) from a file at
8000/s; outside it no pitch, never a wrong note (A0 to B0 read no pitch).

With --precise and any of --instrument, --temperament, --temperament-root, --keyboard-map or
--transpose, note, midi and cents are read against the tuning: note is the written note (for a
transposing instrument, the note its part shows), cents are against the target (the nearest open
string of the instrument in the temperament, else the temperament's nearest degree), mean_cents
against the same target, and two columns
follow: string (the string's number, 1 the highest, and its written note, "6 E2"; empty without an
instrument) and target_hz (the target's sounding frequency). Both are empty (JSON null) without a
pitch. cents_sigma and mean_sigma are unchanged: the target moves the cents by a constant.

With --strum --instrument NAME the columns are file, time_s, string (numbered as players count them:
1 is the highest), note (the string's written note), target_hz, frequency_hz, cents (against the
target), cents_sigma, clarity and state: heard, quiet (not heard), hidden (every partial of the string
lies on another string's, so it cannot be told) or far (more than 50 cents off its target). The four
fields after target_hz are empty (JSON null) unless heard. One row per string every --hop samples
(default 400: 20 updates a second); --a4 and the tuning options apply as with --precise.

--plot draws the precise readings against time (seconds): the height is the cents from the nearest
note (-50 to +50), the band of +-5 cents is shaded, each note's name stands along the top above the
stretch where it was heard, and the trace breaks where there is no pitch. 1200 x 480 pixels.

Every --json line is valid JSON: each byte of a file name that is not part of valid UTF-8 is replaced
by U+FFFD, the replacement character (the CSV keeps the name's bytes as they are).

Exit status: 0 when every file was analysed, 1 for bad usage, 2 when any file could not be read to
its end (each such file gets one line on standard error naming it and the reason), the output could
not be written (a line naming standard output and the reason; no further files are analysed) or the
list of --files-from could not be read (a line naming it and the reason).
)";
}

}  // namespace analyse
