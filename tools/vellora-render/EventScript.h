// The --events file of vellora-render: scripted presses, releases and keys at virtual times.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::render {

// Bounds that keep a hostile script (a device that never ends a line, a file of millions of lines) from
// taking the machine's memory.
inline constexpr size_t MaxEventLineBytes = 4096;
inline constexpr size_t MaxScriptEvents = 1'000'000;

struct ScriptEvent {
    enum class Kind { Press, Release, CtrlA, CtrlV, CtrlS, Enter, Escape, Key };
    int64_t atMicros = 0;
    Kind kind = Kind::Press;
    int x = 0;  // screen coordinates of a press
    int y = 0;
    unsigned virtualKey = 0;  // Key: the VK_* code (letters and digits as upper-case characters)
};

// Parses lines `SECONDS press X Y`, `SECONDS release` and `SECONDS key NAME` (ctrl+a, ctrl+v, enter,
// escape, up, down, left, right, f10, alt, a single letter or digit); blank
// lines and lines starting with '#' are skipped. Times are non-negative decimal seconds up to a million;
// positions must lie on a screen of `screenWidth` x `screenHeight`. On a bad line returns false with
// `error` naming the line ("line 3: ...") and leaves `events` as it was. Lines longer than
// MaxEventLineBytes, lines holding a NUL byte and more than MaxScriptEvents events are bad lines too.
bool ParseEventScript(std::string_view text, int screenWidth, int screenHeight,
                      std::vector<ScriptEvent>& events, std::string& error);

// The same, read line by line from `in` in bounded memory; a read error (a directory, say) is an error
// ("cannot read the events file: Is a directory").
bool ReadEventScript(std::FILE* in, int screenWidth, int screenHeight, std::vector<ScriptEvent>& events,
                     std::string& error);

}  // namespace vellora::render
