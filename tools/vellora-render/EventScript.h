// The --events file of vellora-render: scripted presses, releases and keys at virtual times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::render {

struct ScriptEvent {
    enum class Kind { Press, Release, CtrlA, CtrlV, Enter, Escape };
    int64_t atMicros = 0;
    Kind kind = Kind::Press;
    int x = 0;  // screen coordinates of a press
    int y = 0;
};

// Parses lines `SECONDS press X Y`, `SECONDS release` and `SECONDS key ctrl+a|ctrl+v|enter|escape`; blank
// lines and lines starting with '#' are skipped. Times are non-negative decimal seconds up to a million;
// positions must lie on a screen of `screenWidth` x `screenHeight`. On a bad line returns false with
// `error` naming the line ("line 3: ...") and leaves `events` as it was.
bool ParseEventScript(std::string_view text, int screenWidth, int screenHeight,
                      std::vector<ScriptEvent>& events, std::string& error);

}  // namespace vellora::render
