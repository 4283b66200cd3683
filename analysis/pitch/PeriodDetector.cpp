#include "analysis/pitch/PeriodDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace pitch {
namespace {
// A peak counts as the period when it reaches this share of the highest peak: later (longer) lags of
// a periodic signal peak as high, so the first one that does is the period, not a multiple of it.
constexpr double kPeakShare = 0.88;
// A period below periodMinHz needs this much periodicity (a struck C1-D#1 string reads 0.9 and more).
constexpr double kLowPeriodClarity = 0.8;
// Partials of the lower candidate that are not shared with the higher one must carry at least this
// share of the shared partials' power above the noise floor (about -13 dB) to win.
constexpr double kOwnPartialShare = 0.05;
// A held note whose own partials still carry this share (-20 dB) has not given way to its harmonic.
constexpr double kFaintOwnShare = 0.01;
constexpr size_t kFloorBlock = 16;
// The bins next to DC, emptied by taking out the mean, say nothing of the noise.
constexpr size_t kFloorFirstBin = 2;
// The same for a fundamental and for partials that decide a lower octave: about 3 times the mean of
// noise bins, which a bin of noise alone passes 5 % of the time.
constexpr double kOwnFloorFactor = 10.0;
// A fundamental this far below the strongest partial (20 dB) must be backed by a run of harmonics.
constexpr double kWeakFundamental = 0.01;
// A fundamental weaker than this (-10 dB of the strongest partial) is faint: it needs its own run of
// harmonics to count.
constexpr double kFaintFundamental = 0.1;
// Partials 40 dB below the strongest do not count: the window's side lobes reach that far.
constexpr double kDynamicRange = 1e-4;
// A fundamental is a peak: this many times (10 dB) above the spectrum halfway to its second harmonic. The
// thump of a hammer or a pluck is broad, and under two notes it would lend their common root one.
constexpr double kPeakContrast = 10.0;
// Partials of a root candidate looked at, and the share of the strongest of them that counts (-25 dB).
constexpr int kRootPartials = 12;
constexpr double kRootShare = 0.003;
// A held note stands above the noise when the strongest bin near one of its first harmonics holds this
// many times the noise's mean power there. A bin of noise alone has exponentially distributed power and
// passes e^-16 (1e-7) of the time; with three bins at each of up to eight harmonics, and the noise mean
// itself estimated from a few dozen bins, noise alone held a note in 2 (white) and 6 (pink) of 100,000
// checks at notes from 41 to 2000 Hz.
constexpr double kHoldContrast = 16.0;
// Bins either side of a partial, just outside its Hann main lobe, whose median gives the local noise, and the
// median's share of the mean power for exponentially distributed bins (ln 2); the floor's quantile is
// the lower quarter (-ln 0.75 of the mean).
constexpr size_t kRingBins = 9;
constexpr double kMedianShare = 0.6931;
constexpr double kQuarterShare = 0.2877;
}  // namespace

PeriodDetector::PeriodDetector(double rate, int frameSize, double minHz, double maxHz, double topHz,
                               double periodMinHz)
    : rate_(rate),
      frameSize_(frameSize),
      minLag_(std::max(2, static_cast<int>(std::floor(rate / maxHz)))),
      maxLag_(std::min(frameSize / 2, static_cast<int>(std::ceil(rate / std::max(minHz, periodMinHz))))),
      lastLag_(std::max(maxLag_, std::min(frameSize / 2, static_cast<int>(std::ceil(rate / minHz))))),
      minHz_(minHz),
      topHz_(topHz),
      lagFft_(static_cast<size_t>(2 * frameSize)),
      spectrumFft_(static_cast<size_t>(2 * frameSize)),
      nsdf_(static_cast<size_t>(lastLag_ + 2), 0.0),
      power_(static_cast<size_t>(frameSize + 1), 0.0),
      floor_(static_cast<size_t>(frameSize + 1), 0.0),
      sorted_(static_cast<size_t>(frameSize + 1), 0.0) {
    hann_.reserve(2 * static_cast<size_t>(frameSize));
    peaks_.reserve(static_cast<size_t>(lastLag_) + 1);
    window_.reserve(static_cast<size_t>(4 * kFloorBlock));
}

