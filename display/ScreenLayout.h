// The screen regions of one frame, recomputed from the client rectangle at every measurement tick.
// Pure arithmetic: this header needs only the standard library and the platform's RECT and POINT, so the
// tap-to-play tone mapping can read the layout without the drawing code.
#pragma once

#include <cstdint>

#include "win32/windef.h"

// The two ends of the tap-to-play frequency scale, which spans the width of the client area.
inline constexpr float ToneScaleLowHz = 10.0f;
inline constexpr float ToneScaleHighHz = 30000.0f;

// Rows at the bottom of the client area left to the menu bar; a tick never draws there.
inline constexpr int32_t MenuBarAllowance = 26;
// Height of the keyboard including its one-pixel gap to the trace.
inline constexpr int32_t KeyboardHeight = 80;

struct ScreenLayoutRecord {
    RECT TraceRect{};       // waveform band: the bottom quarter of the usable area
    POINT TraceFrame[5]{};  // closed polyline along the last row and column of TraceRect
    RECT KeyboardRect{};    // one-octave keyboard, 80 px above the trace
    int32_t KeyWidth = 0;   // width step of the white keys
    int32_t BlackKeyWidth = 0;
    RECT NoteRect{};          // note name and frequency: the left two thirds of the top region
    RECT BarRect{};           // bar meter: the rest of the top region
    POINT NoteFrame[5]{};     // closed polyline around NoteRect, its bottom edge on NoteRect.bottom
    float ToneScaleStep = 0;  // decades of frequency per pixel of the tap-to-play scale
};

// The layout of the last tick. All zero until the first tick; a stop leaves the last values. Written only
// by the measurement tick; the tap-to-play handler reads KeyboardRect, NoteRect.left and ToneScaleStep.
extern ScreenLayoutRecord ScreenLayout;

// The layout for one client rectangle as GetClientRect gives it. Integer steps wrap as 32-bit numbers and
// truncate toward zero; a rectangle too small for the layout gives empty or inverted regions.
ScreenLayoutRecord ComputeScreenLayout(const RECT& client);
