// Notes whose pitch follows an exactly known curve, at any sample rate: glides, bends, vibrato, passages
// of notes (legato: one phase running on; plucked: each note struck and decaying), stiff strings with
// stretched partials, and the tracker run over them at that rate.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "analysis/pitch/PitchTracker.h"
#include "tests/support/PitchSignals.h"

namespace moving {

using Curve = std::function<double(double)>;  // seconds -> Hz

struct Voice {
    std::vector<double> partials = {1.0, 0.7, 0.5, 0.4, 0.3, 0.2, 0.1};
    double stretch = 0.0;  // inharmonicity B: partial k at k f sqrt(1 + B k^2)
    double decay = 0.0;    // seconds of amplitude time constant per note (0: steady)
    double attack = 0.005;
};

// `seconds` of a voice at rate whose fundamental follows hz(t); a plucked voice restarts its envelope at
// every time in `strikes`. Partials above 0.45 rate are left out. Peak about 0.5 of full scale.
inline std::vector<double> Render(const Curve& hz, double seconds, double rate, const Voice& v = {},
                                  const std::vector<double>& strikes = {}) {
    const auto n = static_cast<size_t>(seconds * rate);
    std::vector<double> out(n, 0.0);
    std::vector<double> phase(v.partials.size(), 0.0);
    double norm = 0.0;
    for (double a : v.partials) {
        norm += std::abs(a);
    }
    size_t strike = 0;
    double since = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        while (strike < strikes.size() && strikes[strike] <= t) {
            ++strike;
            since = strikes[strike - 1];
        }
        const double f = hz(t);
        double x = 0.0;
        for (size_t k = 0; k < v.partials.size(); ++k) {
            const double kk = static_cast<double>(k + 1);
            const double fk = kk * f * std::sqrt(1.0 + v.stretch * kk * kk);
            if (fk < 0.45 * rate) {
                x += v.partials[k] * std::sin(phase[k] + 0.7 * kk);
            }
            phase[k] += 2.0 * std::numbers::pi * fk / rate;
        }
        const double age = t - since;
        double env = std::min(1.0, age / std::max(v.attack, 1e-9));
        if (v.decay > 0.0) {
            env *= std::exp(-age / v.decay);
        }
        out[i] = 0.5 * env * x / norm;
    }
    return out;
}

// Silence of `lead` seconds, the signal, then `tail`; white or pink noise at snrDb under the signal's
// power (none from 200 dB); 16 bits.
inline std::vector<int16_t> Framed(const std::vector<double>& signal, double rate, double snrDb,
                                   uint64_t seed, bool pink = true, double lead = 0.2, double tail = 0.3) {
    using namespace pitchsignals;
    std::vector<double> all(static_cast<size_t>(lead * rate), 0.0);
    all.insert(all.end(), signal.begin(), signal.end());
    all.resize(all.size() + static_cast<size_t>(tail * rate), 0.0);
    if (snrDb >= 200.0) {
        return ToPcm(all, {});
    }
    const double power = Power(signal) * std::pow(10.0, -snrDb / 10.0);
    return ToPcm(all, pink ? PinkNoise(all.size(), power, seed) : WhiteNoise(all.size(), power, seed));
}

inline std::vector<pitch::PitchReading> Track(const std::vector<int16_t>& pcm, double rate,
                                              double readingsPerSecond = 100.0) {
    pitch::PitchTracker tracker(pitch::PitchConfig{
        .hop = static_cast<uint32_t>(std::lround(rate / readingsPerSecond)), .rate = rate});
    std::vector<pitch::PitchReading> out;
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

// Curves.
inline Curve Glide(double from, double to, double start, double length) {
    return [=](double t) {
        const double x = std::clamp((t - start) / length, 0.0, 1.0);
        return from * std::pow(to / from, x);
    };
}
inline Curve Vibrato(double centre, double rate, double cents) {
    return [=](double t) {
        return centre * std::exp2(cents / 1200.0 * std::sin(2.0 * std::numbers::pi * rate * t));
    };
}
// A bend up by `cents` and back: up over `rise`, held `hold`, down over `rise`, from `start`.
inline Curve Bend(double hz, double cents, double start, double rise, double hold) {
    return [=](double t) {
        const double up = std::clamp((t - start) / rise, 0.0, 1.0);
        const double down = std::clamp((t - start - rise - hold) / rise, 0.0, 1.0);
        return hz * std::exp2(cents / 1200.0 * (up - down));
    };
}
// Notes of `length` seconds each, one after another.
inline Curve Steps(std::vector<double> notes, double length) {
    return [notes = std::move(notes), length](double t) {
        const auto i = static_cast<size_t>(std::max(0.0, t) / length);
        return notes[std::min(i, notes.size() - 1)];
    };
}

inline double Cents(double hz, double truth) {
    return 1200.0 * std::log2(hz / truth);
}

}  // namespace moving
