// The tuner readout: the keyboard with the note's key lit, the bar meter of the spectrum around the note,
// the note name and frequency, the quality line, and the waiting text.
#pragma once

#include <cstdint>

#include "analysis/NoteDetection.h"
#include "display/ScreenLayout.h"

// Per-note tables in the order of NoteNames (0 = A): whether the note has a white key, which white key
// (0 ... 6 from A), and on the right edge of which white key its black key sits; -1 for none.
inline constexpr int32_t NoteIsWhite[12] = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0};
inline constexpr int32_t NoteWhiteKey[12] = {0, -1, 1, 2, -1, 3, -1, 4, 5, -1, 6, -1};
inline constexpr int32_t NoteBlackKey[12] = {-1, 0, -1, -1, 2, -1, 3, -1, -1, 5, -1, 6};

// Draws `reading` into DrawingSurface after the trace: the keyboard; for an accepted note the bar meter
// and the note text; the quality line; while waiting the waiting text. While waiting, NoteRect and BarRect
// are left alone, so the last accepted note stays on the screen.
void DrawTunerReadout(const TunerReading& reading, const ScreenLayoutRecord& layout);

void DrawKeyboard(const TunerReading& reading, const ScreenLayoutRecord& layout);
void DrawBarMeter(const TunerReading& reading, const ScreenLayoutRecord& layout);
void DrawNoteText(const TunerReading& reading, const ScreenLayoutRecord& layout);
// Drawn in whatever text colour, background mode and font the surface holds: the colour the previous
// tick left, or black on opaque white on the very first tick.
void DrawQualityLine(const TunerReading& reading, const ScreenLayoutRecord& layout);
void DrawWaitingText(const ScreenLayoutRecord& layout);

// Length in pixels of a bar of `magnitude` scaled by `inverseMax` over `span` pixels, truncated toward
// zero; 0 when the product is not a finite number that fits (a zero NeighbourMax).
int32_t BarLength(float magnitude, float inverseMax, float span);