PeriodEstimate PeriodDetector::Analyse(std::span<const double> frame) {
    const auto n = static_cast<size_t>(frameSize_);
    double mean = 0.0;
    for (size_t i = 0; i < n; ++i) {
        mean += frame[i];
    }
    mean /= static_cast<double>(n);
    // Autocorrelation r(lag) through the zero-padded transform; the mean (DC) is taken out first.
    auto in = lagFft_.Input();
    double energy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        in[i] = frame[i] - mean;
        energy += in[i] * in[i];
    }
    std::fill(in.begin() + static_cast<std::ptrdiff_t>(n), in.end(), 0.0);
    if (energy <= 1e-9) {
        return {};
    }
    lagFft_.Forward();
    for (auto& bin : lagFft_.Spectrum()) {
        bin = std::norm(bin);
    }
    lagFft_.Inverse();
    // m(lag) = sum of squares of both overlapping parts, updated one lag at a time.
    const double scale = 1.0 / static_cast<double>(2 * n);
    double m = 2.0 * energy;
    nsdf_[0] = 1.0;
    // Computed to the lowest fundamental's period (the spectrum check asks there), searched for peaks
    // only to maxLag_.
    for (int lag = 1; lag <= lastLag_ + 1; ++lag) {
        const double a = frame[static_cast<size_t>(lag - 1)] - mean;
        const double b = frame[n - static_cast<size_t>(lag)] - mean;
        m -= a * a + b * b;
        nsdf_[static_cast<size_t>(lag)] =
            m > 1e-9 * energy ? 2.0 * in[static_cast<size_t>(lag)] * scale / m : 0.0;
    }
    // Key maxima: the highest point of each positive lobe after the first fall below zero.
    int firstNegative = 1;
    while (firstNegative <= maxLag_ && nsdf_[static_cast<size_t>(firstNegative)] > 0.0) {
        ++firstNegative;
    }
    peaks_.clear();
    double highest = 0.0;
    double longest = 0.0;
    // Peaks are looked for from lag 2, so a period too short for the range is seen and refused below.
    for (int lag = std::max(firstNegative, 2); lag <= lastLag_; ++lag) {
        const double v = nsdf_[static_cast<size_t>(lag)];
        if (v > 0.0 && v >= nsdf_[static_cast<size_t>(lag - 1)] && v > nsdf_[static_cast<size_t>(lag) + 1]) {
            peaks_.push_back(lag);
            (lag <= maxLag_ ? highest : longest) = std::max(lag <= maxLag_ ? highest : longest, v);
        }
    }
    // A period beyond maxLag_ (below E1) counts only when it is clearly periodic and no shorter one
    // comes near it: in a noisy tail (clarity 0.4-0.7) a longer search picked a G2 an octave down.
    const bool low = longest >= kLowPeriodClarity && kPeakShare * longest > highest;
    highest = low ? longest : highest;
    for (int lag : peaks_) {
        const double v = nsdf_[static_cast<size_t>(lag)];
        if (v < kPeakShare * highest || (lag > maxLag_ && !low)) {
            continue;
        }
        if (lag < minLag_) {
            return {};  // above the range (near 4 kHz): a multiple of the period would be a made-up note
        }
        // Parabola through the three points around the peak.
        const double left = nsdf_[static_cast<size_t>(lag - 1)];
        const double right = nsdf_[static_cast<size_t>(lag) + 1];
        const double curve = left - 2.0 * v + right;
        const double shift = curve < 0.0 ? std::clamp(0.5 * (left - right) / curve, -0.5, 0.5) : 0.0;
        const double top = v - 0.25 * (left - right) * shift;
        return {rate_ / (lag + shift), std::clamp(top, 0.0, 1.0)};
    }
    return {};
}

double PeriodDetector::NsdfAt(double lag) const {
    const auto i = static_cast<size_t>(std::lround(lag));
    if (i + 1 >= nsdf_.size()) {
        return 0.0;
    }
    return std::max({nsdf_[i - 1], nsdf_[i], nsdf_[i + 1]});
}

