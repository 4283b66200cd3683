// The pitch pipe's tone: a sine at an exact frequency, its phase carried from one buffer to the next, with
// short raised-cosine ramps wherever its loudness changes (start, stop, a new volume), so nothing clicks.
// Pure arithmetic; the driver in PitchPipe.h feeds it to the output device.
#pragma once

#include <cstdint>
#include <span>

// A start, a stop or a new volume ramps over this many seconds.
inline constexpr double PipeRampSeconds = 0.02;
// Full scale of the pipe at 100 %, a little below the 16-bit limit so rounding never clips.
inline constexpr double PipeFullScale = 32000.0;

class PipeTone {
  public:
    explicit PipeTone(uint32_t sampleRate);

    // Sounds `hz` at `level` (0 to 1 of PipeFullScale). From silence it starts at phase 0 and ramps up;
    // while it sounds (or fades) it keeps its phase, moves to the new frequency at once and ramps to the
    // new level. A frequency that is not finite, not above 0 or not below half the rate is not played:
    // false, and nothing changes.
    bool Play(double hz, double level);
    // Ramps down to silence; Sounding() turns false once the ramp has ended.
    void Release();
    // Silence at once, for a device that went away.
    void Silence();

    // The next samples of the tone; zeros once it is silent.
    void Fill(std::span<int16_t> samples);

    bool Sounding() const { return sounding_; }
    bool Held() const { return held_; }
    double Frequency() const { return hz_; }

  private:
    double RampGain() const;
    void RampTo(double level);
    double NextGain();

    uint32_t rate_;
    double hz_ = 0.0;
    double phase_ = 0.0;  // cycles, in [0, 1)
    bool held_ = false;
    bool sounding_ = false;
    // The ramp: from rampFrom_ to rampTo_ over rampLength_ samples, rampDone_ of them taken.
    double rampFrom_ = 0.0;
    double rampTo_ = 0.0;
    uint32_t rampLength_ = 1;
    uint32_t rampDone_ = 1;
};
