#include "analysis/pitch/Decimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pitch {
namespace {
// Stop-band attenuation: an input at full scale beyond the band folds down 80 dB under it, beneath
// what the spectrum check counts as a partial of a note at any level that reads.
constexpr double kStopDb = 80.0;

// The modified Bessel function of order 0 (its series converges fast for the Kaiser window's arguments).
double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 60 && term > 1e-17 * sum; ++k) {
        term *= (0.5 * x / k) * (0.5 * x / k);
        sum += term;
    }
    return sum;
}
}  // namespace

Decimator::Decimator(double inputRate, int factor, double passHz) : factor_(std::max(factor, 1)) {
    if (factor_ == 1) {
        return;
    }
    // The stop band starts at the new Nyquist frequency: nothing folds back at all, not even above the
    // kept band (a tone there would read as a subharmonic of its alias).
    const double outRate = inputRate / factor_;
    const double stopHz = 0.5 * outRate;
    const double width = (stopHz - passHz) / inputRate;  // transition, cycles per sample
    const double beta = 0.1102 * (kStopDb - 8.7);
    auto length = static_cast<size_t>(std::ceil((kStopDb - 7.95) / (14.36 * width))) + 1;
    length |= 1;  // odd: a whole-sample delay
    const double cutoff = 0.5 * (passHz + stopHz) / inputRate;
    const double middle = 0.5 * static_cast<double>(length - 1);
    taps_.resize(length);
    double sum = 0.0;
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) - middle;
        const double r = t / middle;
        const double sinc =
            t == 0.0 ? 2.0 * cutoff : std::sin(2.0 * std::numbers::pi * cutoff * t) / (std::numbers::pi * t);
        taps_[i] = sinc * BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(beta);
        sum += taps_[i];
    }
    for (double& t : taps_) {
        t /= sum;  // unit gain at DC
    }
    ring_.assign(2 * length, 0.0);
}

bool Decimator::Push(double x, double& out) {
    if (factor_ == 1) {
        out = x;
        return true;
    }
    const size_t n = taps_.size();
    ring_[pos_] = x;
    ring_[pos_ + n] = x;
    pos_ = pos_ + 1 == n ? 0 : pos_ + 1;
    if (++phase_ < factor_) {
        return false;
    }
    phase_ = 0;
    // ring_[pos_ .. pos_ + n) holds the last n inputs, oldest first. Four partial sums let the compiler
    // use vector registers without reordering any one sum. (Folding the symmetric taps halves the
    // multiplies but reads one side backwards, which does not vectorise: 2.7 times slower, measured.)
    const double* in = &ring_[pos_];
    double acc[4] = {};
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        for (size_t j = 0; j < 4; ++j) {
            acc[j] += taps_[i + j] * in[i + j];
        }
    }
    for (; i < n; ++i) {
        acc[0] += taps_[i] * in[i];
    }
    out = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    return true;
}

}  // namespace pitch
