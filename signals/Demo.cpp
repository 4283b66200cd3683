#include "signals/Demo.h"

#include <cmath>

namespace signals {
namespace {

class DemoDecoder : public Decoder {
  public:
    size_t Read(float* out, size_t max) override {
        static constexpr double Notes[] = {82.41, 110.0, 146.83, 197.14, 246.94, 329.63};
        static constexpr uint64_t PerNote = uint64_t{2} * 8192;
        static constexpr uint64_t Total = PerNote * std::size(Notes);
        size_t n = 0;
        for (; n < max && position_ < Total; ++n, ++position_) {
            const double hz = Notes[position_ / PerNote];
            const double t = double(position_ % PerNote) / 8000.0;
            // A plucked string: a decaying fundamental with two weaker harmonics.
            const double decay = std::exp(-t * 0.8);
            const double phase = 2.0 * M_PI * hz * t;
            out[n] = float(std::nearbyint(
                9000.0 * decay * (std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase))));
        }
        return n;
    }

  private:
    uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> OpenDemo() {
    return std::make_unique<DemoDecoder>();
}

}  // namespace signals
