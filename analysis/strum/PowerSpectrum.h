// The spectrum of one analysis window and the partials fitted in it.
//
// The window is a Hann window of n samples, transformed at size M >= 2n and rotated so that time zero is
// the window's centre: a steady sinusoid then appears as a complex amplitude times a real, even kernel
// K(nu), nu being the distance in unpadded bins (rate / n Hz). A partial is fitted by maximising the
// kernel's correlation with the residual over a frequency range (a variable projection: its amplitude is
// solved for each trial frequency) and subtracted by the same kernel, so close partials of different
// strings can be explained one after the other.
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace strum {

struct WindowSpectrum {
    double rate = 8000.0;
    int n = 0;                               // window length in samples
    int size = 0;                            // transform size M
    std::vector<std::complex<double>> bins;  // centred, up to the highest analysed frequency

    double HzPerBin() const { return rate / size; }  // padded bin
    double Resolution() const { return rate / n; }   // unpadded bin in Hz
    // exp(i pi n / size): the step of sin(pi nu) from one padded bin to the next.
    std::complex<double> KernelStep() const { return kernelStep; }
    std::complex<double> kernelStep = 1.0;
};

// The normalised Hann kernel: 0.5 at nu = 0, 0.25 at nu = +-1, zero at |nu| = 2, 3, ...
double HannKernel(double nu);
// Its derivative: a partial whose amplitude changes across the window (a decay, a start inside it) adds
// an odd part in this shape, which the subtraction removes too.
double HannKernelSlope(double nu);

struct PartialFit {
    double hz = 0.0;
    std::complex<double> amplitude;  // the kernel's coefficient
    std::complex<double> slope;      // that of the kernel's derivative: a decay or a late start
    double power = 0.0;              // peak |X|^2 of the partial: |amplitude|^2 / 4
    bool found = false;              // the best fit lies inside the range, not on its edge
};

// The best single partial in [lowHz, highHz] of `residual` (bins of the same geometry as `spectrum`).
PartialFit FitPartial(const WindowSpectrum& geometry, std::span<const std::complex<double>> residual,
                      double lowHz, double highHz);

// Adds `scale` times the partial's kernel to `bins` (scale -1 removes it).
void AddPartial(const WindowSpectrum& geometry, std::span<std::complex<double>> bins, const PartialFit& p,
                double scale);

// The mean noise power per bin around each frequency: a low quantile of |bins|^2 in bands about a third
// of an octave wide (at least 40 Hz), scaled to the mean of exponentially distributed powers; never
// below the window's leakage, 50 dB under the loudest bin of `original` (before any subtraction).
class NoiseFloor {
  public:
    void Measure(const WindowSpectrum& geometry, std::span<const std::complex<double>> bins,
                 std::span<const std::complex<double>> original);
    double At(double hz) const;

  private:
    std::vector<double> edges_;  // band edges in Hz
    std::vector<double> level_;  // per band
    std::vector<double> scratch_;
};

}  // namespace strum
