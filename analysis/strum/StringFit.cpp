/*
 * Turns each measured partial into a point on a straight line in k^2 and solves it by weighted
 * least squares. FitSeries first fits f0 with B held at the prior, uses that result to scale the
 * prior's weight, then solves for both unknowns, and holds B at a bound when the solution is
 * unusable. A valid fit carries a covariance, which PartialSigmaHz turns into a frequency error.
 */
#include "analysis/strum/StringFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace strum {
namespace {

struct Row {
    double y = 0.0;  // (f_k / k)^2
    double k2 = 1.0;
    double w = 0.0;  // 1 / variance of y
};

// With B fixed: f0^2 alone, then f1^2 = f0^2 (1 + B).
SeriesFit FitFixedB(std::span<const Row> rows, double b, double sigmaB) {
    double num = 0.0, den = 0.0;
    for (const Row& r : rows) {
        const double x = 1.0 + b * r.k2;
        num += r.w * r.y * x;
        den += r.w * x * x;
    }
    SeriesFit fit;
    if (den <= 0.0 || num <= 0.0)
        return fit;
    const double c0 = num / den;
    fit.valid = true;
    fit.f0 = std::sqrt(c0);
    fit.b = b;
    fit.f1 = std::sqrt(c0 * (1.0 + b));
    // f1 is the root of c0 (1 + B), so its error is that of the square over 2 f1; sigmaB enters
    // v11 alone.
    fit.sigmaF1 = std::sqrt((1.0 + b) * (1.0 + b) / den) / (2.0 * fit.f1);
    fit.v00 = 1.0 / den;
    fit.v01 = b / den;
    fit.v11 = b * b / den + std::pow(c0 * sigmaB, 2);
    return fit;
}

double ChiSquarePerDof(std::span<const Row> rows, const SeriesFit& fit) {
    // A single row leaves no residual to judge, so 1 keeps the errors unscaled.
    if (rows.size() < 2)
        return 1.0;
    double chi2 = 0.0;
    const double c0 = fit.f0 * fit.f0;
    for (const Row& r : rows) {
        const double d = r.y - c0 * (1.0 + fit.b * r.k2);
        chi2 += r.w * d * d;
    }
    return chi2 / static_cast<double>(rows.size() - 1);
}

}  // namespace

double PartialHz(double f0, double b, int k) {
    return k * f0 * std::sqrt(1.0 + b * k * k);
}

double PartialSigmaHz(const SeriesFit& fit, int k) {
    const double k2 = static_cast<double>(k) * k;
    const double y = fit.f0 * fit.f0 * (1.0 + fit.b * k2);
    // Variance of c0 + k^2 c1, including their covariance.
    const double var = fit.v00 + 2.0 * k2 * fit.v01 + k2 * k2 * fit.v11;
    return y > 0.0 ? k * std::sqrt(std::max(var, 0.0)) / (2.0 * std::sqrt(y)) : 0.0;
}

SeriesFit SeriesGuess(double f1, double b, double sigmaCents, double sigmaB) {
    SeriesFit fit;
    fit.valid = true;
    fit.b = b;
    fit.f0 = f1 / std::sqrt(1.0 + b);
    fit.f1 = f1;
    const double c0 = fit.f0 * fit.f0;
    // 1731.234 is 1200 / ln 2: 10 cents at 110 Hz gives 0.64 Hz.
    fit.sigmaF1 = f1 * sigmaCents / 1731.234;
    fit.v00 = std::pow(2.0 * c0 * sigmaCents / 1731.234, 2);
    fit.v11 = std::pow(c0 * sigmaB, 2);
    return fit;
}

SeriesFit FitSeries(std::span<const PartialObservation> partials, const SeriesPrior& prior) {
    std::vector<Row> rows;
    rows.reserve(partials.size());
    for (const PartialObservation& p : partials) {
        // The negated comparisons also drop NaN.
        if (!(p.hz > 0.0) || !(p.varianceHz2 > 0.0) || p.k < 1)
            continue;
        const double k = p.k;
        // For k = 2 at 220 Hz, y is 12100 and dy is 110, so a variance of 1 Hz^2 gives weight 1 /
        // 12100.
        const double dy = 2.0 * p.hz / (k * k);  // d y / d f_k
        rows.push_back({p.hz * p.hz / (k * k), k * k, 1.0 / (dy * dy * p.varianceHz2)});
    }
    if (rows.empty())
        return {};
    const SeriesFit guess = FitFixedB(rows, prior.b, prior.sigmaB);
    if (!guess.valid)
        return guess;
    // Normal equations of rows [1, k^2] and the prior's row [-B, 1] (c1 - B c0 = 0).
    const double c0Guess = guess.f0 * guess.f0;
    // Needs a nonzero sigmaB. One partial alone gives a zero determinant; this row makes the
    // system solvable.
    const double wp = 1.0 / std::pow(prior.sigmaB * c0Guess, 2);
    double s00 = wp * prior.b * prior.b, s01 = -wp * prior.b, s11 = wp, t0 = 0.0, t1 = 0.0;
    for (const Row& r : rows) {
        s00 += r.w;
        s01 += r.w * r.k2;
        s11 += r.w * r.k2 * r.k2;
        t0 += r.w * r.y;
        t1 += r.w * r.y * r.k2;
    }
    const double det = s00 * s11 - s01 * s01;
    SeriesFit fit;
    double b = -1.0;
    if (det > 0.0) {
        const double c0 = (s11 * t0 - s01 * t1) / det;
        const double c1 = (s00 * t1 - s01 * t0) / det;
        b = c0 > 0.0 ? c1 / c0 : -1.0;
        if (c0 > 0.0 && b >= 0.0 && b <= prior.maxB && c0 + c1 > 0.0) {
            fit.valid = true;
            fit.f0 = std::sqrt(c0);
            fit.b = b;
            fit.f1 = std::sqrt(c0 + c1);
            const double var = (s11 - 2.0 * s01 + s00) / det;  // of c0 + c1
            fit.sigmaF1 = std::sqrt(std::max(var, 0.0)) / (2.0 * fit.f1);
            fit.v00 = s11 / det;
            fit.v01 = -s01 / det;
            fit.v11 = s00 / det;
        }
    }
    // A solved B of 7e-4 with maxB 5e-4 is refitted at 5e-4; a negative B or a failed solve is
    // refitted at 0.
    if (!fit.valid)
        fit = FitFixedB(rows, b > prior.maxB ? prior.maxB : 0.0, prior.sigmaB / 2);
    if (fit.valid) {
        // Excess scatter widens the errors, but small scatter never narrows them: a ratio of 4
        // doubles sigmaF1.
        const double inflate = std::max(1.0, ChiSquarePerDof(rows, fit));
        fit.sigmaF1 *= std::sqrt(inflate);
        fit.v00 *= inflate;
        fit.v01 *= inflate;
        fit.v11 *= inflate;
    }
    return fit;
}

}  // namespace strum
