// Synthetic strums with exact truth: each string a stiff string's partials f_k = k f0 sqrt(1 + B k^2)
// with its own detuning, pluck point (which shapes and nulls its partials), onset, level and decay
// (faster for the higher partials), and pink noise at a given SNR. Shared by the strum tests and bench.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tests/support/PitchSignals.h"

namespace strumsynth {

constexpr double kRate = 8000.0;

struct SynthString {
    double targetHz = 110.0;
    bool struck = true;
    double cents = 0.0;   // the first partial against the target
    double b = 1e-4;      // inharmonicity
    double onset = 0.2;   // seconds
    double tau = 2.0;     // amplitude time constant of the first partial, seconds
    double level = 1.0;   // amplitude of the first partial's envelope
    double pluck = 0.15;  // pluck point, as a fraction of the length
    uint64_t seed = 1;    // partial phases
    double TruthHz() const { return targetHz * std::exp2(cents / 1200.0); }
};

struct Strum {
    std::vector<SynthString> strings;
    double seconds = 3.0;
    double snrDb = 20.0;  // the strum's power over its first 1.5 s against the pink noise
    uint64_t noiseSeed = 7;
    double LastOnset() const {
        double t = 0.0;
        for (const SynthString& s : strings)
            if (s.struck)
                t = std::max(t, s.onset);
        return t;
    }
};

inline void AddString(const SynthString& s, std::vector<double>& out) {
    pitchsignals::Random rnd{s.seed * 7919 + 13};
    const double f0 = s.TruthHz() / std::sqrt(1.0 + s.b);
    const auto first = static_cast<size_t>(s.onset * kRate);
    for (int k = 1;; ++k) {
        const double hz = k * f0 * std::sqrt(1.0 + s.b * k * k);
        if (hz > 3800.0)
            break;
        const double a =
            s.level * std::sin(k * std::numbers::pi * s.pluck) / (k * std::sin(std::numbers::pi * s.pluck));
        const double decay = std::exp(-(1.0 + 0.1 * (k - 1)) / (s.tau * kRate));
        const std::complex<double> step = std::polar(1.0, 2.0 * std::numbers::pi * hz / kRate);
        std::complex<double> osc = std::polar(1.0, 2.0 * std::numbers::pi * rnd.Uniform());
        double env = a;
        for (size_t i = first; i < out.size(); ++i) {
            const double ramp = std::min(1.0, static_cast<double>(i - first) / (0.003 * kRate));
            out[i] += env * ramp * osc.imag();
            osc *= step;
            env *= decay;
            if ((i - first) % 1024 == 1023)
                osc /= std::abs(osc);
        }
    }
}

inline std::vector<int16_t> Render(const Strum& strum) {
    std::vector<double> x(static_cast<size_t>(strum.seconds * kRate), 0.0);
    for (const SynthString& s : strum.strings)
        if (s.struck)
            AddString(s, x);
    double first = strum.seconds;
    for (const SynthString& s : strum.strings)
        if (s.struck)
            first = std::min(first, s.onset);
    const auto from = static_cast<size_t>(first * kRate);
    double power = 0.0, peak = 1e-9;
    for (size_t i = from; i < std::min(x.size(), from + static_cast<size_t>(1.5 * kRate)); ++i) {
        power += x[i] * x[i];
        peak = std::max(peak, std::abs(x[i]));
    }
    power /= 1.5 * kRate;
    const double scale = 0.5 / peak;
    for (double& v : x) v *= scale;
    power *= scale * scale;
    if (strum.snrDb >= 200.0)
        return pitchsignals::ToPcm(x, {});
    const auto noise =
        pitchsignals::PinkNoise(x.size(), power * std::pow(10.0, -strum.snrDb / 10.0), strum.noiseSeed);
    return pitchsignals::ToPcm(x, noise);
}

// A random strum of `targets` (low to high as struck): detunings within +-maxCents, B log-uniform in
// 1e-5..2e-4, onsets spread over `spread` seconds in string order, levels within 6 dB, decays 1.5-4 s.
inline Strum RandomStrum(const std::vector<double>& targets, uint64_t seed, double snrDb, double spread,
                         const std::vector<bool>& struck = {}, double maxCents = 30.0) {
    pitchsignals::Random rnd{seed * 2654435761ULL + 17};
    Strum strum;
    strum.snrDb = snrDb;
    strum.noiseSeed = seed + 1000;
    const size_t n = targets.size();
    for (size_t i = 0; i < n; ++i) {
        SynthString s;
        s.targetHz = targets[i];
        s.struck = struck.empty() || struck[i];
        s.cents = maxCents * (2.0 * rnd.Uniform() - 1.0);
        s.b = 1e-5 * std::pow(20.0, rnd.Uniform());
        s.onset =
            0.2 + (n > 1 ? spread * static_cast<double>(i) / (n - 1) : 0.0) * (0.8 + 0.4 * rnd.Uniform());
        s.tau = 1.5 + 2.5 * rnd.Uniform();
        s.level = std::pow(10.0, -6.0 * rnd.Uniform() / 20.0);
        s.pluck = 0.08 + 0.17 * rnd.Uniform();
        s.seed = seed * 31 + i;
        strum.strings.push_back(s);
    }
    return strum;
}

}  // namespace strumsynth
