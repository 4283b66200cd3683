#include "analysis/pitch/PhaseFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace pitch {
namespace {
// The window is at least this long (160 samples at 8000/s, and at least two periods): shorter ones pass
// too much noise.
constexpr double kMinWindowSeconds = 0.02;
// Harmonics this far below the strongest (power) add only noise; they sit the point out.
constexpr double kWeakHarmonic = 1e-3;
// Oscillators are set from the exact angle this often, so rounding never accumulates.
constexpr int64_t kResyncInterval = 1024;
// A harmonic this far below its own recent level (10 dB) is in a null of the window or being cancelled:
// its phase is not trusted, and the points after the dip start a new segment with its own intercept,
// since a whole turn may have been lost.
constexpr double kDip = 0.1;
constexpr double kLevelSmoothing = 0.05;  // per point: a time constant of about 0.1 s

// Two-sided 97.5 % quantile of Student's t with nu degrees of freedom over that of the normal law
// (Cornish-Fisher expansion; within 0.5 % from nu = 3).
double StudentOverNormal(double nu) {
    constexpr double z = 1.959964;
    const double z3 = z * z * z;
    const double z5 = z3 * z * z;
    const double t = z + (z3 + z) / (4.0 * nu) + (5.0 * z5 + 16.0 * z3 + 3.0 * z) / (96.0 * nu * nu);
    return t / z;
}
}  // namespace

void PhaseFit::Sums::Add(int k, double weight, double t, double phase) {
    w[k] += weight;
    wt[k] += weight * t;
    wtt[k] += weight * t * t;
    wp[k] += weight * phase;
    wtp[k] += weight * t * phase;
    wpp[k] += weight * phase * phase;
    ++points[k];
    ++open[k];
}

void PhaseFit::Sums::CloseSegment(int k) {
    if (open[k] > 0 && w[k] > 0.0) {
        closedXx[k] += wtt[k] - wt[k] * wt[k] / w[k];
        closedXy[k] += wtp[k] - wt[k] * wp[k] / w[k];
        closedYy[k] += wpp[k] - wp[k] * wp[k] / w[k];
        ++segments[k];
    }
    w[k] = wt[k] = wtt[k] = wp[k] = wtp[k] = wpp[k] = 0.0;
    open[k] = 0;
}

void PhaseFit::Start(double rate, double referenceHz, double maxSpan, double topHz) {
    *this = PhaseFit{};
    active_ = true;
    rate_ = rate;
    referenceHz_ = referenceHz;
    maxSpan_ = maxSpan;
    harmonics_ = std::clamp(static_cast<int>(topHz / referenceHz), 1, kMaxHarmonics);
    const double period = rate / referenceHz;
    const double periods = std::max(2.0, std::ceil(std::round(kMinWindowSeconds * rate) / period));
    const auto longest = static_cast<int>(std::lround(kMaxWindowSeconds * rate));
    window_ = std::clamp(static_cast<int>(std::lround(periods * period)), 2, longest);
    for (int k = 0; k < harmonics_; ++k) {
        step_[k] = std::polar(1.0, -2.0 * std::numbers::pi * (k + 1) * referenceHz / rate);
        osc_[k] = 1.0;
    }
    ring_.assign(static_cast<size_t>(window_) * static_cast<size_t>(harmonics_), {});
}

