// The precise frequency of a locked note: each of its first harmonics is mixed down by an oscillator at
// k times the reference frequency and summed over a sliding window a whole number of periods long (which
// nulls the other harmonics); the phases of those sums, sampled every step, rise in a line whose slope
// is the frequency offset. One weighted least-squares line per harmonic, sharing the slope, is kept as
// running sums: O(1) per point, however long the note, and its residuals give the uncertainty.
#pragma once

#include <complex>
#include <cstdint>
#include <optional>
#include <vector>

namespace pitch {

struct FitEstimate {
    double hz = 0.0;
    double sigmaHz = 0.0;  // one standard deviation
    int points = 0;
    double spanSamples = 0.0;
};

class PhaseFit {
  public:
    static constexpr int kMaxHarmonics = 8;
    // The longest window, in seconds (512 samples at 8000/s).
    static constexpr double kMaxWindowSeconds = 0.064;
    // Residual correlation is measured up to this many points apart (0.16 s at the usual step).
    static constexpr int kMaxLag = 32;

    // Starts a new line at referenceHz (the rate is the sample rate); harmonics are used up to topHz;
    // the fit spans at most maxSpan samples, after which the oldest half is forgotten.
    void Start(double rate, double referenceHz, double maxSpan, double topHz);
    void Clear() { active_ = false; }
    bool Active() const { return active_; }
    double ReferenceHz() const { return referenceHz_; }
    int WindowLength() const { return window_; }

    // One input sample; then, every step, Sample() adds a point for each harmonic.
    void Push(double x);
    void Sample();

    std::optional<FitEstimate> Current() const;

  private:
    // Per harmonic: running sums of the points of its current segment (a run of points without a gap),
    // the centred sums of its closed segments, and the pooled lagged products of the residuals.
    struct Sums {
        double w[kMaxHarmonics] = {};
        double wt[kMaxHarmonics] = {};
        double wtt[kMaxHarmonics] = {};
        double wp[kMaxHarmonics] = {};
        double wtp[kMaxHarmonics] = {};
        double wpp[kMaxHarmonics] = {};
        int points[kMaxHarmonics] = {};
        double closedXx[kMaxHarmonics] = {};
        double closedXy[kMaxHarmonics] = {};
        double closedYy[kMaxHarmonics] = {};
        int segments[kMaxHarmonics] = {};  // closed ones
        int open[kMaxHarmonics] = {};      // points of the current segment
        double lagged[kMaxLag + 1] = {};   // sum of u_i u_{i-lag} over harmonics, u: weighted residual
        int laggedCount[kMaxLag + 1] = {};
        double startT = 0.0;
        void Add(int k, double weight, double t, double phase);
        void CloseSegment(int k);
    };
    struct Solution {
        double slope = 0.0;  // radians per sample at the fundamental
        double variance = 0.0;
        int points = 0;
        int harmonics = 0;
    };
    Solution Solve(const Sums& sums) const;
    void AddPoint(int k, double weight, double t, double phase);
    void AddResidual(Sums& sums, int k, double u) const;
    double CorrelationFactor(const Sums& sums, int dof) const;

    bool active_ = false;
    double rate_ = 8000.0;
    double referenceHz_ = 0.0;
    double maxSpan_ = 0.0;
    int harmonics_ = 0;
    int window_ = 0;
    int64_t t_ = 0;
    int ringPos_ = 0;
    std::complex<double> step_[kMaxHarmonics];
    std::complex<double> osc_[kMaxHarmonics];
    std::complex<double> sum_[kMaxHarmonics];
    std::vector<std::complex<double>> ring_;  // window_ * harmonics_ mixed samples
    double lastPhase_[kMaxHarmonics] = {};
    int64_t lastT_[kMaxHarmonics] = {};
    bool seen_[kMaxHarmonics] = {};
    bool gap_[kMaxHarmonics] = {};      // points were skipped since the last one
    double level_[kMaxHarmonics] = {};  // slow average of each harmonic's power
    // The last weighted residuals of each harmonic's current segment, newest at recentPos_.
    double recent_[kMaxHarmonics][kMaxLag] = {};
    int recentCount_[kMaxHarmonics] = {};
    int recentPos_[kMaxHarmonics] = {};
    double slope_ = 0.0;
    int64_t lastSampleT_ = 0;
    double stepSamples_ = 1.0;
    Sums primary_;
    Sums secondary_;
    bool secondaryActive_ = false;
};

}  // namespace pitch
