#include "analysis/strum/PowerSpectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace strum {
namespace {

// The kernel is evaluated over +-3 unpadded bins: beyond, the Hann sidelobes are below -49 dB.
constexpr double kSpanBins = 3.0;
// The fit itself correlates over the main lobe (+-2 bins), where the partial's power is.
constexpr double kFitSpanBins = 2.0;
// The trial frequencies of a range are at most half an unpadded bin apart, so the scan cannot step
// over a main lobe (four bins wide); then three parabolic steps refine the best.
constexpr double kScanStep = 0.5;
constexpr int kMaxScan = 64;

struct Correlation {
    std::complex<double> dot;
    double norm = 0.0;
    double Score() const { return norm > 0.0 ? std::norm(dot) / norm : 0.0; }
};

struct BinRange {
    int lo = 0;
    int hi = -1;
    double centre = 0.0;  // in padded bins
    double toUnpadded = 1.0;
};

BinRange RangeAround(const WindowSpectrum& g, size_t count, double hz, double spanBins = kSpanBins) {
    BinRange r;
    r.centre = hz / g.HzPerBin();
    r.toUnpadded = static_cast<double>(g.n) / g.size;
    const double span = spanBins / r.toUnpadded;
    r.lo = std::max(0, static_cast<int>(std::ceil(r.centre - span)));
    r.hi = std::min(static_cast<int>(count) - 1, static_cast<int>(std::floor(r.centre + span)));
    return r;
}

// The kernel at bins lo..hi: sin(pi nu) steps by a fixed rotation from bin to bin.
template <typename Visit>
void ForKernel(const WindowSpectrum& g, const BinRange& r, Visit&& visit) {
    const double nu0 = (r.lo - r.centre) * r.toUnpadded;
    std::complex<double> phasor = std::polar(1.0, std::numbers::pi * nu0);
    const std::complex<double> step = g.KernelStep();
    for (int m = r.lo; m <= r.hi; ++m) {
        const double nu = (m - r.centre) * r.toUnpadded;
        const double a = std::abs(nu);
        const double d = 1.0 - a * a;
        double k = 0.5;
        if (a >= 1e-6)
            k = std::abs(d) < 1e-6 ? 0.25 : phasor.imag() / (std::numbers::pi * nu) / (2.0 * d);
        visit(m, k);
        phasor *= step;
    }
}

Correlation Correlate(const WindowSpectrum& g, std::span<const std::complex<double>> residual, double hz) {
    const BinRange r = RangeAround(g, residual.size(), hz, kFitSpanBins);
    Correlation c;
    ForKernel(g, r, [&](int m, double k) {
        c.dot += k * residual[static_cast<size_t>(m)];
        c.norm += k * k;
    });
    return c;
}

}  // namespace

double HannKernel(double nu) {
    const double a = std::abs(nu);
    if (a < 1e-9)
        return 0.5;
    const double d = 1.0 - a * a;
    if (std::abs(d) < 1e-9)
        return 0.25;
    const double x = std::numbers::pi * a;
    return std::sin(x) / x / (2.0 * d);
}

double HannKernelSlope(double nu) {
    // K = sin(pi nu) / (2 pi nu (1 - nu^2)); near its removable points, the difference quotient.
    const double a = std::abs(nu);
    const double d = 1.0 - a * a;
    if (a < 1e-3 || std::abs(d) < 1e-3) {
        constexpr double h = 1e-4;
        return (HannKernel(nu + h) - HannKernel(nu - h)) / (2.0 * h);
    }
    const double x = std::numbers::pi * nu;
    const double denom = 2.0 * x * (1.0 - nu * nu);
    const double ddenom = 2.0 * std::numbers::pi * (1.0 - 3.0 * nu * nu);
    return (std::numbers::pi * std::cos(x) * denom - std::sin(x) * ddenom) / (denom * denom);
}

