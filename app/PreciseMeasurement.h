// The precise view's measurement: short capture buffers, the pitch estimator fed with every buffer, the
// input's level, and one frame drawn per buffer (31.25 a second at 256 samples of 8000). GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/pitch/PitchTracker.h"
#include "display/PreciseViewModel.h"
#include "win32/windows.h"

// The rate the precise view records at. Everything below it (the link, the buffers, the estimator's
// configuration, the input's meter) follows this one constant; it stays at the classic view's 8000
// until the estimator reads any rate, and is then the rate the sound server serves natively (48000).
inline constexpr uint32_t PreciseCaptureRate = 8000;
// Samples per capture buffer at 8000 a second, and between two readings of the estimator: 32 ms.
inline constexpr uint32_t PreciseBufferSamples = 256;
// The same 32 ms at `rate`.
constexpr uint32_t PreciseBufferSamplesAt(uint32_t rate) {
    return static_cast<uint32_t>(uint64_t{PreciseBufferSamples} * rate / 8000);
}

// A fresh estimator, input meter and view state for a new start at `rate`.
void StartPreciseAnalysis(uint32_t rate);
// Every captured block of the precise view: the estimator, the meter, and a frame when a reading came.
void OnPreciseBlock(HWND window, const int16_t* samples, uint32_t count);

// Called with every reading of the precise view, when set; vellora-render's readings use it. It must not
// change anything the view reads.
using PreciseReadingObserver = void (*)(const pitch::PitchReading& reading);
void SetPreciseReadingObserver(PreciseReadingObserver observer);

// What the view says about the recording when it cannot record (what failed and what to do); empty
// when it records. It takes the place of the recording device's own notice.
void SetRecordingTrouble(const std::string& text);
const std::string& RecordingTrouble();

// The overlay of every key (F1 or ?), shown or not.
void ToggleKeyOverlay();
bool KeyOverlayShown();

// What the view is drawn with now: the settings, the pipe, the notice, the input's state, the keys.
PreciseSettings PreciseSettingsNow();

// Draws the view again from its last readings under the current settings, so a change shows at once
// even when no sound arrives. Does nothing before the first start.
void RedrawPreciseView(HWND window);
