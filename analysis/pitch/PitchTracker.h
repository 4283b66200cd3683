// The precise pitch of a stream of 16-bit samples: push samples, take one reading every `hop` samples.
// See DESIGN.md beside this file for the method, its states and the measurements behind its constants.
//
// The input is brought down to a working rate (from 8000/s; 14700/s for 44100/s input). A short-frame period
// detector finds the fundamental (checked against the spectrum, so a weak or missing fundamental is still
// found) and locks onto it; from then on two estimates run side by side: the phases of the first harmonics
// fitted over a window that starts at the onset and grows while the note holds (the note's centre, finer the
// longer it lasts), and the phase advance of the same harmonics over a few periods (the pitch as it moves).
// The reading is the long fit while its constant pitch explains the short estimate, the short estimate
// when it does not. A new pluck (a jump in level) or a confirmed note change starts again; the
// periodicity and the harmonics against the measured noise decide "no pitch".
// Memory is fixed at construction, apart from the readings waiting to be taken.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/pitch/Decimator.h"
#include "analysis/pitch/InstantFrequency.h"
#include "analysis/pitch/PeriodDetector.h"
#include "analysis/pitch/PhaseFit.h"

namespace pitch {

struct PitchConfig {
    double a4 = 440.0;           // reference of note names and cents
    uint32_t hop = 80;           // samples between readings (>= 1)
    double rate = 8000.0;        // samples per second of the input (4000 to 384000)
    double minHz = 0.0;          // the lowest fundamental looked for; 0: DefaultMinHz
    double maxHz = 0.0;          // the highest; 0: DefaultMaxHz(rate)
    double maxFitSeconds = 4.0;  // the longest span of audio one reading averages
};

// The range looked for by default: from C1 (less 40 c) to above C8 where the rate allows. At 8000/s the top
// is 2400 Hz (above C7): a higher note has under 3.4 samples a period and no second harmonic below
// the Nyquist frequency. From 14000/s the top is C8 and a half semitone.
double DefaultMinHz();
double DefaultMaxHz(double rate);

struct PitchReading {
    double time_s = 0.0;  // end of the audio the reading used, from the first sample pushed
    bool pitched = false;
    double frequency_hz = 0.0;
    int midi = 0;
    std::string note;  // "E2", "A#4"; empty when not pitched
    double cents = 0.0;
    double cents_sigma = 0.0;  // one standard deviation of `cents`
    double clarity = 0.0;      // 0..1: how periodic the sound is
    // The note's centre: its mean pitch since the onset (the middle of a vibrato) and its one-sigma
    // error; zero when not pitched.
    double mean_hz = 0.0;
    double mean_cents = 0.0;
    double mean_sigma = 0.0;
};

class PitchTracker {
  public:
    explicit PitchTracker(const PitchConfig& config = {});

    // Analyses the samples at once; every `hop` samples completes one reading for Next().
    void Push(std::span<const int16_t> samples);
    // The oldest reading not yet taken.
    std::optional<PitchReading> Next();

    // The configuration as used: minHz and maxHz filled in.
    const PitchConfig& Config() const { return config_; }
    // Samples per second the estimator works at.
    double WorkingRate() const { return work_.rate; }

    // What the tracker is doing with the note, if any.
    enum class State {
        Searching,   // no note: looking for one (a first candidate may wait for a second)
        Holding,     // a note, both estimates running
        Reonset,     // an onset during a note: the same note again or a new one? (no reading meanwhile)
        Confirming,  // a different note seen once during a note: the long fit waits until it is decided
    };
    State CurrentState() const { return state_; }

