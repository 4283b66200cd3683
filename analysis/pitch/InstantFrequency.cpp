#include "analysis/pitch/InstantFrequency.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/tuning/Notes.h"

namespace pitch {
namespace {
// The window spans at least this long (160 samples at 8000/s) and four periods: two periods put the
// neighbouring harmonics in the first nulls of the Hann window, and four part a second note's partials
// halfway between them (a fifth above: on a bass C2+G2 two periods read 55 c flat for a second);
// shorter ones pass too much noise. Four periods are 18 ms at A3, 36 ms at A2.
constexpr double kMinWindowSeconds = 0.02;
constexpr double kPeriods = 4.0;
// Harmonics this far (power) under the strongest add only noise and are left out (as in the long fit).
constexpr double kWeakHarmonic = 1e-3;
// What the harmonics leave unexplained is never taken as less than this share of the window's energy.
constexpr double kLeastNoise = 1e-9;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Tilts from -1 (rising like a first difference) to 2 (falling 12 dB an octave, beyond brown noise).
constexpr double kLeastTilt = -1.0;
constexpr double kTiltStep = 0.05;
// The band the tilt is averaged over starts here: room noise below it is no concern of a note's.
constexpr double kTiltLowHz = 20.0;
constexpr int kTiltGrid = 256;
// The error bar is never under the scatter of the estimate itself: the rms second difference of the
// estimate from step to step (a glide's steady slope drops out) over this factor, smoothed over about ten
// steps. On sines and harmonic tones 220-2000 Hz (20 ms windows) in white and pink noise at 10-30 dB it
// is 0.97-1.05 times the estimate's rms error; longer windows overlap more and it falls (0.1-0.4 at
// 41-82 Hz), where the noise model is the larger.
// One window's unexplained energy is the difference of two near numbers at high SNR, and coloured
// noise is uneven around the harmonics: the scatter catches what that model misses.
constexpr double kChangeOverError = 1.0;
constexpr double kChangeSmoothing = 0.1;
// Per step, the unexplained energies move this share of the way to the newest window's: a time constant
// of four steps, so the error bar neither jumps nor lags a change of note by more than 20 ms.
constexpr double kNoiseSmoothing = 0.25;

double DifferenceGain(double hz, double rate) {
    const double s = std::sin(std::numbers::pi * hz / rate);
    return 4.0 * s * s;
}
}  // namespace

InstantFrequency::InstantFrequency(double rate, double topHz, int maxWindow)
    : rate_(rate), topHz_(topHz), maxWindow_(std::max(maxWindow, 2)) {
    hann_.reserve(static_cast<size_t>(maxWindow_));
    for (int t = 0; t < kTilts; ++t) {
        const double gamma = kLeastTilt + kTiltStep * t;
        double plain = 0.0;
        double differenced = 0.0;
        for (int i = 0; i < kTiltGrid; ++i) {
            const double hz = kTiltLowHz + (0.5 * rate_ - kTiltLowHz) * (i + 0.5) / kTiltGrid;
            const double d = DifferenceGain(hz, rate_);
            plain += std::pow(d, -gamma);
            differenced += std::pow(d, 1.0 - gamma);
        }
        tiltRatio_[t] = differenced / plain;
        tiltMean_[t] = plain / kTiltGrid;
    }
}

double InstantFrequency::Tilt(double ratio, double& mean) const {
    // The ratio falls as the tilt grows.
    int t = 0;
    while (t + 1 < kTilts && tiltRatio_[t + 1] >= ratio) {
        ++t;
    }
    mean = tiltMean_[t];
    return kLeastTilt + kTiltStep * t;
}

void InstantFrequency::Start(double hz) {
    active_ = hz > 0.0;
    hz_ = hz;
    haveLast_ = false;
    stepCount_ = 0;
    stepPos_ = 0;
    sigmaHz_ = 0.0;
    mostExplained_ = 0.0;
    curvature_ = 0.0;
    lastChange_ = 0.0;
    changes_ = 0;
    harmonics_ = std::clamp(static_cast<int>(topHz_ / hz), 1, kMaxHarmonics);
    const double shortest = std::max(std::round(kMinWindowSeconds * rate_), std::ceil(kPeriods * rate_ / hz));
    window_ = std::clamp(static_cast<int>(shortest), 2, maxWindow_);
    hann_.resize(static_cast<size_t>(window_));
    hannSum_ = 0.0;
    hannSquares_ = 0.0;
    for (int i = 0; i < window_; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kTwoPi * (i + 0.5) / window_);
        hann_[static_cast<size_t>(i)] = w;
        hannSum_ += w;
        hannSquares_ += w * w;
    }
}