void PeriodDetector::PrepareSpectrum(std::span<const double> frame) {
    auto in = spectrumFft_.Input();
    const size_t n = std::min(frame.size(), in.size());
    double mean = 0.0;
    for (size_t i = 0; i < n; ++i) {
        mean += frame[frame.size() - n + i];
    }
    mean /= static_cast<double>(std::max<size_t>(n, 1));
    // The window is kept for the last length asked for: a held note asks for the same one every time.
    if (hann_.size() != n) {
        hann_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            hann_[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) /
                                            static_cast<double>(n));
        }
    }
    for (size_t i = 0; i < n; ++i) {
        in[i] = hann_[i] * (frame[frame.size() - n + i] - mean);
    }
    std::fill(in.begin() + static_cast<std::ptrdiff_t>(n), in.end(), 0.0);
    spectrumFft_.Forward();
    frameLength_ = n;
    const auto bins = spectrumFft_.Spectrum();
    for (size_t b = 0; b < power_.size(); ++b) {
        power_[b] = std::norm(bins[b]);
    }
    strongest_ = *std::max_element(power_.begin(), power_.end());
    // The floor: a low quantile of the power around each block of bins (the noise between partials).
    // The two lowest blocks' window cannot reach below them, and room, wind and hum noise fall there by
    // several times across one block: the plain quantile follows the window's upper, quieter end, and
    // noise near a low note's lower octave would pass for a fundamental. There the quantile of the
    // spectrum tilted up by frequency is taken as well, and the higher of the two counts; only on a full
    // frame, as the attack's broad low end would raise it in the shorter ones and delay the first reading.
    const size_t count = power_.size();
    // Each block sorted once; a window's quantile is then a merge of its five blocks' heads.
    for (size_t start = 0; start < count; start += kFloorBlock) {
        const auto first = sorted_.begin() + static_cast<std::ptrdiff_t>(start);
        std::copy(power_.begin() + static_cast<std::ptrdiff_t>(start),
                  power_.begin() + static_cast<std::ptrdiff_t>(std::min(count, start + kFloorBlock)), first);
        std::sort(first, first + static_cast<std::ptrdiff_t>(std::min(kFloorBlock, count - start)));
    }
    for (size_t start = 0; start < count; start += kFloorBlock) {
        const size_t lo = start >= 2 * kFloorBlock ? start - 2 * kFloorBlock : 0;
        const size_t hi = std::min(count, start + 3 * kFloorBlock);
        const double flat = BlockQuantile(lo, hi);
        const double tilted =
            start < 2 * kFloorBlock && n == in.size() ? LowQuantile(window_, kFloorFirstBin, hi, 1) : 0.0;
        for (size_t b = start; b < std::min(count, start + kFloorBlock); ++b) {
            floor_[b] = std::max(flat, tilted / static_cast<double>(std::max(b, kFloorFirstBin)));
        }
    }
}

double PeriodDetector::BlockQuantile(size_t lo, size_t hi) const {
    // The (size / 4)-th smallest of power_[lo, hi), lo and hi on block bounds (hi may end the spectrum),
    // as LowQuantile would give it, from the sorted blocks.
    constexpr size_t kMaxBlocks = 5;
    size_t head[kMaxBlocks] = {};
    size_t end[kMaxBlocks] = {};
    size_t blocks = 0;
    for (size_t b = lo; b < hi && blocks < kMaxBlocks; b += kFloorBlock, ++blocks) {
        head[blocks] = b;
        end[blocks] = std::min(hi, b + kFloorBlock);
    }
    const size_t wanted = (hi - lo) / 4;
    double value = 0.0;
    for (size_t taken = 0; taken <= wanted; ++taken) {
        size_t best = kMaxBlocks;
        for (size_t i = 0; i < blocks; ++i) {
            if (head[i] < end[i] && (best == kMaxBlocks || sorted_[head[i]] < sorted_[head[best]])) {
                best = i;
            }
        }
        value = sorted_[head[best]++];
    }
    return value;
}

double PeriodDetector::LowQuantile(std::vector<double>& window, size_t lo, size_t hi, int tilt) const {
    window.clear();
    for (size_t b = lo; b < hi; ++b) {
        window.push_back(tilt == 0 ? power_[b] : power_[b] * static_cast<double>(b));
    }
    if (window.empty()) {
        return 0.0;
    }
    const auto q = window.begin() + static_cast<std::ptrdiff_t>(window.size() / 4);
    std::nth_element(window.begin(), q, window.end());
    return *q;
}

double PeriodDetector::PeakPower(double hz, double floorFactor) const {
    const double binHz = rate_ / static_cast<double>(spectrumFft_.Size());
    const auto centre = static_cast<size_t>(std::lround(hz / binHz));
    double peak = 0.0;
    for (size_t b = centre > 0 ? centre - 1 : 0; b <= centre + 1 && b < power_.size(); ++b) {
        peak = std::max(peak, power_[b]);
    }
    return std::max(0.0, peak - std::max(floorFactor * Floor(hz), kDynamicRange * strongest_));
}

