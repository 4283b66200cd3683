/*
 * Generates silence, sine tones and a counting signal, and rounds computed values to 16-bit
 * samples. The tone and the counting signal keep a running sample index between calls, so a stream
 * cut into blocks of any size comes out the same as one long block.
 */
#include "signals/SignalSource.h"

#include <cmath>

namespace signals {
namespace {

constexpr double kTwoPi = 6.283185307179586;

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
            // At 1000 Hz and 8000/s, index 2 is 0.25 of a cycle, the positive peak.
            out[i] = SampleFromValue(amplitude_ * std::sin(kTwoPi * cycles));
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

// Rounds first, then limits, because casting a double beyond the range of int16_t is undefined:
// 40000.0 gives 32767. In the default rounding mode halves go to the even neighbour, so 2.5 gives
// 2.
int16_t SampleFromValue(double value) {
    double rounded = std::nearbyint(value);
    if (rounded > 32767.0)
        return 32767;
    if (rounded < -32768.0)
        return -32768;
    return static_cast<int16_t>(rounded);
}

}  // namespace signals