double InstantFrequency::PowerAt(std::span<const double> recent, double hz) const {
    if (!active_ || recent.size() < static_cast<size_t>(window_)) {
        return 0.0;
    }
    const Phases p = Measure(recent, hz);
    double sum = 0.0;
    for (int k = 0; k < p.count; ++k) {
        sum += p.power[k];
    }
    return sum;
}

InstantFrequency::Phases InstantFrequency::Measure(std::span<const double> window, double hz) const {
    Phases p;
    const auto n = static_cast<size_t>(window_);
    const double* x = window.data() + (window.size() - n);
    double mean = 0.0;
    for (size_t i = 0; i < n; ++i) {
        mean += hann_[i] * x[i];
    }
    mean /= hannSum_;
    double energy = 0.0;
    double differenced = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double v = hann_[i] * (x[i] - mean);
        energy += v * v;
        if (i > 0) {
            const double d = hann_[i] * (x[i] - x[i - 1]);
            differenced += d * d;
        }
    }
    // Each harmonic's sum by Goertzel's recurrence (one multiply a sample), then its phase referred to
    // the window's centre: symmetric about it, the window adds no phase there.
    int count = 0;
    double coefficient[kMaxHarmonics] = {};
    double s1[kMaxHarmonics] = {};
    double s2[kMaxHarmonics] = {};
    while (count < harmonics_ && (count + 1) * hz < topHz_) {
        coefficient[count] = 2.0 * std::cos(kTwoPi * (count + 1) * hz / rate_);
        ++count;
    }
    for (size_t i = 0; i < n; ++i) {
        const double y = hann_[i] * (x[i] - mean);
        for (int k = 0; k < count; ++k) {
            const double v = y + coefficient[k] * s1[k] - s2[k];
            s2[k] = s1[k];
            s1[k] = v;
        }
    }
    const double middle = 0.5 * static_cast<double>(n - 1);
    double explained = 0.0;
    double explainedDifferenced = 0.0;
    for (int k = 0; k < count; ++k) {
        const double omega = kTwoPi * (k + 1) * hz / rate_;
        // sum of y[i] e^{-i omega (i - middle)} = e^{-i omega middle} (s1 - e^{-i omega} s2)
        const std::complex<double> tail = s1[k] - std::polar(s2[k], -omega);
        const std::complex<double> sum = tail * std::polar(1.0, -omega * middle);
        p.phase[k] = std::arg(sum);
        p.power[k] = std::norm(sum);
        // A partial of amplitude a gives |sum| = a / 2 * sum(w) and windowed energy a^2 / 2 * sum(w^2).
        const double partial = 2.0 * p.power[k] * hannSquares_ / (hannSum_ * hannSum_);
        explained += partial;
        explainedDifferenced += partial * DifferenceGain((k + 1) * hz, rate_);
    }
    p.explained = energy > 0.0 ? std::clamp(explained / energy, 0.0, 1.0) : 0.0;
    p.plain = std::max(energy - explained, kLeastNoise * energy) / hannSquares_;
    p.differenced = std::max(differenced - explainedDifferenced, kLeastNoise * differenced) / hannSquares_;
    p.count = count;
    return p;
}

