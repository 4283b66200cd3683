// The precise view's layout for a client rectangle of any size, from 240 x 320 to 4K, portrait or
// landscape. Pure arithmetic. Every length is a multiple of the view's unit (1 at 240 x 320), except the
// note's, which takes a quarter of the height in a portrait window and what the other rows leave in a
// wide one, bounded by the width the widest note name needs; a wide window puts the strip beside the note.
#pragma once

#include <cstdint>

#include "win32/aygshell.h"  // SHELL_TOPBAR_HEIGHT
#include "win32/windef.h"

// The rows the device screen's top bar takes above the client area, so the layout knows the window's height.
inline constexpr int32_t TopBarAllowance = SHELL_TOPBAR_HEIGHT;
// A window at least this much wider than its client area is tall puts the strip beside the note.
inline constexpr double WideAspect = 1.25;
// The note's cell is at least this share of the window's height: its capitals and digits are 0.63 of the
// cell in DejaVu Sans Bold, so the note stands at least 0.12 of the window high.
inline constexpr double NoteCellShare = 0.19;

struct PreciseLayout {
    RECT NoteRect{};       // the note heard with its octave, the largest thing on screen
    RECT CornerRect{};     // the pitch pipe (left) and the transposition (right), over the note's top
    RECT CentsRect{};      // "+3.2 ± 0.4 ¢" and the note's centre beside it
    RECT StringsRect{};    // the instrument's strings, the nearest lit; empty without an instrument
    RECT MeterRect{};      // needle, error bar and scale
    RECT StrobeRect{};     // the drifting band
    RECT FrequencyRect{};  // the frequency heard
    RECT TargetRect{};     // the target's note (or string) and frequency
    RECT SettingsRect{};   // A4, instrument, temperament, transposition: what the cents are read against
    RECT LevelRect{};      // the input level's bar, at the strip's top right (its dBFS to the left)
    RECT StripRect{};      // cents over the last StripSeconds; its top carries the notice lines
    RECT UsableRect{};     // the client above the menu bar
    double unit = 1.0;     // lengths against the 240 x 320 design
    int32_t margin = 6;
    int32_t noteCell = 0;  // font cell heights in pixels
    int32_t mediumCell = 0;
    int32_t smallCell = 0;
    bool wide = false;
};

// `strings`: the instrument has strings, so the row is laid out. `noteWidthPerCell`: the widest note name's
// width over its font's cell height (measured by the drawing code on the font it uses).
PreciseLayout ComputePreciseLayout(const RECT& client, bool strings = false, double noteWidthPerCell = 2.0);

// Scales a length of the 240 x 320 design to the layout, at least one pixel.
int32_t Scaled(const PreciseLayout& layout, double length);
