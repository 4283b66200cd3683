/*
 * Turns an events text into a list of timed presses, releases and keys, from memory or from a
 * stream. Both entry points count the lines and pass them to AddLine, which skips blanks and
 * comments and leaves the rest to ParseLine. Problems travel up as text, an empty string meaning
 * success, and gain their line number at the top. The first bad line stops the reading, and the
 * caller's list is extended only when the whole script is good. Events keep the order of their
 * lines; their times are not compared.
 */
#include "EventScript.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace vellora::render {
namespace {

// In microseconds this is 1e12, well inside int64_t, so the rounding in ParseSeconds cannot
// overflow.
constexpr double MaxSeconds = 1e6;

// The words are views into the line and live only as long as its text. A carriage return counts as
// a blank, so files with CRLF line ends read the same.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

bool ParseSeconds(std::string_view word, int64_t& micros) {
    double seconds = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), seconds);
    // The number must fill the whole word, so "1.5s" is refused. from_chars also reads "inf" and
    // "nan"; isfinite is needed for nan, which would slip through both comparisons.
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(seconds) || seconds < 0 ||
        seconds > MaxSeconds) {
        return false;
    }
    micros = static_cast<int64_t>(std::llround(seconds * 1e6));
    return true;
}

bool ParseCoordinate(std::string_view word, int limit, int& value) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // With a limit of 800 the values 0 to 799 pass. A number out of range has already been stored
    // in value when the answer is false.
    return ec == std::errc() && end == word.data() + word.size() && value >= 0 && value < limit;
}

// The virtual key of a key without Ctrl: the arrows, F10, a letter or a digit; 0 for any other name.
unsigned PlainKey(std::string_view name) {
    constexpr std::pair<std::string_view, unsigned> Named[] = {
        {"up", 0x26}, {"down", 0x28}, {"left", 0x25}, {"right", 0x27}, {"f10", 0x79}, {"alt", 0x12}};
    for (const auto& [n, key] : Named) {
        if (name == n) {
            return key;
        }
    }
    if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) {
        // The virtual keys of letters and digits equal the ASCII codes of the capitals and digits,
        // so "a" gives 0x41 and "7" gives 0x37. A capital letter in the script is no key name and
        // ends in the 0 below.
        return static_cast<unsigned>(name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0]);
    }
    return 0;
}

// One non-blank line; an empty result means it was read.
std::string ParseLine(const std::vector<std::string_view>& w, int width, int height, ScriptEvent& event) {
    // There must be at least one word here, which AddLine sees to. On a problem the event may be
    // half filled, so it has to be dropped.
    if (!ParseSeconds(w[0], event.atMicros)) {
        return "'" + std::string(w[0]) + "' is not a time in seconds (0 to 1000000)";
    }
    if (w.size() < 2) {
        return "an event (press, release or key) must follow the time";
    }
    if (w[1] == "press") {
        event.kind = ScriptEvent::Kind::Press;
        if (w.size() != 4) {
            return "press takes two coordinates: SECONDS press X Y";
        }
        if (!ParseCoordinate(w[2], width, event.x) || !ParseCoordinate(w[3], height, event.y)) {
            return "press position " + std::string(w[2]) + " " + std::string(w[3]) + " is not on the " +
                   std::to_string(width) + "x" + std::to_string(height) + " screen";
        }
        return {};
    }
    if (w[1] == "release") {
        event.kind = ScriptEvent::Kind::Release;
        return w.size() == 2 ? std::string() : "release takes nothing after it";
    }
    if (w[1] == "key") {
        if (w.size() != 3) {
            return "key takes one name: ctrl+a, ctrl+v, ctrl+s, enter or escape";
        }
        if (w[2] == "ctrl+a") {
            event.kind = ScriptEvent::Kind::CtrlA;
        } else if (w[2] == "ctrl+v") {
            event.kind = ScriptEvent::Kind::CtrlV;
        } else if (w[2] == "ctrl+s") {
            event.kind = ScriptEvent::Kind::CtrlS;
        } else if (w[2] == "enter") {
            event.kind = ScriptEvent::Kind::Enter;
        } else if (w[2] == "escape") {
            event.kind = ScriptEvent::Kind::Escape;
        } else if (const unsigned key = PlainKey(w[2]); key != 0) {
            event.kind = ScriptEvent::Kind::Key;
            event.virtualKey = key;
        } else {
            return "unknown key '" + std::string(w[2]) +
                   "' (ctrl+a, ctrl+v, ctrl+s, enter, escape, up, down, left, right, f10, alt, a letter or a "
                   "digit)";
        }
        return {};
    }
    return "unknown event '" + std::string(w[1]) + "' (press, release or key)";
}

// Adds the event of one line (without its newline) to `events`; the reason when the line is bad.
std::string AddLine(std::string_view line, int width, int height, std::vector<ScriptEvent>& events) {
    if (line.size() > MaxEventLineBytes) {
        return "longer than " + std::to_string(MaxEventLineBytes) + " bytes";
    }
    if (size_t nul = line.find('\0'); nul != std::string_view::npos) {
        return "a NUL byte at column " + std::to_string(nul + 1) + " (an events file is text)";
    }
    std::vector<std::string_view> words = Words(line);
    // Only a # that begins the first word makes a comment: "1 release # up" is refused, because
    // release takes nothing after it.
    if (words.empty() || words[0].front() == '#') {
        return {};
    }
    // Tested after the skip above, so blank and comment lines do not count towards the limit.
    if (events.size() >= MaxScriptEvents) {
        return "more than " + std::to_string(MaxScriptEvents) + " events";
    }
    ScriptEvent event;
    std::string problem = ParseLine(words, width, height, event);
    if (problem.empty()) {
        events.push_back(event);
    }
    return problem;
}

// Reads one line without its newline into `line`, keeping at most one byte past the limit so that a
// line without end costs bounded memory; false at the end of the file.
bool ReadLine(std::FILE* in, std::string& line) {
    line.clear();
    int c = 0;
    while ((c = std::getc(in)) != EOF && c != '\n') {
        // If the limit were 10, the line would grow to 11 bytes, just enough for AddLine's length
        // test to refuse it.
        if (line.size() <= MaxEventLineBytes) {
            line += char(c);
        } else {
            return true;  // too long already: the caller stops at this line
        }
    }
    // A last line without a newline still counts, while the end of the file right after a newline
    // gives no further line.
    return c == '\n' || !line.empty();
}

}  // namespace

bool ParseEventScript(std::string_view text, int screenWidth, int screenHeight,
                      std::vector<ScriptEvent>& events, std::string& error) {
    std::vector<ScriptEvent> parsed;
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without the npos case, npos + 1 would wrap to 0 and the last line would come back for
        // ever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string problem = AddLine(line, screenWidth, screenHeight, parsed);
        if (!problem.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
    }
    events.insert(events.end(), parsed.begin(), parsed.end());
    return true;
}

bool ReadEventScript(std::FILE* in, int screenWidth, int screenHeight, std::vector<ScriptEvent>& events,
                     std::string& error) {
    std::vector<ScriptEvent> parsed;
    std::string line;
    for (size_t lineNumber = 1; ReadLine(in, line); ++lineNumber) {
        std::string problem = AddLine(line, screenWidth, screenHeight, parsed);
        if (!problem.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
    }
    // getc returns EOF on a read failure as well, so only ferror tells a script cut short from a
    // complete one.
    if (std::ferror(in) != 0) {
        error = std::string("cannot read the events file: ") + std::strerror(errno);
        return false;
    }
    events.insert(events.end(), parsed.begin(), parsed.end());
    return true;
}

}  // namespace vellora::render
