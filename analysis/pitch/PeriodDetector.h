// The period of a short frame: a normalised square-difference function (computed through an FFT) whose
// first strong peak is the period, checked against the spectrum so that a weak fundamental is not
// replaced by its second or third harmonic.
#pragma once

#include <span>
#include <vector>

#include "analysis/pitch/RealFft.h"

namespace pitch {

struct PeriodEstimate {
    double hz = 0.0;       // 0: no periodicity found
    double clarity = 0.0;  // the normalised peak, 0..1: 1 is perfectly periodic
};

class PeriodDetector {
  public:
    // A probe counts power this many times above the local floor (a low quantile of the bins around).
    static constexpr double kFloorFactor = 4.0;
    // frameSize samples at `rate` per analysis; fundamentals between minHz and maxHz; partials are
    // looked for up to topHz (below the Nyquist frequency, where the input's band ends). Periods are
    // looked for down to periodMinHz (not below minHz); lower fundamentals only by the spectrum check,
    // from a period of their second or third harmonic.
    PeriodDetector(double rate, int frameSize, double minHz, double maxHz, double topHz, double periodMinHz);

    int FrameSize() const { return frameSize_; }
    // The candidate of the last FrameSize() samples (oldest first).
    PeriodEstimate Analyse(std::span<const double> frame);

    // After Analyse(): the lowest of hz, hz / 2, hz / 3 (and so on, down to minHz) whose own partials
    // are in the spectrum of `frame` (any length up to 2 * FrameSize(); longer frames resolve low notes
    // better); a candidate without the partials of a note (a common root of two notes) moves up an
    // octave, and 0 when no octave of it is plausible.
    double Fundamental(std::span<const double> frame, double hz);

    // Whether the partials of a note at hz are in the spectrum of `frame`.
    bool Explains(std::span<const double> frame, double hz);

    // Whether a held note at heldHz still sounds in `frame` beside its own multiple-th harmonic: its
    // partials that are not that harmonic's are still above the noise, and it is a note or its own
    // fundamental still stands clear (beside a second note, a fifth up, its run of harmonics can look
    // broken). A decaying string's fundamental fades before its second harmonic, yet the note has not
    // changed.
    bool StillSounds(std::span<const double> frame, double heldHz, int multiple);

    // Whether one of the first `harmonics` harmonics of a note at hz stands clearly above the noise in its
    // own narrow band of `frame`, however little of the broadband periodicity is left.
    bool StandsAboveNoise(std::span<const double> frame, double hz, int harmonics);

  private:
    double PeakPower(double hz, double floorFactor = kFloorFactor) const;
    double Floor(double hz) const;
    double LowQuantile(std::vector<double>& window, size_t lo, size_t hi, int tilt) const;
    double BlockQuantile(size_t lo, size_t hi) const;
    double RawPower(double hz) const;
    double NoiseMean(double hz) const;
    bool OwnPeak(double hz, double spacing) const;
    bool IsPeak(double hz) const;
    bool IsCommonRoot(double hz) const;
    bool HasFundamental(double hz) const;
    bool Backed(double hz) const;
    bool HasOwnPartials(double lowerHz, int divisor, double share) const;
    bool Plausible(double hz) const;
    void PrepareSpectrum(std::span<const double> frame);
    double NsdfAt(double lag) const;

    double rate_;
    int frameSize_;
    int minLag_;
    int maxLag_;   // the longest period looked for
    int lastLag_;  // the longest the function is computed to
    double minHz_;
    double topHz_;
    RealFft lagFft_;       // 2 * frameSize: autocorrelation without wrap-around
    RealFft spectrumFft_;  // 2 * frameSize: Hann-windowed power spectrum
    std::vector<double> nsdf_;
    std::vector<double> power_;
    std::vector<double> floor_;
    std::vector<double> sorted_;  // power_, each block of the floor sorted
    std::vector<double> window_;  // scratch for the tilted quantile
    std::vector<double> hann_;    // the spectrum's window for the last frame length
    std::vector<int> peaks_;      // the key maxima of the last frame
    double strongest_ = 0.0;
    size_t frameLength_ = 0;  // samples of the frame behind power_
};

}  // namespace pitch