double PeriodDetector::RawPower(double hz) const {
    const double binHz = rate_ / static_cast<double>(spectrumFft_.Size());
    const auto centre = static_cast<size_t>(std::lround(hz / binHz));
    double peak = 0.0;
    for (size_t b = centre > 0 ? centre - 1 : 0; b <= centre + 1 && b < power_.size(); ++b) {
        peak = std::max(peak, power_[b]);
    }
    return peak;
}

bool PeriodDetector::IsPeak(double hz) const {
    // The Hann window's main lobe spans four bins of the frame's own resolution: a shorter frame cannot
    // tell a peak at hz from a broad bump, and is given the benefit of the doubt.
    if (static_cast<double>(frameLength_) < 4.0 * rate_ / hz) {
        return true;
    }
    // Halfway up to the second harmonic there is only noise (a bump stands clear of it), or far less
    // than at hz. (Halfway down, coloured noise rises faster than its floor follows.)
    const double around =
        1.5 * hz < 0.5 * rate_ ? RawPower(1.5 * hz) - kOwnFloorFactor * Floor(1.5 * hz) : 0.0;
    return around <= 0.0 || RawPower(hz) >= kPeakContrast * around;
}

double PeriodDetector::Floor(double hz) const {
    const double binHz = rate_ / static_cast<double>(spectrumFft_.Size());
    const auto b = std::min(floor_.size() - 1, static_cast<size_t>(std::lround(hz / binHz)));
    return floor_[b];
}

bool PeriodDetector::HasOwnPartials(double lowerHz, int divisor, double share) const {
    double own = 0.0;
    double shared = 0.0;
    for (int j = 1; j * lowerHz < topHz_; ++j) {
        // A partial that only the lower note has must stand well clear of the noise: in coloured noise
        // some bins near any frequency rise a few times above the floor, and they would make up a note
        // an octave or a twelfth down.
        if (j % divisor == 0) {
            shared += PeakPower(j * lowerHz);
        } else if (OwnPeak(j * lowerHz, lowerHz)) {
            own += PeakPower(j * lowerHz, kOwnFloorFactor);
        }
    }
    return shared > 0.0 && own >= share * shared;
}

bool PeriodDetector::OwnPeak(double hz, double spacing) const {
    // Half a partial's spacing either side lies only noise, or the skirt of a neighbour: for a low
    // candidate whose partials are closer than the window's main lobe is wide, a note of the sound that
    // falls between two of them spills into both, and must not pass for one of them.
    return RawPower(hz) > std::max(RawPower(hz - 0.5 * spacing), RawPower(hz + 0.5 * spacing));
}

bool PeriodDetector::Plausible(double hz) const {
    if (HasFundamental(hz)) {
        return true;
    }
    // Without its fundamental (or with only a trace of it), a note still shows a run of harmonics; two
    // notes a fifth apart share a lower "fundamental" that has only its second and third.
    const bool rest = 5.0 * hz >= topHz_ || PeakPower(5.0 * hz) > 0.0 || PeakPower(7.0 * hz) > 0.0;
    return PeakPower(2.0 * hz) > 0.0 && PeakPower(3.0 * hz) > 0.0 && rest;
}

bool PeriodDetector::HasFundamental(double hz) const {
    // Above a third of the band no run of harmonics can back the fundamental, only the second
    // harmonic is left: there any fundamental clear of the noise counts.
    const double weakest = 3.0 * hz >= topHz_ ? 0.0 : kWeakFundamental * strongest_;
    const double power = PeakPower(hz, kOwnFloorFactor);
    if (!(power > weakest) || !IsPeak(hz)) {
        return false;
    }
    // A faint fundamental under partials that two notes (or an attack's other series) could share
    // does not make a note of its own.
    return power > kFaintFundamental * strongest_ || 3.0 * hz >= topHz_ || !IsCommonRoot(hz);
}

bool PeriodDetector::Backed(double hz) const {
    return HasFundamental(hz) || (Plausible(hz) && !IsCommonRoot(hz));
}

