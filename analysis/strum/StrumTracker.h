// Every string of an instrument read at once from a stream of 16-bit samples: push samples, take one
// reading every `hop` samples, with a state, frequency, cents and error bar for each string.
//
// The window starts at the last onset (a jump in level) and grows to `maxWindowSeconds` while the strum
// rings, so the readings get finer the longer it lasts; each analysis explains the window's spectrum by
// all the strings together (JointFit.h). Memory is fixed at construction, apart from the readings waiting
// to be taken. See DESIGN.md beside this file.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/strum/JointFit.h"

namespace pitch {
class RealFft;
}

namespace strum {

struct StrumString {
    int number = 0;    // as players count them: 1 is the highest string
    std::string note;  // the written note, "E2"
    double targetHz = 0.0;
};

struct StrumConfig {
    double rate = 8000.0;              // samples per second of the input
    uint32_t hop = 800;                // samples between readings (>= 1)
    std::vector<StrumString> strings;  // 1 to 12, in the instrument's order
    double maxWindowSeconds = 2.0;     // the longest span one analysis uses
};

enum class StringState {
    Quiet,  // not heard
    Heard,
    Hidden,  // not heard: every partial of the string lies on another string's, so it cannot be told
    FarOff,  // not read: more than 50 cents from its target
};

struct StringReading {
    StringState state = StringState::Quiet;
    double frequency_hz = 0.0;  // the first partial; zero unless heard
    double cents = 0.0;         // against the string's target
    double cents_sigma = 0.0;   // one standard deviation of `cents`
    double clarity = 0.0;       // 0..1: how much of the string is its own partials, and how clearly
    bool Heard() const { return state == StringState::Heard; }
};

struct StrumReading {
    double time_s = 0.0;                 // end of the audio the reading used, from the first sample pushed
    std::vector<StringReading> strings;  // in the configuration's order
};

class StrumTracker {
  public:
    // Throws std::invalid_argument naming the problem for a rate, hop or string list it cannot read.
    explicit StrumTracker(StrumConfig config);
    ~StrumTracker();
    StrumTracker(const StrumTracker&) = delete;
    StrumTracker& operator=(const StrumTracker&) = delete;

    void Push(std::span<const int16_t> samples);
    std::optional<StrumReading> Next();

    const StrumConfig& Config() const { return config_; }

  private:
    void ProcessSample(double x);
    void EndFrame();
    void Analyse();
    bool FillSpectrum(int64_t start);
    pitch::RealFft& FftOfSize(size_t size);

    StrumConfig config_;
    std::vector<double> targets_;
    int window_ = 0;     // the longest window in samples
    int frame_ = 0;      // onset frames
    int guard_ = 0;      // samples skipped after an onset
    int minWindow_ = 0;  // the shortest window analysed
    int interval_ = 0;   // the least spacing of analyses
    int settled_ = 0;    // window length from which analyses are twice as far apart
    std::vector<double> ring_;
    std::vector<double> frames_;  // the last frames' mean squares, for onsets
    int64_t samples_ = 0;
    int64_t onset_ = 0;
    int64_t lastAnalysis_ = -1;
    double frameSum_ = 0.0;
    int framePhase_ = 0;
    uint32_t hopPhase_ = 0;
    std::vector<std::unique_ptr<pitch::RealFft>> ffts_;  // by log2 of the size
    WindowSpectrum spectrum_;
    JointFit fit_;
    std::vector<StringReading> last_;
    std::vector<StringOutcome> previous_;  // the last analysis of this strum
    std::vector<int> held_;                // analyses a lost string's reading has been held
    std::vector<int> heardRun_;            // analyses in a row a string has been heard
    int64_t previousOnset_ = -1;
    std::deque<StrumReading> readings_;
};

}  // namespace strum