  private:
    // Lengths in working samples, from their durations in seconds.
    struct Working {
        double rate = 8000.0;
        int factor = 1;          // input samples per working sample
        double topHz = 0.0;      // partials are looked for up to here
        int frame = 512;         // period detection frame (64 ms)
        int history = 1024;      // kept for the spectrum check and refits (128 ms)
        int tick = 40;           // between fit points (5 ms)
        int settle = 160;        // after an onset before a note is decided (20 ms)
        int minSpectrum = 256;   // the shortest audio the spectrum check uses (32 ms)
        int onsetBaseTicks = 6;  // ticks before the latest one that set the level an onset jumps from
    };
    static Working MakeWorking(const PitchConfig& config);
    static double HarmonicTop(const Working& w);

    void ProcessSample(double x);
    void Tick();
    void Detect();
    void DetectLocked(double level, double clarity, double estHz);
    void DetectSearching(double level, double clarity, double estHz);
    void Follow();
    bool IsHeldHarmonic(double hz, double held, int since);
    bool StillStands();
    void Lock(double hz);
    void Refit(double hz);
    // A short estimate started at hz over the recent audio: its frequency when it is trusted, within
    // reachCents of hz and its harmonics not all multiples of 2 or 3.
    std::optional<double> ShortWindowNote(double hz, double reachCents);
    bool Trusted(const InstantEstimate& e) const;
    static bool OctavesApart(double a, double b);
    void Unlock();
    double HeldHz() const;
    int Since() const;
    PitchReading MakeReading() const;
    // The mean square of `ticks` whole ticks, the newest `skipTicks` left out.
    double MeanSquare(int ticks, int skipTicks) const;
    std::span<const double> Recent(int count) const;

    PitchConfig config_;
    Working work_;
    Decimator decimator_;
    PeriodDetector detector_;
    PhaseFit fit_;
    InstantFrequency follower_;
    InstantFrequency trial_;  // a short estimate started at a new note's candidate
    // Ring of the last work_.history working samples, held twice over (see Recent()).
    std::vector<double> history_;
    static constexpr int kEnergyTicks = 16;  // more than any level looks back
    double energies_[kEnergyTicks] = {};     // sums of squares of the last ticks
    double tickEnergy_ = 0.0;                // of the tick under way
    int64_t ticks_ = 0;
    int64_t input_ = 0;    // input samples pushed
    int64_t samples_ = 0;  // working samples analysed
    int64_t onset_ = 0;    // working sample index of the last onset
    int tickPhase_ = 0;
    int detectPhase_ = 0;
    uint32_t hopPhase_ = 0;
    State state_ = State::Searching;
    std::optional<InstantEstimate> fast_;  // the short estimate of the last tick, when trusted
    bool moving_ = false;                  // the long fit's constant pitch no longer explains it
    bool following_ = false;               // it names another note than the locked one, moving there
    int movingTicks_ = 0;                  // ticks in a row it has been away on one side
    int movingSign_ = 0;
    int64_t trustedTick_ = -1000;  // the last tick the short estimate was trusted
    double strayHz2_ = 0.0;        // smoothed square of the short estimate's distance from the long fit
    double fastHz2_ = 0.0;         // and of the short estimate's own sigma
    double detectedHz_ = 0.0;      // the period detector's candidate, when the last two frames agree on it
    double lastSeenHz_ = 0.0;      // the candidate of the last frame, when periodic
    double peakLevel_ = 0.0;       // highest mean square since the lock
    double endedPeak_ = 0.0;       // that of the note that ended last, falling, until an onset
    double endedHz_ = 0.0;         // and that note
    double clarity_ = 0.0;
    double pendingHz_ = 0.0;  // a new note seen once, waiting for confirmation
    int64_t pendingSince_ = 0;
    int agreeing_ = 0;  // frames in a row that agreed with the candidate waiting, while searching
    int quietDetections_ = 0;
    int detectionsSinceLock_ = 0;
    int unexplained_ = 0;  // rechecks in a row whose spectrum lacks the held note's partials
    int holdChecks_ = 0;   // detections without periodicity since the lock, for StillStands()
    bool stands_ = false;  // the last check found the held note above the noise
    std::deque<PitchReading> readings_;
};

}  // namespace pitch
