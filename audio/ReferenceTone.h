// The reference tone: a press on the keyboard area plays a looping sine whose pitch follows the press's
// horizontal position on a logarithmic scale; the release stops it. GUI thread only.
#pragma once

#include <cstdint>

#include "win32/windows.h"

inline constexpr double ToneAmplitude = 32750.0;

// A press inside the keyboard started a tone that no release has stopped yet.
extern bool TonePlaying;

// The steps of the press-to-pitch mapping, each with the type it is computed in.
struct ToneMapping {
    float ScaleFrequency = 0;  // f: the point of the log scale under the press
    int32_t GridSteps = 0;     // k: f in steps of 10 / FrameSamples Hz
    uint32_t Periods = 0;      // m: whole periods of the tone in one FrameSamples buffer
    float ToneFrequency = 0;   // m * AnalysisRate / FrameSamples
};

// Maps a press `offset` pixels right of the note area's left edge, with `scaleStep` decades per pixel.
// Meant for offsets inside the keyboard, where the scale stays below its top of 30000 Hz.
ToneMapping MapToneFrequency(int32_t offset, float scaleStep);

// Fills the output buffer with the sine of `frequency` Hz from phase 0; nothing without a buffer.
void FillToneBuffer(float frequency);
// Restarts the output with the tone buffer: 0 when playing (or playback not asked for), 1 when nothing
// could be played.
int PlayToneBuffer();
void StopTone();

// WM_LBUTTONDOWN (x in the low word of lParam, y in the high word) and WM_LBUTTONUP. Both return 0.
LRESULT OnStylusDown(LPARAM lParam);
LRESULT OnStylusUp();