bool PeriodDetector::IsCommonRoot(double hz) const {
    // A frame too short to part neighbouring partials (Hann: four periods) smears two notes' partials
    // into the gaps between them: it cannot tell, and a note without its fundamental waits for more.
    if (static_cast<double>(frameLength_) < 4.0 * rate_ / hz) {
        return true;
    }
    const int count = std::min(kRootPartials, static_cast<int>(topHz_ / hz));
    if (count < 5) {
        return false;  // too few partials in the band to tell a run of harmonics from two notes
    }
    // The partials of hz that carry weight (within 25 dB of its strongest, clear of the noise).
    std::array<double, kRootPartials + 1> power{};
    double top = 0.0;
    for (int j = 2; j <= count; ++j) {
        power[static_cast<size_t>(j)] = PeakPower(j * hz, kOwnFloorFactor);
        top = std::max(top, power[static_cast<size_t>(j)]);
    }
    // Two notes a (small) ratio a:b apart share the root hz, which then has only the multiples of a
    // and of b; a note of its own also has partials outside every such pair.
    for (int a = 2; a <= 6; ++a) {
        for (int b = a; b <= 6; ++b) {
            bool covered = true;
            for (int j = 2; j <= count && covered; ++j) {
                covered = power[static_cast<size_t>(j)] <= kRootShare * top || j % a == 0 || j % b == 0;
            }
            if (covered) {
                return true;
            }
        }
    }
    return false;
}

bool PeriodDetector::Explains(std::span<const double> frame, double hz) {
    PrepareSpectrum(frame);
    return Backed(hz);
}

bool PeriodDetector::StillSounds(std::span<const double> frame, double heldHz, int multiple) {
    PrepareSpectrum(frame);
    return heldHz >= minHz_ && static_cast<double>(frame.size()) >= 4.0 * rate_ / heldHz &&
           HasOwnPartials(heldHz, multiple, kFaintOwnShare) &&
           (Plausible(heldHz) || PeakPower(heldHz, kOwnFloorFactor) > 0.0);
}

double PeriodDetector::NoiseMean(double hz) const {
    // The floor's window is wide, and in pink noise its quantile follows the quieter end above hz; the
    // median of the bins just around the partial does not. The higher of the two counts.
    const double binHz = rate_ / static_cast<double>(spectrumFft_.Size());
    const auto centre = static_cast<size_t>(std::lround(hz / binHz));
    // The main lobe spans two bins of the frame's own resolution either side.
    const size_t inner = 2 * spectrumFft_.Size() / std::max<size_t>(frameLength_, 1) + 1;
    std::array<double, 2 * kRingBins> ring{};
    size_t count = 0;
    for (size_t d = inner; d < inner + kRingBins; ++d) {
        if (centre >= d + kFloorFirstBin) {
            ring[count++] = power_[centre - d];
        }
        if (centre + d < power_.size()) {
            ring[count++] = power_[centre + d];
        }
    }
    double median = 0.0;
    if (count > 0) {
        const auto mid = ring.begin() + static_cast<std::ptrdiff_t>(count / 2);
        std::nth_element(ring.begin(), mid, ring.begin() + static_cast<std::ptrdiff_t>(count));
        median = *mid / kMedianShare;
    }
    return std::max(median, Floor(hz) / kQuarterShare);
}

bool PeriodDetector::StandsAboveNoise(std::span<const double> frame, double hz, int harmonics) {
    if (!(hz >= minHz_) || static_cast<double>(frame.size()) < 4.0 * rate_ / hz) {
        return false;  // the frame cannot part the harmonics
    }
    PrepareSpectrum(frame);
    for (int k = 1; k <= harmonics && k * hz < topHz_; ++k) {
        const double noise = NoiseMean(k * hz);
        if (noise > 0.0 && RawPower(k * hz) > kHoldContrast * noise) {
            return true;
        }
    }
    return false;
}

double PeriodDetector::Fundamental(std::span<const double> frame, double hz) {
    if (hz <= 0.0) {
        return hz;
    }
    PrepareSpectrum(frame);
    // Two notes at once whose common root this is: no pitch rather than a note neither of them is.
    if (Plausible(hz) && !Backed(hz)) {
        return 0.0;
    }
    for (int step = 0; step < 2 && !Plausible(hz); ++step) {
        hz *= 2.0;
    }
    if (!Plausible(hz)) {
        return 0.0;
    }
    // Walk down while a lower fundamental explains partials the current one cannot.
    for (int step = 0; step < 3; ++step) {
        bool lowered = false;
        for (int divisor : {2, 3}) {
            const double lower = hz / divisor;
            // The frame must resolve the lower candidate's partials (Hann: four of its periods).
            if (lower < minHz_ || static_cast<double>(frame.size()) < 4.0 * rate_ / lower ||
                NsdfAt(rate_ / lower) < 0.3 * NsdfAt(rate_ / hz)) {
                continue;
            }
            if (HasOwnPartials(lower, divisor, kOwnPartialShare) && Plausible(lower)) {
                hz = lower;
                lowered = true;
                break;
            }
        }
        if (!lowered) {
            break;
        }
    }
    return Backed(hz) ? hz : 0.0;
}

}  // namespace pitch
