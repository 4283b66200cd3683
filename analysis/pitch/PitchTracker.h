// The precise pitch of a stream of 16-bit samples: push samples, take one reading every `hop` samples.
//
// A short-frame period detector finds the fundamental (checked against the spectrum, so a weak or
// missing fundamental is still found) and locks onto it; from then on the phases of the first harmonics
// are fitted over a window that starts at the onset and grows while the note holds, so the reading gets
// finer the longer the note lasts, and a vibrato averages to its mean. A new pluck (a jump in level) or
// a confirmed note change starts the fit again; the level and the periodicity gate "no pitch".
// Memory is fixed at construction, apart from the readings waiting to be taken.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/pitch/PeriodDetector.h"
#include "analysis/pitch/PhaseFit.h"

namespace pitch {

struct PitchConfig {
    double a4 = 440.0;           // reference of note names and cents
    uint32_t hop = 80;           // samples between readings (>= 1)
    double rate = 8000.0;        // samples per second of the input
    double minHz = 38.0;         // the lowest fundamental looked for (below E1)
    double maxHz = 2400.0;       // the highest (above C7)
    double maxFitSeconds = 4.0;  // the longest span of audio one reading averages
};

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

    const PitchConfig& Config() const { return config_; }

  private:
    static constexpr int kFrame = 512;      // period detection frame (64 ms at 8000/s)
    static constexpr int kHistory = 1024;   // samples kept for the spectrum check and refits
    static constexpr int kTick = 40;        // samples between fit points
    static constexpr int kDetectTicks = 2;  // ticks between period detections

    void ProcessSample(double x);
    void Tick();
    void Detect();
    bool IsHeldHarmonic(double hz, double held, int since);
    bool StillStands();
    void Lock(double hz);
    void Unlock();
    PitchReading MakeReading() const;
    double MeanSquare(int count, int skip) const;
    std::span<const double> Recent(int count);

    PitchConfig config_;
    PeriodDetector detector_;
    PhaseFit fit_;
    std::vector<double> history_;  // ring of the last kHistory samples
    std::vector<double> frame_;    // the same in time order, for the analyses
    int64_t samples_ = 0;
    int64_t onset_ = 0;  // sample index of the last onset
    int tickPhase_ = 0;
    int detectPhase_ = 0;
    uint32_t hopPhase_ = 0;
    double peakLevel_ = 0.0;  // highest mean square since the lock
    double endedPeak_ = 0.0;  // that of the note that ended last, falling, until an onset
    double endedHz_ = 0.0;    // and that note
    double clarity_ = 0.0;
    double pendingHz_ = 0.0;  // a new note seen once, waiting for confirmation
    int64_t pendingSince_ = 0;
    int quietDetections_ = 0;
    int detectionsSinceLock_ = 0;
    int unexplained_ = 0;        // rechecks in a row whose spectrum lacks the held note's partials
    bool frozen_ = false;        // the fit holds still while a possible note change is confirmed
    bool onsetPending_ = false;  // an onset while locked: same note again or a new one?
    int holdChecks_ = 0;         // detections without periodicity since the lock, for StillStands()
    bool stands_ = false;        // the last check found the held note above the noise
    std::deque<PitchReading> readings_;
};

}  // namespace pitch
