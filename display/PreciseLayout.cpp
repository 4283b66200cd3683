#include "display/PreciseLayout.h"

#include <algorithm>
#include <cmath>

#include "display/ScreenLayout.h"  // MenuBarAllowance

namespace {

// The rows under the note in units of the 240 x 320 design, top to bottom, with the gaps between them.
constexpr double CentsRow = 24, StringsRow = 20, MeterRow = 42, StrobeRow = 14, FrequencyRow = 22;
constexpr double TargetRow = 16, SettingsRow = 14, Gap = 4;
constexpr double LevelWidth = 40;  // the input meter, at the strip's top right beside its dBFS
constexpr double StripLeast = 30;  // a portrait strip never gets less
constexpr double DesignWidth = 240, DesignHeight = 268;  // the design's client above the menu bar
constexpr double WideShare = 0.56;                       // the note's column in a wide window

double RowsUnderNote(bool strings) {
    return CentsRow + (strings ? StringsRow : 0) + Gap + MeterRow + Gap + StrobeRow + Gap + FrequencyRow +
           TargetRow + SettingsRow + 1;
}

LONG Px(double v) {
    return static_cast<LONG>(std::lround(v));
}

// Lays the rows of one column, from `top`, `left` to `right`, with the note's cell given.
void StackRows(PreciseLayout& l, LONG left, LONG right, LONG top, bool strings) {
    const double u = l.unit;
    auto row = [&](RECT& r, double height) {
        r = {left, top, right, top + Px(height)};
        top = r.bottom;
    };
    row(l.NoteRect, l.noteCell + 4 * u);
    l.CornerRect = {left + l.margin, l.NoteRect.top, right - l.margin, l.NoteRect.top + Px(14 * u)};
    row(l.CentsRect, CentsRow * u);
    if (strings) {
        row(l.StringsRect, StringsRow * u);
    } else {
        l.StringsRect = {left, top, right, top};
    }
    top += Px(Gap * u);
    row(l.MeterRect, MeterRow * u);
    top += Px(Gap * u);
    row(l.StrobeRect, StrobeRow * u);
    top += Px(Gap * u);
    row(l.FrequencyRect, FrequencyRow * u);
    row(l.TargetRect, TargetRow * u);
    top += Px(u);
    l.SettingsRect = {left + l.margin, top, right - l.margin, top + Px(SettingsRow * u)};
}

// The input meter: a bar at the strip's top right, inside its margins, as high as the small font's digits.
void PlaceLevel(PreciseLayout& l) {
    const LONG right = l.StripRect.right - l.margin - Px(2 * l.unit);
    const LONG top = l.StripRect.top + Px(3 * l.unit);
    l.LevelRect = {right - Px(LevelWidth * l.unit), top, right, top + Px(8 * l.unit)};
}

int32_t NoteCellFitting(double height, double width, double margin, double perCell) {
    return static_cast<int32_t>(std::floor(std::min(height, (width - 2 * margin) / perCell)));
}

}  // namespace

int32_t Scaled(const PreciseLayout& layout, double length) {
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(length * layout.unit)));
}

PreciseLayout ComputePreciseLayout(const RECT& client, bool strings, double noteWidthPerCell) {
    PreciseLayout l;
    const LONG width = std::max<LONG>(client.right - client.left, 1);
    const LONG usable = std::max<LONG>(client.bottom - client.top - MenuBarAllowance, 1);
    const double windowHeight = client.bottom - client.top + TopBarAllowance;
    l.UsableRect = {client.left, client.top, client.right, client.top + usable};
    l.wide = width >= WideAspect * (client.bottom - client.top);
    const double column = l.wide ? std::max(DesignWidth, width * WideShare) : width;
    l.unit = std::max(0.5, std::min(column / DesignWidth, usable / DesignHeight));
    const double u = l.unit;
    l.margin = Px(6 * u);
    l.smallCell = std::max<int32_t>(Px(12 * u), 9);
    l.mediumCell = Px(20 * u);
    const double under = RowsUnderNote(strings) * u + 4 * u;
    const double least = NoteCellShare * windowHeight;
    const double roomy = l.wide ? usable - under : std::max(0.25 * usable, 66 * u);
    const double room = l.wide ? usable - under : usable - under - StripLeast * u;
    const double cell = std::max(std::min(roomy, room), std::min(least, room));
    l.noteCell = std::max<int32_t>(NoteCellFitting(cell, column, l.margin, noteWidthPerCell), l.mediumCell);
    const LONG columnRight = client.left + Px(column);
    if (l.wide) {
        // The stack stands in the middle of its column's height; the strip takes the rest of the width.
        const double stack = l.noteCell + under;
        const LONG top = client.top + Px(std::max(0.0, (usable - stack) / 2));
        StackRows(l, client.left, columnRight, top, strings);
        l.StripRect = {columnRight, client.top + l.margin, client.right - l.margin,
                       l.UsableRect.bottom - l.margin};
    } else {
        StackRows(l, client.left, client.right, client.top + Px(2 * u), strings);
        l.StripRect = {client.left, l.SettingsRect.bottom + Px(u), client.right,
                       l.UsableRect.bottom - Px(2 * u)};
    }
    PlaceLevel(l);
    return l;
}
