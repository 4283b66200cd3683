// Test tones with exactly known partials for the pitch estimator: additive notes (with vibrato, a
// missing fundamental, an onset envelope), plucked strings (Karplus-Strong) and reproducible noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace pitchsignals {

constexpr double kRate = 8000.0;

// A small reproducible generator: the same noise on every machine and build.
struct Random {
    uint64_t state;
    double Uniform() {  // [0, 1)
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    }
    double Gauss() {
        const double u = std::max(Uniform(), 1e-300);
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * Uniform());
    }
};

struct Tone {
    double hz = 440.0;
    std::vector<double> partials = {1.0};  // amplitude of harmonic 1, 2, ... (0: missing)
    double seconds = 1.0;
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;  // peak deviation
    double attack = 0.005;      // seconds of linear rise
    double decay = 0.0;         // amplitude time constant in seconds (0: steady)
};

// The tone's samples as doubles at full scale 1.0 for the loudest sum (peak about `peak`).
inline std::vector<double> Additive(const Tone& t, double peak = 0.5) {
    const auto n = static_cast<size_t>(t.seconds * kRate);
    std::vector<double> out(n, 0.0);
    double phase = 0.0;
    double norm = 0.0;
    for (double a : t.partials) {
        norm += std::abs(a);
    }
    for (size_t i = 0; i < n; ++i) {
        const double time = static_cast<double>(i) / kRate;
        const double cents = t.vibratoCents * std::sin(2.0 * std::numbers::pi * t.vibratoHz * time);
        const double f = t.hz * std::exp2(cents / 1200.0);
        double v = 0.0;
        for (size_t k = 0; k < t.partials.size(); ++k) {
            if ((k + 1) * f < 0.5 * kRate) {
                v += t.partials[k] *
                     std::sin(static_cast<double>(k + 1) * phase + 0.7 * static_cast<double>(k));
            }
        }
        phase += 2.0 * std::numbers::pi * f / kRate;
        double env = std::min(1.0, time / std::max(t.attack, 1e-9));
        if (t.decay > 0.0) {
            env *= std::exp(-time / t.decay);
        }
        out[i] = peak * env * v / norm;
    }
    return out;
}

// A plucked string (Karplus-Strong with a fractional delay), decaying naturally.
inline std::vector<double> Pluck(double hz, double seconds, uint64_t seed, double peak = 0.5) {
    const auto n = static_cast<size_t>(seconds * kRate);
    const double delay = kRate / hz - 0.5;  // the two-point average adds half a sample
    const auto whole = static_cast<size_t>(delay);
    const double frac = delay - static_cast<double>(whole);
    const double allpass = (1.0 - frac) / (1.0 + frac);  // tunes the fractional part
    Random rnd{seed};
    std::vector<double> line(whole);
    for (auto& v : line) {
        v = rnd.Uniform() * 2.0 - 1.0;
    }
    std::vector<double> out(n);
    size_t pos = 0;
    double prev = 0.0;
    double apIn = 0.0;
    double apOut = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double cur = line[pos];
        const double avg = 0.5 * (cur + prev) * 0.998;
        prev = cur;
        const double tuned = allpass * avg + apIn - allpass * apOut;
        apIn = avg;
        apOut = tuned;
        line[pos] = tuned;
        pos = (pos + 1) % whole;
        out[i] = peak * cur;
    }
    return out;
}

// A plucked string with exactly harmonic partials: a sharp attack, amplitudes set by the pluck point
// (a fifth of the length, so every fifth partial is missing) and higher partials dying faster.
inline std::vector<double> PluckedPartials(double hz, double seconds, double peak = 0.5) {
    const auto n = static_cast<size_t>(seconds * kRate);
    std::vector<double> out(n, 0.0);
    double norm = 0.0;
    for (int k = 1; k * hz < 0.5 * kRate && k <= 40; ++k) {
        const double a = std::abs(std::sin(std::numbers::pi * k * 0.2)) / k;
        const double tau = 1.5 / (1.0 + 0.3 * (k - 1));  // seconds
        norm += a;
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            out[i] += a * std::exp(-t / tau) * std::sin(2.0 * std::numbers::pi * k * hz * t + 0.3 * k);
        }
    }
    for (size_t i = 0; i < std::min<size_t>(n, 8); ++i) {
        out[i] *= static_cast<double>(i) / 8.0;  // a millisecond's rise: no click
    }
    for (auto& v : out) {
        v *= peak / norm;
    }
    return out;
}

// A bowed string: exactly harmonic sawtooth-like partials under a slow bow attack (80 ms) with bow
// noise, broadband and strongest while the bow bites, riding on the note's envelope.
inline std::vector<double> Bowed(double hz, double seconds, uint64_t seed, double peak = 0.5) {
    Tone t;
    t.hz = hz;
    t.partials.clear();
    for (int k = 1; k * hz < 0.5 * kRate && k <= 30; ++k) {
        t.partials.push_back(1.0 / k);
    }
    t.seconds = seconds;
    t.attack = 0.08;
    auto out = Additive(t, peak);
    Random rnd{seed};
    double lowpass = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double time = static_cast<double>(i) / kRate;
        const double bite = 1.0 + 3.0 * std::exp(-time / 0.05);  // scratchy while the bow grips
        lowpass = 0.7 * lowpass + 0.3 * rnd.Gauss();
        out[i] += 0.02 * peak * bite * std::min(1.0, time / 0.08) * lowpass;
    }
    return out;
}

inline double Power(const std::vector<double>& x, size_t from = 0) {
    double s = 0.0;
    for (size_t i = from; i < x.size(); ++i) {
        s += x[i] * x[i];
    }
    return x.size() > from ? s / static_cast<double>(x.size() - from) : 0.0;
}

// White Gaussian noise of the given power.
inline std::vector<double> WhiteNoise(size_t n, double power, uint64_t seed) {
    Random rnd{seed};
    std::vector<double> out(n);
    for (auto& v : out) {
        v = std::sqrt(power) * rnd.Gauss();
    }
    return out;
}

// Pink noise (Kellet's filter) scaled to the given power.
inline std::vector<double> PinkNoise(size_t n, double power, uint64_t seed) {
    Random rnd{seed};
    std::vector<double> out(n);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (auto& v : out) {
        const double w = rnd.Gauss();
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        v = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
    }
    const double scale = std::sqrt(power / std::max(Power(out), 1e-300));
    for (auto& v : out) {
        v *= scale;
    }
    return out;
}

// signal + noise at snrDb (signal power over the steady part's noise power), rounded to 16 bits.
inline std::vector<int16_t> ToPcm(const std::vector<double>& signal, const std::vector<double>& noise) {
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        const double v = (signal[i] + (i < noise.size() ? noise[i] : 0.0)) * 32767.0;
        out[i] = static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    return out;
}

inline std::vector<double> Silence(double seconds) {
    return std::vector<double>(static_cast<size_t>(seconds * kRate), 0.0);
}

inline std::vector<double> Concat(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace pitchsignals
