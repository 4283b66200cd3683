#include "analysis/strum/StrumTracker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "analysis/pitch/RealFft.h"

namespace strum {
namespace {

constexpr size_t kMaxStrings = 12;
// Onsets: 10 ms frames; a frame 2.5 times (4 dB) louder than the mean of the ten before it starts a
// new window. A strummed string adds at least that much over the strings still ringing (measured on
// the synthetic strums: the quietest later string, -6 dB, raises the frame level by 5 dB).
constexpr double kFrameSeconds = 0.01;
constexpr size_t kOnsetFrames = 10;
constexpr double kOnsetRatio = 2.5;
// Below a mean square of 100 (an rms of 10 in 16-bit units, -70 dB) nothing is read.
constexpr double kSilence = 100.0;
// The attack's first 10 ms are left out; a window is read from 120 ms (the first partials of E2 and A2
// are then four main lobes apart) and analysed at most every 50 ms, every 100 ms once it is a second
// long (its readings then move by hundredths of a cent between analyses).
constexpr double kGuardSeconds = 0.01;
constexpr double kMinWindowSeconds = 0.12;
constexpr double kIntervalSeconds = 0.05;
constexpr double kSettledSeconds = 1.0;
constexpr int kHoldAnalyses = 6;
// What the partials' noise does not explain: the neighbours' leakage and the decays bias a reading by
// about this much (the steady rows of the synthetic strums; see DESIGN.md).
constexpr double kSigmaFloorCents = 0.2;
constexpr int kHoldAfter = 3;  // analyses heard in a row before a loss is held

std::string Check(const StrumConfig& c) {
    if (!std::isfinite(c.rate) || c.rate < 4000.0 || c.rate > 192000.0)
        return "the sample rate must be 4000 to 192000 per second";
    if (c.hop < 1)
        return "the hop must be at least one sample";
    if (!std::isfinite(c.maxWindowSeconds) || c.maxWindowSeconds < 0.25 || c.maxWindowSeconds > 8.0)
        return "the longest window must be 0.25 to 8 seconds";
    if (c.strings.empty() || c.strings.size() > kMaxStrings)
        return "an instrument of 1 to 12 strings is needed";
    for (const StrumString& s : c.strings)
        if (!std::isfinite(s.targetHz) || s.targetHz < 20.0 || s.targetHz > 0.4 * c.rate)
            return "string " + s.note + ": a target of 20 Hz to 0.4 times the sample rate is needed";
    return {};
}

}  // namespace

StrumTracker::StrumTracker(StrumConfig config) : config_(std::move(config)) {
    if (const std::string problem = Check(config_); !problem.empty())
        throw std::invalid_argument("strum estimator: " + problem);
    for (const StrumString& s : config_.strings) targets_.push_back(s.targetHz);
    window_ = static_cast<int>(config_.maxWindowSeconds * config_.rate);
    frame_ = std::max(1, static_cast<int>(kFrameSeconds * config_.rate));
    guard_ = static_cast<int>(kGuardSeconds * config_.rate);
    minWindow_ = static_cast<int>(kMinWindowSeconds * config_.rate);
    interval_ = static_cast<int>(kIntervalSeconds * config_.rate);
    settled_ = static_cast<int>(kSettledSeconds * config_.rate);
    ring_.assign(static_cast<size_t>(window_), 0.0);
    last_.assign(config_.strings.size(), {});
    held_.assign(config_.strings.size(), 0);
    heardRun_.assign(config_.strings.size(), 0);
    ffts_.resize(32);
}

StrumTracker::~StrumTracker() = default;

void StrumTracker::Push(std::span<const int16_t> samples) {
    for (const int16_t s : samples) ProcessSample(s);
}

std::optional<StrumReading> StrumTracker::Next() {
    if (readings_.empty())
        return std::nullopt;
    StrumReading r = std::move(readings_.front());
    readings_.pop_front();
    return r;
}

void StrumTracker::ProcessSample(double x) {
    ring_[static_cast<size_t>(samples_ % window_)] = x;
    ++samples_;
    frameSum_ += x * x;
    if (++framePhase_ == frame_)
        EndFrame();
    if (++hopPhase_ < config_.hop)
        return;
    hopPhase_ = 0;
    // Once the window is a second long the reading moves slowly: an analysis every other interval.
    const int64_t interval = samples_ - onset_ >= settled_ ? 2 * interval_ : interval_;
    if (lastAnalysis_ < 0 || samples_ - lastAnalysis_ >= interval)
        Analyse();
    readings_.push_back({static_cast<double>(samples_) / config_.rate, last_});
}

void StrumTracker::EndFrame() {
    const double level = frameSum_ / frame_;
    frameSum_ = 0.0;
    framePhase_ = 0;
    if (frames_.size() == kOnsetFrames) {
        double mean = 0.0;
        for (const double f : frames_) mean += f;
        mean /= kOnsetFrames;
        if (level > kSilence && level > kOnsetRatio * mean)
            onset_ = samples_ - frame_;
        frames_.erase(frames_.begin());
    }
    frames_.push_back(level);
}

void StrumTracker::Analyse() {
    lastAnalysis_ = samples_;
    const int64_t start = std::max({onset_ + guard_, samples_ - window_, int64_t{0}});
    if (samples_ - start < minWindow_)
        return;  // a new window: the last readings stand until it is long enough
    if (!FillSpectrum(start)) {
        std::fill(last_.begin(), last_.end(), StringReading{});
        return;
    }
    if (previousOnset_ != onset_) {
        previous_.clear();
        std::fill(held_.begin(), held_.end(), 0);
        std::fill(heardRun_.begin(), heardRun_.end(), 0);
    }
    previousOnset_ = onset_;
    std::vector<StringOutcome> outcomes = fit_.Explain(spectrum_, targets_, previous_);
    for (size_t s = 0; s < outcomes.size(); ++s) {
        // A string heard in this strum that the analysis loses (its partials now judged shared, its
        // series off) keeps its last reading for up to 300 ms.
        if (outcomes[s].verdict != Verdict::Heard && !previous_.empty() &&
            previous_[s].verdict == Verdict::Heard && held_[s] < kHoldAnalyses &&
            heardRun_[s] >= kHoldAfter) {
            outcomes[s] = previous_[s];
            ++held_[s];
            continue;
        }
        held_[s] = 0;
        heardRun_[s] = outcomes[s].verdict == Verdict::Heard ? heardRun_[s] + 1 : 0;
        const StringOutcome& o = outcomes[s];
        StringReading r;
        r.clarity = o.clarity;
        r.state = o.verdict == Verdict::Heard    ? StringState::Heard
                  : o.verdict == Verdict::Hidden ? StringState::Hidden
                  : o.verdict == Verdict::FarOff ? StringState::FarOff
                                                 : StringState::Quiet;
        if (r.Heard()) {
            r.frequency_hz = o.hz;
            r.cents = 1200.0 * std::log2(o.hz / targets_[s]);
            r.cents_sigma = std::hypot(1200.0 / std::numbers::ln2 * o.sigmaHz / o.hz, kSigmaFloorCents);
        }
        last_[s] = r;
    }
    previous_ = std::move(outcomes);
}

// The Hann-windowed transform of the samples from `start` on, centred; false when they are silent.
bool StrumTracker::FillSpectrum(int64_t start) {
    const int n = static_cast<int>(samples_ - start);
    const size_t size = std::max<size_t>(1024, 2 * std::bit_ceil(static_cast<size_t>(n)));
    pitch::RealFft& fft = FftOfSize(size);
    const std::span<double> in = fft.Input();
    double power = 0.0;
    const std::complex<double> turn1 = std::polar(1.0, 2.0 * std::numbers::pi / n);
    std::complex<double> phase = std::polar(1.0, std::numbers::pi / n);
    for (int t = 0; t < n; ++t) {
        const double x = ring_[static_cast<size_t>((start + t) % window_)];
        power += x * x;
        in[static_cast<size_t>(t)] = (0.5 - 0.5 * phase.real()) * x;
        phase *= turn1;
        if (t % 1024 == 1023)
            phase = std::polar(1.0, 2.0 * std::numbers::pi * (t + 1.5) / n);
    }
    if (power / n < kSilence)
        return false;
    std::fill(in.begin() + n, in.end(), 0.0);
    fft.Forward();
    const std::span<const std::complex<double>> out = fft.Spectrum();
    const double top = std::min(0.5 * config_.rate, 2500.0 + 200.0);
    const auto bins = std::min(out.size(), static_cast<size_t>(top * size / config_.rate) + 16);
    spectrum_.rate = config_.rate;
    spectrum_.n = n;
    spectrum_.size = static_cast<int>(size);
    spectrum_.kernelStep = std::polar(1.0, std::numbers::pi * n / static_cast<double>(size));
    spectrum_.bins.resize(bins);
    // Time zero at the window's centre, (n - 1) / 2: the kernel of a steady partial is then real.
    const double turn = std::numbers::pi * (n - 1) / static_cast<double>(size);
    const std::complex<double> step = std::polar(1.0, turn);
    std::complex<double> rotate = 1.0;
    for (size_t m = 0; m < bins; ++m) {
        spectrum_.bins[m] = out[m] * rotate;
        rotate *= step;
        if (m % 256 == 255)
            rotate = std::polar(1.0, turn * static_cast<double>(m + 1));
    }
    return true;
}

pitch::RealFft& StrumTracker::FftOfSize(size_t size) {
    auto& slot = ffts_[static_cast<size_t>(std::countr_zero(size))];
    if (!slot)
        slot = std::make_unique<pitch::RealFft>(size);
    return *slot;
}

}  // namespace strum
