/*
 * Turns settings text into Settings and back. ParseSettings runs inih, which pulls lines through
 * ReadLine and hands values to HandleValue; both share one Reading, so the handler knows its
 * line's number and whether it began with a blank. Plain values are checked and stored at once,
 * while free text and the instrument's name are judged in Finish, after the last line.
 * FormatSettings writes the form that ParseSettings reads, and saving compares its output line by
 * line, so equal settings have to give equal text.
 */
#include "app/settings/SettingsText.h"

#include <ini.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "analysis/tuning/Temperaments.h"
#include "app/settings/FreeText.h"

namespace settings {
namespace {

constexpr std::string_view TuningSection = "tuning.";
// Free text is folded well inside the longest line the reader takes.
constexpr size_t FoldWidth = 120;

// inih's state: the text read line by line, the line being handled, the settings so far and the
// first problem. inih calls the handler synchronously from ini_parse_stream.
struct FreeValue {
    std::string escaped;  // as written, continuation lines joined
    int line = 0;         // where it starts; 0 when not written
};

// `rest` views the caller's text, which has to outlive the parse. `lastSection` and `lastKey` name
// the value handled before the current one; Gather needs them to tell a continuation from a new
// setting.
struct Reading {
    std::string_view rest;
    int line = 0;
    bool indented = false;  // the line starts with a blank: inih's continuation of the last value
    std::string lastSection, lastKey;
    Settings settings;
    std::optional<SettingsError> error;
    int instrumentLine = 0;
    FreeValue temperament, keyboardMap, inputDevice;
};

// The problem on the earliest line is the one reported.
void Fail(Reading& r, int line, std::string message) {
    if (!r.error || line < r.error->line)
        r.error = SettingsError{line, std::move(message)};
}

// A line is text: no control characters but tab, valid UTF-8, and short enough for inih's buffer.
std::optional<std::string> LineProblem(std::string_view line) {
    // A carriage return passes, so files with CRLF line ends can be read. The cast matters where
    // char is signed: without it the bytes of a multi-byte UTF-8 character would be negative,
    // below 0x20, and count as binary.
    for (const char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || c == 0x7f)
            return "binary data, not settings";
    if (!IsValidUtf8(line))
        return "not UTF-8 text";
    if (line.size() > MaxSettingsLine)
        return "a line longer than " + std::to_string(MaxSettingsLine) + " characters";
    return std::nullopt;
}

// inih's reader: hands over one line at a time and counts them, so the handler knows its line.
char* ReadLine(char* buffer, int size, void* stream) {
    auto& r = *static_cast<Reading*>(stream);
    if (r.rest.empty())
        return nullptr;
    const size_t end = r.rest.find('\n');
    std::string_view line = r.rest.substr(0, end);
    r.rest = end == std::string_view::npos ? std::string_view{} : r.rest.substr(end + 1);
    ++r.line;
    r.indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    if (const auto problem = LineProblem(line)) {
        Fail(r, r.line, *problem);
        // A refused line is handed on as an empty one, so inih's line count stays in step with
        // `r.line` and the rest of the file is still read.
        line = {};
    }
    // Two bytes are kept for the newline and the terminating zero: a buffer of 200 takes at most
    // 198 bytes of the line.
    const size_t n = std::min(line.size(), static_cast<size_t>(size) - 2);
    std::copy_n(line.data(), n, buffer);
    buffer[n] = '\n';
    buffer[n + 1] = '\0';
    return buffer;
}

// The whole text has to be the number: from_chars skips no blanks and takes no plus sign, "50%"
// stops before the end, and a number too big for int sets `ec`.
std::optional<int> WholeNumber(std::string_view text, int low, int high) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        return std::nullopt;
    return v;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string TunerValue(Settings& s, std::string_view key, std::string_view value) {
    if (key == "view") {
        const std::optional<View> view = ViewOfName(value);
        if (!view)
            return "the view is classic, precise or strum, not " + Quoted(value);
        s.view = *view;
        return {};
    }
    if (key == "instrument") {
        // Checked once the whole file is read: user tunings may come after it.
        s.instrument = tuning::NormalisedName(value);
        return {};
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> options = {
        {{"a4", "--a4"}, {"temperament-root", "--temperament-root"}, {"transpose", "--transpose"}}};
    // The same checks as the command line's, without the option's name in front of the message.
    for (const auto& [name, option] : options)
        if (key == name) {
            const std::string error = ApplyOption(s, option, value);
            // The option's name and the two characters after it are cut, six in all for --a4. An
            // empty error has to go back as it is, since substr past its end would throw.
            return error.empty() ? error : error.substr(option.size() + 2);
        }
    return "unknown setting " + Quoted(key) + " in [tuner]";
}

std::string OtherValue(Settings& s, std::string_view section, std::string_view key, std::string_view value) {
    if (section == "audio" && key == "pitch-pipe-volume") {
        const auto v = WholeNumber(value, 0, 100);
        if (!v)
            return "the pitch pipe's volume is a percentage from 0 to 100, not " + Quoted(value);
        s.pitchPipeVolume = *v;
        return {};
    }
    if (section == "window" && (key == "width" || key == "height")) {
        const auto v = WholeNumber(value, 0, MaxWindowSide);
        if (!v || (*v != 0 && *v < MinWindowSide))
            return "the window's " + std::string(key) + " is 0 or 100 to 16384 pixels, not " + Quoted(value);
        (key == "width" ? s.windowWidth : s.windowHeight) = *v;
        return {};
    }
    if (section == "window" && key == "keys-learned") {
        const auto v = WholeNumber(value, 0, 1);
        if (!v)
            return "keys-learned is 0 or 1, not " + Quoted(value);
        s.keysLearned = *v == 1;
        return {};
    }
    if (section.starts_with(TuningSection) && key == "strings") {
        const std::string_view name = section.substr(TuningSection.size());
        for (const tuning::Instrument& t : s.userTunings)
            if (t.name == tuning::NormalisedName(name))
                return "tuning " + t.name + " is written twice";
        auto t = tuning::MakeUserTuning(name, value);
        if (t.value)
            s.userTunings.push_back(std::move(*t.value));
        return t.error;
    }
    if (section == "audio" || section == "window" || section.starts_with(TuningSection))
        return "unknown setting " + Quoted(key) + " in [" + std::string(section) + "]";
    return "unknown section [" + std::string(section) + "]";
}

// Free text is gathered over its continuation lines and checked once the file is read.
FreeValue* FreeTextOf(Reading& r, std::string_view section, std::string_view key) {
    if (section == "tuner" && key == "temperament")
        return &r.temperament;
    if (section == "tuner" && key == "keyboard-map")
        return &r.keyboardMap;
    if (section == "audio" && key == "input-device")
        return &r.inputDevice;
    return nullptr;
}

void Gather(Reading& r, FreeValue& v, std::string_view section, std::string_view key,
            std::string_view value) {
    // inih calls the handler again for each continuation line, with the same section and name.
    // Those pieces are joined with nothing between them ("ab" then "cd" gives "abcd") and `line`
    // stays at the first. A setting written again without indentation starts over, so the last one
    // counts.
    const bool continues = r.indented && r.lastSection == section && r.lastKey == key;
    if (!continues) {
        v.escaped.clear();
        v.line = r.line;
    }
    v.escaped += value;
}

std::optional<std::string> FreeText(Reading& r, const FreeValue& v) {
    auto text = UnescapedValue(v.escaped);
    if (!text)
        Fail(r, v.line, "a broken escape in '" + v.escaped + "' (write \\\\ for a backslash)");
    else if (text->size() > MaxFreeTextBytes)
        Fail(r, v.line, "a value longer than " + std::to_string(MaxFreeTextBytes) + " bytes");
    else
        return text;
    return std::nullopt;
}

// The checks that need the whole file: free text, and the instrument, which may be a tuning written
// after it.
void Finish(Reading& r) {
    // A line of 0 means that the file does not set the value, and the default in `settings` stays.
    if (r.temperament.line > 0)
        if (const auto text = FreeText(r, r.temperament)) {
            // A Scala file name is kept as written; a built-in temperament is stored under the
            // name its table entry has, not as the file spelled it.
            if (tuning::IsScalaFileName(*text))
                r.settings.temperament = *text;
            else if (const auto builtIn = tuning::BuiltInTemperament(*text))
                r.settings.temperament = builtIn->name;
            else
                Fail(r, r.temperament.line,
                     "unknown temperament " + Quoted(*text) + "; the temperaments are: " +
                         tuning::TemperamentNames() + ", or a Scala file such as FILE.scl");
        }
    if (r.keyboardMap.line > 0)
        if (const auto text = FreeText(r, r.keyboardMap))
            r.settings.keyboardMap = *text;
    if (r.inputDevice.line > 0)
        if (const auto text = FreeText(r, r.inputDevice))
            r.settings.inputDevice = *text;
    if (!tuning::FindInstrument(r.settings.instrument, r.settings.userTunings))
        Fail(r, r.instrumentLine,
             "unknown instrument " + Quoted(r.settings.instrument) +
                 "; the instruments are: " + tuning::InstrumentNames(r.settings.userTunings));
}

int HandleValue(void* user, const char* section, const char* name, const char* value) {
    auto& r = *static_cast<Reading*>(user);
    const std::string_view sectionName = section;
    FreeValue* free = FreeTextOf(r, sectionName, name);
    if (free)
        Gather(r, *free, sectionName, name, value);
    // Set only after Gather has compared the current value with the one before; set earlier, every
    // indented line would pass for a continuation.
    r.lastSection = section;
    r.lastKey = name;
    if (free)
        return 1;
    if (sectionName == "tuner" && std::string_view(name) == "instrument")
        r.instrumentLine = r.line;
    const std::string error = sectionName == "tuner" ? TunerValue(r.settings, name, value)
                                                     : OtherValue(r.settings, sectionName, name, value);
    if (error.empty())
        return 1;
    Fail(r, r.line, error);
    return 0;
}

}  // namespace

ParsedSettings ParseSettings(std::string_view text) {
    // For an oversized file the disk reader hands over up to one byte more than the limit, so it
    // is refused here instead of being read as if it ended at the limit.
    if (text.size() > MaxSettingsBytes)
        return {Settings{}, SettingsError{0, "larger than 64 KiB, not a settings file"}};
    Reading r;
    r.rest = text;
    const int result = ini_parse_stream(ReadLine, &r, HandleValue, &r);
    // inih gives back the first line in error, also when HandleValue returned 0 for it. Such a
    // line already has its own message, which Fail keeps; this general one is for lines inih
    // itself could not make out.
    if (result > 0)
        Fail(r, result, "not a setting: write [section] or name = value");
    else if (result < 0)
        Fail(r, 0, "out of memory");
    // Runs even after an error, because its checks may find a problem on an earlier line.
    Finish(r);
    if (r.error)
        return {Settings{}, r.error};
    return {std::move(r.settings), std::nullopt};
}

// Every setting is written, defaults included: MergedChanges and EditedSettingsText find changes
// by comparing these lines, and a value set back to its default must still show up as a changed
// line.
std::string FormatSettings(const Settings& s) {
    char a4[16];
    std::snprintf(a4, sizeof a4, "%.1f", s.a4);
    std::string text(SettingsHeader);
    text += "[tuner]\nview = " + std::string(ViewName(s.view)) + "\na4 = " + a4 +
            "\ninstrument = " + s.instrument + "\n" + FoldedLine("temperament", s.temperament, FoldWidth) +
            "temperament-root = " + tuning::PitchClassName(s.temperamentRoot) + "\n" +
            FoldedLine("keyboard-map", s.keyboardMap, FoldWidth) + "transpose = " + s.transposition + "\n";
    text += "\n[audio]\n" + FoldedLine("input-device", s.inputDevice, FoldWidth) +
            "pitch-pipe-volume = " + std::to_string(s.pitchPipeVolume) + "\n";
    text += "\n[window]\nwidth = " + std::to_string(s.windowWidth) +
            "\nheight = " + std::to_string(s.windowHeight) +
            "\nkeys-learned = " + (s.keysLearned ? "1" : "0") + "\n";
    // Each user tuning has a section of its own, so a merge can add or drop one without touching
    // the others.
    for (const tuning::Instrument& t : s.userTunings)
        text += "\n[tuning." + t.name + "]\nstrings = " + tuning::StringsText(t) + "\n";
    return text;
}

}  // namespace settings
