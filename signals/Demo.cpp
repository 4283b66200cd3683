#include "signals/Demo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace signals {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr uint32_t kDecodedRate = 8000;

// A plucked string: harmonics that start together and die away, the high ones faster, with a short
// attack and a fade at the end so the silence after it is true silence.
double PluckedString(double hz, double t, double noteSeconds) {
    constexpr double kFade = 0.05;
    double envelope = std::min(1.0, t / 0.005) * std::min(1.0, (noteSeconds - t) / kFade);
    double sum = 0, norm = 0;
    for (int k = 1; k <= 12 && k * hz < 3500.0; ++k) {
        double weight = std::fabs(std::sin(k * kTwoPi * 0.1)) / std::pow(k, 1.1);  // plucked at a fifth
        double decay = std::exp(-t * (0.6 + 0.5 * (k - 1)));
        sum += weight * decay * std::sin(kTwoPi * k * hz * t);
        norm += weight;
    }
    return norm > 0 ? 14000.0 * envelope * sum / norm : 0.0;
}

// A plainer pluck: a decaying fundamental with two weaker harmonics, no attack and no fade.
double SimplePluck(double hz, double t, double) {
    const double decay = std::exp(-t * 0.8);
    const double phase = 2.0 * M_PI * hz * t;
    return 9000.0 * decay * (std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase));
}

constexpr std::array<double, 8> kStringsNotes = {82.4069,  110.0,    146.8324, 195.9977,
                                                 246.9417, 329.6276, 221.5330, 193.9713};
constexpr std::array<double, 6> kShortNotes = {82.41, 110.0, 146.83, 197.14, 246.94, 329.63};

class Demo final : public SignalSource {
  public:
    Demo(const DemoScore& score, bool loop) : score_(score), loop_(loop) {}
    void Generate(int16_t* out, size_t count, uint32_t rate) override {
        const double slot = score_.noteSeconds + score_.gapSeconds;
        const size_t notes = score_.notes.size();
        for (size_t i = 0; i < count; ++i, ++index_) {
            double t = static_cast<double>(index_) / rate;
            if (loop_)
                t = std::fmod(t, slot * notes);
            size_t note = static_cast<size_t>(t / slot);
            double within = t - note * slot;
            out[i] = note < notes && within < score_.noteSeconds
                         ? SampleFromValue(score_.voice(score_.notes[note], within, score_.noteSeconds))
                         : 0;
        }
    }

  private:
    DemoScore score_;
    bool loop_;
    uint64_t index_ = 0;
};

// One pass of a demo at 8000/s as a decoder; the samples are whole numbers, as a 16-bit file gives.
class DemoDecoder final : public Decoder {
  public:
    explicit DemoDecoder(const DemoScore& score)
        : demo_(score, false),
          total_(static_cast<uint64_t>(std::llround(DemoSeconds(score) * kDecodedRate))) {}
    size_t Read(float* out, size_t max) override {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(max, total_ - position_));
        chunk_.resize(n);
        demo_.Generate(chunk_.data(), n, kDecodedRate);
        std::copy(chunk_.begin(), chunk_.end(), out);
        position_ += n;
        return n;
    }

  private:
    Demo demo_;
    uint64_t total_;
    uint64_t position_ = 0;
    std::vector<int16_t> chunk_;
};

}  // namespace

const DemoScore StringsDemo{kStringsNotes, DemoNoteSeconds, DemoGapSeconds, PluckedString};
const DemoScore ShortDemo{kShortNotes, 2.0 * 8192 / kDecodedRate, 0.0, SimplePluck};

double DemoSeconds(const DemoScore& score) {
    return static_cast<double>(score.notes.size()) * (score.noteSeconds + score.gapSeconds);
}

std::unique_ptr<SignalSource> MakeDemo(bool loop, const DemoScore& score) {
    return std::make_unique<Demo>(score, loop);
}

std::unique_ptr<Decoder> OpenDemo(const DemoScore& score) {
    return std::make_unique<DemoDecoder>(score);
}

}  // namespace signals
