// Constants and types shared by every part of the tuner.
#pragma once

#include <cstdint>

// Samples per captured block, per audio buffer and per transform.
inline constexpr uint32_t FrameSamples = 8192;
// Samples per second of recording, playback and analysis.
inline constexpr uint32_t AnalysisRate = 8000;

// Two characters per note, index 0 = A; a natural note's name is its letter and a blank.
inline constexpr char NoteNames[] = "A A#B C C#D D#E F F#G G#";

// One complex number of the transform: two single-precision floats, re first.
struct ComplexValue {
    float re;
    float im;
};
static_assert(sizeof(ComplexValue) == 8);
