// The rate the precise estimator analyses at, chosen in one place for files, arrays and streams.
#pragma once

#include <cstdint>

#include "Engine.h"
#include "analysis/pitch/PitchTracker.h"

namespace analyse {

// The rate the precise readings of input at `inputRate` are made at: the input's own
// (NativePreciseRate), so the top octave reads from 14000/s up; everything downstream follows
// (conversion, tracker, hop).
int PreciseAnalysisRate(int inputRate);

// The input's own rate, converted down only above 48 kHz: the top octave (C8, 4186 Hz) needs at least
// 16 kHz, and nothing a tuner reads lies above what 48 kHz holds.
int NativePreciseRate(int inputRate);

// The estimator's settings for the engine's stream: its rate, and the hop (given at 8000/s) in samples
// of that rate, to the nearest sample where it is not a whole number (80 at 22050/s: 220.5 -> 221).
pitch::PitchConfig PreciseTrackerConfig(const EngineSettings& settings);

}  // namespace analyse
