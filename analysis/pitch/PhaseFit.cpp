#include "analysis/pitch/PhaseFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace pitch {
namespace {
constexpr double kTopHz = 3800.0;
// The window is at least this many samples (and at least two periods): shorter ones pass too much noise.
constexpr double kMinWindow = 160.0;
// Harmonics this far below the strongest (power) add only noise; they sit the point out.
constexpr double kWeakHarmonic = 1e-3;
// Oscillators are set from the exact angle this often, so rounding never accumulates.
constexpr int64_t kResyncInterval = 1024;
}  // namespace

void PhaseFit::Sums::Add(int k, double weight, double t, double phase) {
    w[k] += weight;
    wt[k] += weight * t;
    wtt[k] += weight * t * t;
    wp[k] += weight * phase;
    wtp[k] += weight * t * phase;
    wpp[k] += weight * phase * phase;
    ++points[k];
}

void PhaseFit::Start(double rate, double referenceHz, double maxSpan) {
    *this = PhaseFit{};
    active_ = true;
    rate_ = rate;
    referenceHz_ = referenceHz;
    maxSpan_ = maxSpan;
    harmonics_ = std::clamp(static_cast<int>(kTopHz / referenceHz), 1, kMaxHarmonics);
    const double period = rate / referenceHz;
    const double periods = std::max(2.0, std::ceil(kMinWindow / period));
    window_ = std::clamp(static_cast<int>(std::lround(periods * period)), 2, kMaxWindow);
    for (int k = 0; k < harmonics_; ++k) {
        step_[k] = std::polar(1.0, -2.0 * std::numbers::pi * (k + 1) * referenceHz / rate);
        osc_[k] = 1.0;
    }
    ring_.assign(static_cast<size_t>(window_ * harmonics_), {});
}

void PhaseFit::Push(double x) {
    auto* slot = &ring_[static_cast<size_t>(ringPos_ * harmonics_)];
    for (int k = 0; k < harmonics_; ++k) {
        const std::complex<double> z = x * osc_[k];
        sum_[k] += z - slot[k];
        slot[k] = z;
        osc_[k] *= step_[k];
    }
    ringPos_ = ringPos_ + 1 == window_ ? 0 : ringPos_ + 1;
    ++t_;
    if (t_ % kResyncInterval == 0) {
        const double cycles = std::fmod(referenceHz_ * static_cast<double>(t_) / rate_, 1.0);
        for (int k = 0; k < harmonics_; ++k) {
            osc_[k] = std::polar(1.0, -2.0 * std::numbers::pi * std::fmod((k + 1) * cycles, 1.0));
        }
    }
}

void PhaseFit::Sample() {
    if (!active_ || t_ < window_) {
        return;
    }
    if (!secondaryActive_ && static_cast<double>(t_) - primary_.startT >= 0.5 * maxSpan_) {
        secondary_ = Sums{};
        secondary_.startT = static_cast<double>(t_);
        secondaryActive_ = true;
    } else if (secondaryActive_ && static_cast<double>(t_) - primary_.startT >= maxSpan_) {
        primary_ = secondary_;
        secondary_ = Sums{};
        secondary_.startT = static_cast<double>(t_);
    }
    double strongest = 0.0;
    for (int k = 0; k < harmonics_; ++k) {
        strongest = std::max(strongest, std::norm(sum_[k]));
    }
    if (strongest <= 0.0) {
        return;
    }
    const double t = static_cast<double>(t_);
    for (int k = 0; k < harmonics_; ++k) {
        const double power = std::norm(sum_[k]);
        if (power < kWeakHarmonic * strongest) {
            continue;
        }
        double phase = std::arg(sum_[k]);
        if (seen_[k]) {
            // Unwrap towards where the current slope says the phase should be.
            const double predicted = lastPhase_[k] + (k + 1) * slope_ * static_cast<double>(t_ - lastT_[k]);
            phase = predicted + std::remainder(phase - predicted, 2.0 * std::numbers::pi);
        }
        seen_[k] = true;
        lastPhase_[k] = phase;
        lastT_[k] = t_;
        const double weight = power / strongest * (strongest / (static_cast<double>(window_) * window_));
        primary_.Add(k, weight, t - primary_.startT, phase);
        if (secondaryActive_) {
            secondary_.Add(k, weight, t - secondary_.startT, phase);
        }
    }
    if (lastSampleT_ > 0) {
        stepSamples_ = static_cast<double>(t_ - lastSampleT_);
    }
    lastSampleT_ = t_;
    const Solution s = Solve(primary_);
    if (s.points >= 2) {
        slope_ = s.slope;
    }
}

PhaseFit::Solution PhaseFit::Solve(const Sums& sums) const {
    Solution s;
    double num = 0.0;
    double den = 0.0;
    double rss = 0.0;
    double cxx[kMaxHarmonics] = {};
    double cxy[kMaxHarmonics] = {};
    double cyy[kMaxHarmonics] = {};
    for (int k = 0; k < harmonics_; ++k) {
        if (sums.points[k] < 2 || sums.w[k] <= 0.0) {
            continue;
        }
        cxx[k] = sums.wtt[k] - sums.wt[k] * sums.wt[k] / sums.w[k];
        cxy[k] = sums.wtp[k] - sums.wt[k] * sums.wp[k] / sums.w[k];
        cyy[k] = sums.wpp[k] - sums.wp[k] * sums.wp[k] / sums.w[k];
        num += (k + 1) * cxy[k];
        den += (k + 1) * (k + 1) * cxx[k];
        s.points += sums.points[k];
        ++s.harmonics;
    }
    if (den <= 0.0) {
        s.points = 0;
        return s;
    }
    s.slope = num / den;
    for (int k = 0; k < harmonics_; ++k) {
        const double kk = k + 1;
        rss += cyy[k] - 2.0 * s.slope * kk * cxy[k] + s.slope * s.slope * kk * kk * cxx[k];
    }
    const int dof = s.points - s.harmonics - 1;
    if (dof < 1) {
        s.variance = std::numeric_limits<double>::infinity();
        return s;
    }
    // Windows longer than a step overlap, so neighbouring points share noise: about window / step
    // points carry one point's worth of information.
    const double overlap = std::max(1.0, static_cast<double>(window_) / std::max(1.0, stepSamples_));
    const double independent = std::max(1.0, static_cast<double>(dof) / overlap);
    // Few independent points give a poor estimate of the residual variance; widen it accordingly.
    // The overlap count is a rough equivalent (the windows' noise is not independent in blocks); the
    // extra 1.7 keeps two sigma around 95 % coverage on steady noisy tones from 40 to 2000 Hz.
    const double smallSample = 1.7 * (1.0 + 3.0 / independent);
    s.variance = std::max(0.0, rss) / dof / den * overlap * smallSample;
    return s;
}

std::optional<FitEstimate> PhaseFit::Current() const {
    if (!active_) {
        return std::nullopt;
    }
    const Solution s = Solve(primary_);
    if (s.points < 3 || !std::isfinite(s.variance)) {
        return std::nullopt;
    }
    const double toHz = rate_ / (2.0 * std::numbers::pi);
    FitEstimate e;
    e.hz = referenceHz_ + s.slope * toHz;
    e.sigmaHz = std::sqrt(s.variance) * toHz;
    e.points = s.points;
    e.spanSamples = static_cast<double>(t_) - primary_.startT;
    return e;
}

}  // namespace pitch