void InstantFrequency::Update(std::span<const double> recent, int advance) {
    if (!active_ || recent.size() < static_cast<size_t>(window_)) {
        return;
    }
    const Phases now = Measure(recent, hz_);
    mostExplained_ = std::max(mostExplained_, now.explained);
    if (!haveLast_) {
        last_ = now;
        haveLast_ = true;
        plain_ = now.plain;
        differenced_ = now.differenced;
        return;
    }
    plain_ += kNoiseSmoothing * (now.plain - plain_);
    differenced_ += kNoiseSmoothing * (now.differenced - differenced_);
    double tiltMean = 1.0;
    const double gamma = Tilt(differenced_ / plain_, tiltMean);
    advance_ = std::max(advance, 1);
    double strongest = 0.0;
    for (int k = 0; k < harmonics_; ++k) {
        strongest = std::max(strongest, std::min(now.power[k], last_.power[k]));
    }
    // From the strongest harmonic down, each unwrapped against the mean of those before it: a weak
    // harmonic's phase can slip a turn in the noise, and unwrapped first it would lead the rest astray.
    int order[kMaxHarmonics] = {};
    int count = 0;
    for (int k = 0; k < harmonics_ && (k + 1) * hz_ < topHz_; ++k) {
        if (std::min(now.power[k], last_.power[k]) > kWeakHarmonic * strongest) {
            order[count++] = k;
        }
    }
    const auto weightOf = [&](int k) {
        return (k + 1.0) * (k + 1.0) * std::min(now.power[k], last_.power[k]);
    };
    for (int i = 1; i < count; ++i) {  // insertion sort: at most eight
        for (int j = i; j > 0 && weightOf(order[j]) > weightOf(order[j - 1]); --j) {
            std::swap(order[j], order[j - 1]);
        }
    }
    double run = hz_;
    double weights = 0.0;
    double sum = 0.0;
    double information = 0.0;  // the sum of 1 / variance of each harmonic's estimate over kSteps steps
    const double span = kTwoPi * advance_ / rate_;
    for (int i = 0; i < count; ++i) {
        const int k = order[i];
        const double power = std::min(now.power[k], last_.power[k]);
        const double kk = k + 1;
        const double predicted = kk * run * span;
        const double slip = std::remainder(now.phase[k] - last_.phase[k] - predicted, kTwoPi);
        const double hz = run + slip / (kk * span);
        const double weight = weightOf(k);
        sum += weight * hz;
        weights += weight;
        run = sum / weights;
        // Phase variance noise * sum(w^2) / (2 |sum|^2) at each end of the kSteps steps.
        const double noise = plain_ * std::pow(DifferenceGain(kk * hz_, rate_), -gamma) / tiltMean;
        const double phaseVariance = noise * hannSquares_ / (2.0 * power);
        information += (kk * span * kSteps) * (kk * span * kSteps) / (2.0 * phaseVariance);
    }
    last_ = now;
    if (weights <= 0.0 || !(run > 0.0)) {
        active_ = false;
        return;
    }
    steps_[stepPos_] = run;
    stepPos_ = (stepPos_ + 1) % kSteps;
    stepCount_ = std::min(stepCount_ + 1, kSteps);
    double mean = 0.0;
    for (int i = 0; i < stepCount_; ++i) {
        mean += steps_[i];
    }
    mean /= stepCount_;
    if (stepCount_ == kSteps) {
        if (changes_ > 0) {
            const double bend = (mean - hz_) - lastChange_;
            curvature_ =
                changes_ == 1 ? bend * bend : curvature_ + kChangeSmoothing * (bend * bend - curvature_);
        }
        lastChange_ = mean - hz_;
        ++changes_;
    }
    hz_ = mean;
    const double model = information > 0.0 ? 1.0 / std::sqrt(information) : 0.0;
    sigmaHz_ = changes_ >= 3 ? std::max(model, std::sqrt(curvature_) / kChangeOverError) : model;
}

std::optional<InstantEstimate> InstantFrequency::Current() const {
    if (!active_ || stepCount_ < kSteps) {
        return std::nullopt;
    }
    InstantEstimate e;
    e.hz = hz_;
    e.sigmaHz = sigmaHz_;
    e.delaySamples = 0.5 * static_cast<double>(window_ - 1) + 0.5 * kSteps * advance_;
    e.explainedShare = mostExplained_ > 0.0 ? last_.explained / mostExplained_ : 0.0;
    for (int i = 1; i < kSteps; ++i) {
        const double a = steps_[(stepPos_ + i - 1) % kSteps];
        const double b = steps_[(stepPos_ + i) % kSteps];
        e.slewCents = std::max(e.slewCents, std::abs(tuning::CentsBetween(b, a)));
    }
    return e;
}

}  // namespace pitch