PartialFit FitPartial(const WindowSpectrum& g, std::span<const std::complex<double>> residual, double lowHz,
                      double highHz) {
    PartialFit fit;
    if (!(highHz > lowHz) || g.n <= 0)
        return fit;
    const double width = highHz - lowHz;
    const int count =
        std::clamp(static_cast<int>(std::ceil(width / (kScanStep * g.Resolution()))), 2, kMaxScan);
    const double step = width / count;
    int best = 0;
    double bestScore = -1.0;
    for (int i = 0; i <= count; ++i) {
        const double s = Correlate(g, residual, lowHz + i * step).Score();
        if (s > bestScore) {
            bestScore = s;
            best = i;
        }
    }
    fit.found = best > 0 && best < count;
    double hz = lowHz + best * step;
    for (double h = step / 2; h > step / 40; h /= 3) {
        const double sm = Correlate(g, residual, hz - h).Score();
        const double s0 = Correlate(g, residual, hz).Score();
        const double sp = Correlate(g, residual, hz + h).Score();
        const double curve = sm - 2.0 * s0 + sp;
        if (curve < 0.0)
            hz += std::clamp(h * (sm - sp) / (2.0 * curve), -h, h);
        hz = std::clamp(hz, lowHz, highHz);
    }
    const Correlation c = Correlate(g, residual, hz);
    fit.hz = hz;
    fit.amplitude = c.norm > 0.0 ? c.dot / c.norm : std::complex<double>{};
    fit.power = std::norm(fit.amplitude) / 4.0;
    const BinRange r = RangeAround(g, residual.size(), hz);
    std::complex<double> dot;
    double norm = 0.0;
    for (int m = r.lo; m <= r.hi; ++m) {
        const double d = HannKernelSlope((m - r.centre) * r.toUnpadded);
        dot += d * residual[static_cast<size_t>(m)];
        norm += d * d;
    }
    fit.slope = norm > 0.0 ? dot / norm : std::complex<double>{};
    return fit;
}

void AddPartial(const WindowSpectrum& g, std::span<std::complex<double>> bins, const PartialFit& p,
                double scale) {
    const BinRange r = RangeAround(g, bins.size(), p.hz);
    for (int m = r.lo; m <= r.hi; ++m) {
        const double nu = (m - r.centre) * r.toUnpadded;
        bins[static_cast<size_t>(m)] +=
            scale * (HannKernel(nu) * p.amplitude + HannKernelSlope(nu) * p.slope);
    }
}

void NoiseFloor::Measure(const WindowSpectrum& g, std::span<const std::complex<double>> bins,
                         std::span<const std::complex<double>> original) {
    // The 30 % quantile of exponentially distributed powers is -ln(0.7) = 0.357 of their mean; a low
    // quantile keeps the partials (a minority of each band's bins) out of the estimate.
    constexpr double kQuantile = 0.3;
    const double toMean = 1.0 / -std::log(1.0 - kQuantile);
    // Rounding to 16 bits: noise of variance 1/12 per sample, times the Hann window's sum of squares.
    const double quantisation = g.n * 3.0 / 8.0 / 12.0;
    // The window's leakage: the Hann sidelobes and what a subtraction leaves are 50 dB below the loudest
    // partial at most (measured on clean synthetic strums), so nothing weaker is told from them.
    double loudest = 0.0;
    for (const auto& b : original) loudest = std::max(loudest, std::norm(b));
    const double minimum = std::max(quantisation, loudest * 1e-5);
    edges_.clear();
    level_.clear();
    const double top = g.HzPerBin() * static_cast<double>(bins.size());
    for (double lo = 0.0; lo < top;) {
        const double hi = lo + std::max(40.0, 0.26 * lo);
        scratch_.clear();
        const auto first = static_cast<size_t>(lo / g.HzPerBin());
        const auto last = std::min(bins.size(), static_cast<size_t>(hi / g.HzPerBin()));
        for (size_t m = first; m < last; m += 2) scratch_.push_back(std::norm(bins[m]));
        double level = minimum;
        if (!scratch_.empty()) {
            auto at = scratch_.begin() + static_cast<std::ptrdiff_t>(kQuantile * (scratch_.size() - 1));
            std::nth_element(scratch_.begin(), at, scratch_.end());
            level = std::max(minimum, *at * toMean);
        }
        edges_.push_back(hi);
        level_.push_back(level);
        lo = hi;
    }
}

double NoiseFloor::At(double hz) const {
    if (level_.empty())
        return 1.0;
    const auto it = std::upper_bound(edges_.begin(), edges_.end(), hz);
    const auto i = std::min(static_cast<size_t>(it - edges_.begin()), level_.size() - 1);
    return level_[i];
}

}  // namespace strum
