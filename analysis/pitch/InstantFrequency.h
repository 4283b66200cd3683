// The pitch of a note as it moves: every step, the phase of each of its first harmonics at the centre
// of a short Hann window (a few periods) at the frequency followed so far; the phase advance from one
// step to the next gives each harmonic's frequency, and their weighted mean is the note's. The
// harmonics are unwrapped from the lowest up, each against what the ones below it say, so a glide or a
// vibrato is followed however far it goes. The mean of the last few steps is the estimate, with an
// error bar from the noise the harmonics leave unexplained in the window. Memory is fixed at
// construction.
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

  private:
    struct Phases {
        double phase[kMaxHarmonics] = {};
        double power[kMaxHarmonics] = {};
        double noise = 0.0;  // per-sample noise variance the harmonics leave unexplained
    };
    Phases Measure(std::span<const double> window) const;

    double rate_;
    double topHz_;
    int maxWindow_;
    bool active_ = false;
    int window_ = 0;
    int harmonics_ = 0;
    double hz_ = 0.0;  // the frequency followed
    std::vector<double> hann_;
    double hannSum_ = 0.0;
    double hannSquares_ = 0.0;
    Phases last_;
    bool haveLast_ = false;
    double steps_[kSteps] = {};  // the latest per-step frequencies, newest at stepPos_
    int stepCount_ = 0;
    int stepPos_ = 0;
    int advance_ = 1;
    double sigmaHz_ = 0.0;
};

}  // namespace pitch
