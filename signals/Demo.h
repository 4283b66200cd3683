// The built-in demos: plucked strings, one note after another, generated at any rate.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "signals/AudioInput.h"
#include "signals/SignalSource.h"

namespace signals {

// How a demo plays: its notes in order, how long each one sounds, the silence after it, and the voice,
// which gives the sample value (16-bit full scale) `t` seconds into a note of `hz` lasting `noteSeconds`.
struct DemoScore {
    std::span<const double> notes;
    double noteSeconds = 0;
    double gapSeconds = 0;
    double (*voice)(double hz, double t, double noteSeconds) = nullptr;
};

// The demo the simulated microphone plays (vellora-render, the tests): open strings E2 A2 D3 G3 B3 E4,
// then A3 twelve cents sharp and G3 eighteen cents flat, each DemoNoteSeconds long and followed by
// DemoGapSeconds of silence; a pluck of up to twelve harmonics.
inline constexpr double DemoNoteSeconds = 3.5;
inline constexpr double DemoGapSeconds = 2.5;
extern const DemoScore StringsDemo;
// The analyser's demo: the six open strings back to back, two 8192-sample blocks each at 8000/s, the G
// a little sharp; a plainer pluck of three partials. Its readings are part of the analyser's tests.
extern const DemoScore ShortDemo;

// The length of one pass of a demo.
double DemoSeconds(const DemoScore& score);

// A demo as the microphone hears it: one pass then silence, or again and again when `loop`.
std::unique_ptr<SignalSource> MakeDemo(bool loop = false, const DemoScore& score = StringsDemo);

// A demo as a decoded sound at 8000/s: one pass, then the end of the sound.
std::unique_ptr<Decoder> OpenDemo(const DemoScore& score = ShortDemo);

}  // namespace signals
