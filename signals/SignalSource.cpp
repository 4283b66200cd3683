#include "signals/SignalSource.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace signals {
namespace {

constexpr double kTwoPi = 6.283185307179586;

int16_t ToSample(double value) {
    double rounded = std::nearbyint(value);
    if (rounded > 32767.0)
        return 32767;
    if (rounded < -32768.0)
        return -32768;
    return static_cast<int16_t>(rounded);
}

class Silence final : public SignalSource {
  public:
    void Generate(int16_t* out, size_t count, uint32_t) override {
        for (size_t i = 0; i < count; ++i) out[i] = 0;
    }
};

class Tone final : public SignalSource {
  public:
    Tone(double hz, double amplitude) : hz_(hz), amplitude_(amplitude) {}
    void Generate(int16_t* out, size_t count, uint32_t rate) override {
        for (size_t i = 0; i < count; ++i, ++index_) {
            // The phase from the whole index, so a long run does not drift.
            double cycles = std::fmod(static_cast<double>(index_) * hz_ / rate, 1.0);
            out[i] = ToSample(amplitude_ * std::sin(kTwoPi * cycles));
        }
    }

  private:
    double hz_;
    double amplitude_;
    uint64_t index_ = 0;
};

class IndexSignal final : public SignalSource {
  public:
    void Generate(int16_t* out, size_t count, uint32_t) override {
        for (size_t i = 0; i < count; ++i, ++index_)
            out[i] = static_cast<int16_t>(static_cast<uint16_t>(index_ & 0xFFFF));
    }

  private:
    uint64_t index_ = 0;
};

// A plucked string: harmonics that start together and die away, the high ones faster, with a short
// attack and a fade at the end so the silence after it is true silence.
double PluckedString(double hz, double t) {
    constexpr double kFade = 0.05;
    double envelope = std::min(1.0, t / 0.005) * std::min(1.0, (DemoNoteSeconds - t) / kFade);
    double sum = 0, norm = 0;
    for (int k = 1; k <= 12 && k * hz < 3500.0; ++k) {
        double weight = std::fabs(std::sin(k * kTwoPi * 0.1)) / std::pow(k, 1.1);  // plucked at a fifth
        double decay = std::exp(-t * (0.6 + 0.5 * (k - 1)));
        sum += weight * decay * std::sin(kTwoPi * k * hz * t);
        norm += weight;
    }
    return norm > 0 ? 14000.0 * envelope * sum / norm : 0.0;
}

class Demo final : public SignalSource {
  public:
    explicit Demo(bool loop) : loop_(loop) {}
    void Generate(int16_t* out, size_t count, uint32_t rate) override {
        // Open strings E2 A2 D3 G3 B3 E4, then A3 twelve cents sharp and G3 eighteen cents flat.
        static const std::array<double, 8> notes = {82.4069,  110.0,    146.8324, 195.9977,
                                                    246.9417, 329.6276, 221.5330, 193.9713};
        const double slot = DemoNoteSeconds + DemoGapSeconds;
        for (size_t i = 0; i < count; ++i, ++index_) {
            double t = static_cast<double>(index_) / rate;
            if (loop_)
                t = std::fmod(t, slot * notes.size());
            size_t note = static_cast<size_t>(t / slot);
            double within = t - note * slot;
            out[i] = note < notes.size() && within < DemoNoteSeconds
                         ? ToSample(PluckedString(notes[note], within))
                         : 0;
        }
    }

  private:
    bool loop_;
    uint64_t index_ = 0;
};

}  // namespace

std::unique_ptr<SignalSource> MakeSilence() {
    return std::make_unique<Silence>();
}
std::unique_ptr<SignalSource> MakeTone(double hz, double amplitude) {
    return std::make_unique<Tone>(hz, amplitude);
}
std::unique_ptr<SignalSource> MakeIndexSignal() {
    return std::make_unique<IndexSignal>();
}
std::unique_ptr<SignalSource> MakeDemo(bool loop) {
    return std::make_unique<Demo>(loop);
}

}  // namespace signals
