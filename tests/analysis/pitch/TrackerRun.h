// Runs the pitch tracker over a whole signal and keeps every reading.
#pragma once

#include <cmath>
#include <vector>

#include "analysis/pitch/PitchTracker.h"
#include "tests/support/PitchSignals.h"

namespace pitchtest {

inline std::vector<pitch::PitchReading> Track(const std::vector<int16_t>& pcm, uint32_t hop = 80) {
    pitch::PitchTracker tracker(pitch::PitchConfig{.hop = hop});
    std::vector<pitch::PitchReading> out;
    // Pushed in uneven pieces, as a live capture delivers them.
    size_t at = 0;
    for (size_t piece = 37; at < pcm.size(); piece = piece * 7 % 1000 + 1) {
        const size_t n = std::min(piece, pcm.size() - at);
        tracker.Push(std::span(pcm).subspan(at, n));
        at += n;
        while (auto r = tracker.Next()) {
            out.push_back(*r);
        }
    }
    return out;
}

inline double CentsOff(double hz, double truth) {
    return 1200.0 * std::log2(hz / truth);
}

// Silence, the tone, silence; noise at snrDb relative to the tone's power over the whole signal.
inline std::vector<int16_t> Framed(const std::vector<double>& tone, double snrDb, uint64_t seed,
                                   bool pink = true, double lead = 0.2, double tail = 0.5) {
    using namespace pitchsignals;
    const auto signal = Concat(Concat(Silence(lead), tone), Silence(tail));
    const double noisePower = Power(tone) * std::pow(10.0, -snrDb / 10.0);
    const auto noise =
        pink ? PinkNoise(signal.size(), noisePower, seed) : WhiteNoise(signal.size(), noisePower, seed);
    return ToPcm(signal, snrDb >= 200.0 ? std::vector<double>{} : noise);
}

}  // namespace pitchtest
