// Brings the input down to the estimator's working rate: a linear-phase low-pass (Kaiser-windowed sinc)
// evaluated only at every factor-th input sample. The band up to passHz is kept flat; from the new
// Nyquist frequency on it is 80 dB down, so nothing folds back. Memory is fixed at construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pitch {

class Decimator {
  public:
    // factor 1 passes every sample through unchanged.
    Decimator(double inputRate, int factor, double passHz);

    int Factor() const { return factor_; }
    // Input samples by which an output lags its input (half the filter's length).
    double DelaySamples() const { return 0.5 * static_cast<double>(taps_.size() - 1); }
    // One input sample; true when an output sample is ready in `out`.
    bool Push(double x, double& out);

  private:
    int factor_;
    int phase_ = 0;
    size_t pos_ = 0;
    std::vector<double> taps_;
    std::vector<double> ring_;  // the last taps_.size() inputs, twice over, so a window is contiguous
};

}  // namespace pitch
