// A real-to-complex transform of one fixed size with its own buffers (FFTW underneath).
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace pitch {

class RealFft {
  public:
    explicit RealFft(size_t size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    size_t Size() const { return size_; }
    // Fill Input() (Size() values), call Forward(), read Spectrum() (Size() / 2 + 1 bins).
    std::span<double> Input();
    void Forward();
    std::span<std::complex<double>> Spectrum();
    // Spectrum() back to Input() (not normalised: the values are Size() times the original).
    void Inverse();

  private:
    struct Plans;
    size_t size_;
    std::unique_ptr<Plans> plans_;
};

}  // namespace pitch
