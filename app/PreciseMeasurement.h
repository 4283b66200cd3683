// The precise view's measurement: short capture buffers, the pitch estimator fed with every buffer, and
// one frame drawn per buffer (31.25 a second at 256 samples). GUI thread only.
#pragma once

#include <cstdint>

#include "analysis/pitch/PitchTracker.h"
#include "win32/windows.h"

// Samples per capture buffer in the precise view, and between two readings of the estimator.
inline constexpr uint32_t PreciseBufferSamples = 256;

// A fresh estimator and view state for a new start; the capture sink is set to the precise one.
void StartPreciseAnalysis();
// Leaves the capture sink empty again, so the classic view's buffers go nowhere else.
void StopPreciseAnalysis();

// Called with every reading of the precise view, when set; vellora-render's readings use it. It must not
// change anything the view reads.
using PreciseReadingObserver = void (*)(const pitch::PitchReading& reading);
void SetPreciseReadingObserver(PreciseReadingObserver observer);

// Draws the view again from its last readings under the current settings, so a change shows at once
// even when no sound arrives. Does nothing before the first start.
void RedrawPreciseView(HWND window);
