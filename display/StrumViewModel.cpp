/*
 * Turns the estimator's readings into the state, short texts and rectangles that the drawing code
 * needs, without drawing anything itself. StartStrumView fixes the number of strings and makes one
 * reading slot for each; UpdateStrumView then overwrites those slots by position. The text
 * functions and ComputeStrumLayout keep no state, so the layout can be worked out afresh for
 * whatever client size and string count is passed in.
 */
#include "display/StrumViewModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/ScreenLayout.h"  // MenuBarAllowance

namespace {

constexpr double DesignWidth = 240.0;
constexpr double DesignHeight = 320.0;
// Cell heights of the 240 x 320 design, in pixels.
constexpr double SmallCell = 12.0;
constexpr double MediumCell = 14.0;
constexpr double NoteCell = 26.0;
// A note name of three characters ("C#4") in the bold face is about 1.9 of its cell wide; the cents
// ("+12.34") about 2.9 of the medium cell.
constexpr double NoteWidthPerCell = 1.9;
constexpr double CentsWidthPerCell = 2.9;

// Widens byte by byte, which is right for ASCII only; other characters, such as the plus-minus
// sign, have to be added as wide literals.
std::wstring Widen(const char* text) {
    return {text, text + std::char_traits<char>::length(text)};
}

std::wstring Format(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return Widen(text);
}

int32_t Px(double length) {
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(length)));
}

// Moves the caller's `top` down by `height`, so successive calls stack rows without gaps and their
// order is the order on the screen.
RECT Row(LONG left, LONG right, LONG& top, int32_t height) {
    const RECT r{left, top, right, top + height};
    top += height;
    return r;
}

}  // namespace

StrumViewState StartStrumView(std::vector<strum::StrumString> strings) {
    StrumViewState state;
    state.readings.assign(strings.size(), {});
    state.strings = std::move(strings);
    return state;
}

void UpdateStrumView(StrumViewState& state, const strum::StrumReading& reading) {
    state.now_s = reading.time_s;
    ++state.updates;
    // With unequal counts only the common part is copied; any strings beyond it keep their
    // previous reading.
    const size_t n = std::min(state.readings.size(), reading.strings.size());
    std::copy_n(reading.strings.begin(), n, state.readings.begin());
}

std::wstring StateWord(strum::StringState state) {
    switch (state) {
        case strum::StringState::Hidden:
            return L"hidden";
        case strum::StringState::FarOff:
            return L"far off";
        case strum::StringState::Quiet:
        case strum::StringState::Heard:
            break;
    }
    return {};
}

std::wstring StrumCentsText(double cents, double sigma) {
    std::wstring text = Format(sigma < 0.1 ? "%+.2f" : "%+.1f", cents);
    // Tests the rounded text, not the number: -0.04 with a sigma of 0.4 prints as "-0.0" and is
    // shown as "0.0".
    const bool zero = text.find_first_of(L"123456789") == std::wstring::npos;
    return zero ? text.substr(1) : text;
}

std::wstring StrumSigmaText(double sigma) {
    const bool fine = sigma < 0.1;
    std::wstring bar = Format(fine ? "%.2f" : "%.1f", sigma);
    return L"\u00B1" + (bar == L"0.00" ? std::wstring(L"<0.01") : bar);
}

StrumLayout ComputeStrumLayout(const RECT& client, size_t strings) {
    StrumLayout l;
    l.usable = {client.left, client.top, client.right, client.bottom - MenuBarAllowance};
    const double width = std::max<double>(1.0, l.usable.right - l.usable.left);
    const double height = std::max<double>(1.0, l.usable.bottom - l.usable.top);
    // Adding the allowance back compares the full client height with the design, so a 240 x 320
    // client gives a unit of 1.
    const double unit = std::min(width / DesignWidth, (height + MenuBarAllowance) / DesignHeight);
    l.margin = Px(6.0 * unit);
    const size_t n = std::max<size_t>(1, strings);
    const double column = (width - 2.0 * l.margin) / static_cast<double>(n);
    l.smallCell = Px(SmallCell * unit);
    // At 240 x 320 with six strings a column is 38 wide, which limits the note cell to 18 although
    // the scaled design would allow 41.6.
    l.noteCell = Px(std::min({NoteCell * unit * 1.6, column * 0.9 / NoteWidthPerCell, 0.14 * height}));
    l.mediumCell = Px(std::min({MediumCell * unit * 1.4, column * 0.95 / CentsWidthPerCell}));
    const LONG left = l.usable.left + l.margin;
    const LONG right = l.usable.right - l.margin;
    LONG top = l.usable.top + l.margin;
    l.settings = Row(left, right, top, l.smallCell + 2);
    l.notice = Row(left, right, top, l.smallCell + 2);
    const LONG bottom = l.usable.bottom - l.margin;
    l.pipe = {left, bottom - l.smallCell - 2, right, bottom};
    // Under the meter: the cents, the error bar and the state word.
    const int32_t below = l.mediumCell + 2 * (l.smallCell + 2);
    const LONG meterTop = top + l.noteCell + l.margin;
    // In a very low client the meter keeps one pixel of height, and the rows under it may then
    // reach into the pipe row.
    const LONG meterBottom = std::max<LONG>(meterTop + 1, l.pipe.top - l.margin - below);
    for (size_t s = 0; s < n && strings > 0; ++s) {
        // Both edges are rounded from the unrounded column width, so neighbours share an edge and
        // rounding errors do not add up.
        const LONG x0 = left + static_cast<LONG>(std::lround(column * static_cast<double>(s)));
        const LONG x1 = left + static_cast<LONG>(std::lround(column * static_cast<double>(s + 1)));
        StrumColumn c;
        LONG y = top;
        c.note = Row(x0, x1, y, l.noteCell);
        const LONG inset = std::max<LONG>(1, (x1 - x0) / 4);
        c.meter = {x0 + inset, meterTop, x1 - inset, meterBottom};
        y = meterBottom + l.margin / 2;
        c.cents = Row(x0, x1, y, l.mediumCell);
        c.sigma = Row(x0, x1, y, l.smallCell + 2);
        c.state = Row(x0, x1, y, l.smallCell + 2);
        l.columns.push_back(c);
    }
    return l;
}