void PhaseFit::Push(double x) {
    auto* slot = &ring_[static_cast<size_t>(ringPos_) * static_cast<size_t>(harmonics_)];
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
        const bool dip = seen_[k] && power < kDip * level_[k];
        level_[k] = seen_[k] ? level_[k] + kLevelSmoothing * (power - level_[k]) : power;
        if (power < kWeakHarmonic * strongest || dip) {
            gap_[k] = true;
            continue;
        }
        double phase = std::arg(sum_[k]);
        if (seen_[k] && !gap_[k]) {
            // Unwrap towards where the current slope says the phase should be.
            const double predicted = lastPhase_[k] + (k + 1) * slope_ * static_cast<double>(t_ - lastT_[k]);
            phase = predicted + std::remainder(phase - predicted, 2.0 * std::numbers::pi);
        } else if (seen_[k]) {
            primary_.CloseSegment(k);
            secondary_.CloseSegment(k);
            recentCount_[k] = 0;
        }
        seen_[k] = true;
        gap_[k] = false;
        lastPhase_[k] = phase;
        lastT_[k] = t_;
        AddPoint(k, power / (static_cast<double>(window_) * window_), t, phase);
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

void PhaseFit::AddPoint(int k, double weight, double t, double phase) {
    primary_.Add(k, weight, t - primary_.startT, phase);
    if (secondaryActive_) {
        secondary_.Add(k, weight, t - secondary_.startT, phase);
    }
    // The point's residual from the line as fitted so far, weighted to a common scale.
    const Sums& p = primary_;
    if (p.open[k] < 3) {
        return;
    }
    const double kk = k + 1;
    const double tp = t - p.startT;
    const double intercept = (p.wp[k] - slope_ * kk * p.wt[k]) / p.w[k];
    const double u = std::sqrt(weight) * (phase - intercept - slope_ * kk * tp);
    AddResidual(primary_, k, u);
    if (secondaryActive_) {
        AddResidual(secondary_, k, u);
    }
    recentPos_[k] = (recentPos_[k] + 1) % kMaxLag;
    recent_[k][recentPos_[k]] = u;
    recentCount_[k] = std::min(recentCount_[k] + 1, kMaxLag);
}

void PhaseFit::AddResidual(Sums& sums, int k, double u) const {
    sums.lagged[0] += u * u;
    ++sums.laggedCount[0];
    for (int lag = 1; lag <= recentCount_[k]; ++lag) {
        sums.lagged[lag] += u * recent_[k][(recentPos_[k] - lag + 1 + kMaxLag) % kMaxLag];
        ++sums.laggedCount[lag];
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
    int segments = 0;
    for (int k = 0; k < harmonics_; ++k) {
        cxx[k] = sums.closedXx[k];
        cxy[k] = sums.closedXy[k];
        cyy[k] = sums.closedYy[k];
        if (sums.open[k] > 0 && sums.w[k] > 0.0) {
            cxx[k] += sums.wtt[k] - sums.wt[k] * sums.wt[k] / sums.w[k];
            cxy[k] += sums.wtp[k] - sums.wt[k] * sums.wp[k] / sums.w[k];
            cyy[k] += sums.wpp[k] - sums.wp[k] * sums.wp[k] / sums.w[k];
        }
        const int runs = sums.segments[k] + (sums.open[k] > 0 ? 1 : 0);
        if (sums.points[k] < 2 || cxx[k] <= 0.0) {
            continue;
        }
        num += (k + 1) * cxy[k];
        den += (k + 1) * (k + 1) * cxx[k];
        s.points += sums.points[k];
        segments += runs;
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
    const int dof = s.points - segments - 1;
    if (dof < 1) {
        s.variance = std::numeric_limits<double>::infinity();
        return s;
    }
    s.variance = std::max(0.0, rss) / dof / den * CorrelationFactor(sums, dof);
    return s;
}

double PhaseFit::CorrelationFactor(const Sums& sums, int dof) const {
    // Points whose windows overlap share noise: with white noise their correlation falls linearly to
    // zero over window / step points, which multiplies the variance of the slope by window / step. The
    // residuals' own autocorrelation (pooled over the harmonics, each point weighted to a common scale)
    // also catches what the noise model misses: coloured noise, beats, a vibrato, a drift. The larger
    // of the two is used.
    const double overlap = std::max(1.0, static_cast<double>(window_) / std::max(1.0, stepSamples_));
    double measured = 1.0;
    const double g0 = sums.laggedCount[0] > 0 ? sums.lagged[0] / sums.laggedCount[0] : 0.0;
    if (g0 > 0.0) {
        const int maxLag = std::min(kMaxLag, static_cast<int>(std::ceil(2.0 * overlap)) + 8);
        for (int lag = 1; lag <= maxLag && sums.laggedCount[lag] > 0; ++lag) {
            measured += 2.0 * sums.lagged[lag] / sums.laggedCount[lag] / g0;
        }
    }
    const double factor = std::max(overlap, measured);
    // The residual variance comes from about dof / factor independent points: widen the interval as
    // Student's t does for so few.
    const double nu = std::max(1.0, static_cast<double>(dof) / factor);
    const double t = StudentOverNormal(std::max(nu, 2.0));
    return factor * t * t;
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
