#include "analysis/pitch/InstantFrequency.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace pitch {
namespace {
// The window spans at least this long (160 samples at 8000/s) and two periods: two periods put the
// neighbouring harmonics in the first nulls of the Hann window; shorter ones pass too much noise.
constexpr double kMinWindowSeconds = 0.02;
constexpr double kPeriods = 2.0;
// Harmonics this far (power) under the strongest add only noise and are left out (as in the long fit).
constexpr double kWeakHarmonic = 1e-3;
// What the harmonics leave unexplained is never taken as less than this share of the window's energy.
constexpr double kLeastNoise = 1e-9;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}  // namespace

InstantFrequency::InstantFrequency(double rate, double topHz, int maxWindow)
    : rate_(rate), topHz_(topHz), maxWindow_(std::max(maxWindow, 2)) {
    hann_.reserve(static_cast<size_t>(maxWindow_));
}

void InstantFrequency::Start(double hz) {
    active_ = hz > 0.0;
    hz_ = hz;
    haveLast_ = false;
    stepCount_ = 0;
    stepPos_ = 0;
    sigmaHz_ = 0.0;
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

InstantFrequency::Phases InstantFrequency::Measure(std::span<const double> window) const {
    Phases p;
    const auto n = static_cast<size_t>(window_);
    const double* x = window.data() + (window.size() - n);
    double mean = 0.0;
    for (size_t i = 0; i < n; ++i) {
        mean += hann_[i] * x[i];
    }
    mean /= hannSum_;
    double energy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double v = hann_[i] * (x[i] - mean);
        energy += v * v;
    }
    // Each harmonic's phase at the window's centre: symmetric about it, the window adds no phase.
    const double middle = 0.5 * static_cast<double>(n - 1);
    double explained = 0.0;
    for (int k = 0; k < harmonics_ && (k + 1) * hz_ < topHz_; ++k) {
        const double omega = kTwoPi * (k + 1) * hz_ / rate_;
        std::complex<double> osc = std::polar(1.0, omega * middle);
        const std::complex<double> step = std::polar(1.0, -omega);
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < n; ++i) {
            sum += (hann_[i] * (x[i] - mean)) * osc;
            osc *= step;
        }
        p.phase[k] = std::arg(sum);
        p.power[k] = std::norm(sum);
        // A partial of amplitude a gives |sum| = a / 2 * sum(w) and windowed energy a^2 / 2 * sum(w^2).
        explained += 2.0 * p.power[k] * hannSquares_ / (hannSum_ * hannSum_);
    }
    p.noise = std::max(energy - explained, kLeastNoise * energy) / hannSquares_;
    return p;
}

void InstantFrequency::Update(std::span<const double> recent, int advance) {
    if (!active_ || recent.size() < static_cast<size_t>(window_)) {
        return;
    }
    const Phases now = Measure(recent);
    if (!haveLast_) {
        last_ = now;
        haveLast_ = true;
        return;
    }
    advance_ = std::max(advance, 1);
    double strongest = 0.0;
    for (int k = 0; k < harmonics_; ++k) {
        strongest = std::max(strongest, std::min(now.power[k], last_.power[k]));
    }
    // From the lowest harmonic up, each unwrapped against the mean of those below it.
    double run = hz_;
    double weights = 0.0;
    double sum = 0.0;
    double information = 0.0;  // the sum of 1 / variance of each harmonic's estimate over kSteps steps
    const double span = kTwoPi * advance_ / rate_;
    const double noise = std::max(now.noise, last_.noise);
    for (int k = 0; k < harmonics_ && (k + 1) * hz_ < topHz_; ++k) {
        const double power = std::min(now.power[k], last_.power[k]);
        if (!(power > kWeakHarmonic * strongest)) {
            continue;
        }
        const double kk = k + 1;
        const double predicted = kk * run * span;
        const double slip = std::remainder(now.phase[k] - last_.phase[k] - predicted, kTwoPi);
        const double hz = run + slip / (kk * span);
        const double weight = kk * kk * power;
        sum += weight * hz;
        weights += weight;
        run = sum / weights;
        // Phase variance noise * sum(w^2) / (2 |sum|^2) at each end of the kSteps steps.
        const double phaseVariance = noise * hannSquares_ / (2.0 * power);
        information += (kk * span * kSteps) * (kk * span * kSteps) / (2.0 * phaseVariance);
    }
    last_ = now;
    if (weights <= 0.0 || !(run > 0.0)) {
        active_ = false;
        return;
    }
    stepPos_ = (stepPos_ + 1) % kSteps;
    steps_[stepPos_] = run;
    stepCount_ = std::min(stepCount_ + 1, kSteps);
    double mean = 0.0;
    for (int i = 0; i < stepCount_; ++i) {
        mean += steps_[i];
    }
    hz_ = mean / stepCount_;
    sigmaHz_ = information > 0.0 ? 1.0 / std::sqrt(information) : 0.0;
}

std::optional<InstantEstimate> InstantFrequency::Current() const {
    if (!active_ || stepCount_ < kSteps) {
        return std::nullopt;
    }
    InstantEstimate e;
    e.hz = hz_;
    e.sigmaHz = sigmaHz_;
    e.delaySamples = 0.5 * static_cast<double>(window_ - 1) + 0.5 * kSteps * advance_;
    return e;
}

}  // namespace pitch
