// The pitch of a note as it moves: every step, the phase of each of its first harmonics at the centre
// of a short Hann window (a few periods) at the frequency followed so far; the phase advance from one
// step to the next gives each harmonic's frequency, and their weighted mean is the note's. The
// harmonics are unwrapped from the lowest up, each against what the ones below it say, so a glide or a
// vibrato is followed however far it goes. The mean of the last few steps is the estimate, with an
// error bar from the noise the harmonics leave unexplained in the window, shaped by its measured tilt
// (the residual's energy against that of its first difference: white, pink or brown noise alike).
// Memory is fixed at construction.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pitch {

struct InstantEstimate {
    double hz = 0.0;
    double sigmaHz = 0.0;  // one standard deviation
    // Input samples between the end of the audio used and the time the estimate stands for.
    double delaySamples = 0.0;
    // The share of the window's energy the harmonics explain, against its highest since the start.
    double explainedShare = 0.0;
    // The largest change between two steps of those averaged, in cents.
    double slewCents = 0.0;
};

class InstantFrequency {
  public:
    static constexpr int kMaxHarmonics = 8;
    // Steps whose phase advances are averaged into one estimate.
    static constexpr int kSteps = 3;

    // Harmonics up to topHz; windows of at most maxWindow samples.
    InstantFrequency(double rate, double topHz, int maxWindow);

    // Follows a note from hz on; the window is fixed for the note (a few of its periods).
    void Start(double hz);
    void Clear() { active_ = false; }
    bool Active() const { return active_; }
    int Window() const { return window_; }

    // One step: `recent` ends at the newest sample, holds at least Window() samples, and ends
    // `advance` samples after the last step's did.
    void Update(std::span<const double> recent, int advance);
    std::optional<InstantEstimate> Current() const;
    // The power of harmonic k (1 is the fundamental) in the last window; 0 beyond those measured.
    double HarmonicPower(int k) const { return k >= 1 && k <= last_.count ? last_.power[k - 1] : 0.0; }
    // The power of the harmonics of hz in the last Window() samples of `recent`.
    double PowerAt(std::span<const double> recent, double hz) const;

  private:
    struct Phases {
        double phase[kMaxHarmonics] = {};
        double power[kMaxHarmonics] = {};
        double plain = 0.0;        // energy the harmonics leave unexplained, per unit of window
        double differenced = 0.0;  // the same of the first difference
        int count = 0;             // harmonics measured
        double explained = 0.0;    // the share of the window's energy in the harmonics
    };
    // The noise's tilt: its density goes as d(f)^-gamma, d(f) = 4 sin^2(pi f / rate) the first
    // difference's gain; each gamma of the table gives the differenced to plain energy ratio and the
    // mean of d^-gamma over the band.
    static constexpr int kTilts = 61;
    double Tilt(double ratio, double& mean) const;
    Phases Measure(std::span<const double> window, double hz) const;

    double rate_;
    double topHz_;
    int maxWindow_;
    bool active_ = false;
    int window_ = 0;
    int harmonics_ = 0;
    double hz_ = 0.0;  // the frequency followed
    double tiltRatio_[kTilts] = {};
    double tiltMean_[kTilts] = {};
    std::vector<double> hann_;
    double hannSum_ = 0.0;
    double hannSquares_ = 0.0;
    Phases last_;
    bool haveLast_ = false;
    double steps_[kSteps] = {};  // the latest per-step frequencies; the next goes to stepPos_
    int stepCount_ = 0;
    int stepPos_ = 0;
    int advance_ = 1;
    double sigmaHz_ = 0.0;
    double mostExplained_ = 0.0;
    // The unexplained energies, smoothed over steps: one window's are too few samples of the noise.
    double plain_ = 0.0;
    double differenced_ = 0.0;
    // The mean square second difference of the estimate from step to step, smoothed.
    double curvature_ = 0.0;
    double lastChange_ = 0.0;
    int changes_ = 0;
};

}  // namespace pitch
