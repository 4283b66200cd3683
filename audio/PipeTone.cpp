/*
 * Computes the sine sample by sample from a running phase and a ramped gain. Play and Release only
 * set the ramp's target; Fill advances it, so a released tone goes silent only as further samples
 * are drawn.
 */
#include "audio/PipeTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Both minimums of 1 keep later divisions defined. At 8000 Hz a ramp takes 0.02 * 8000 = 160
// samples.
PipeTone::PipeTone(uint32_t sampleRate)
    : rate_(std::max<uint32_t>(sampleRate, 1)),
      rampLength_(std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(PipeRampSeconds * rate_)))),
      rampDone_(rampLength_) {}

// Halfway through, the cosine is 0 and the shape 0.5, so a ramp from 0 to 0.8 gives 0.4.
double PipeTone::RampGain() const {
    const double shape = (1.0 - std::cos(std::numbers::pi * rampDone_ / rampLength_)) / 2.0;
    return rampFrom_ + (rampTo_ - rampFrom_) * shape;
}

void PipeTone::RampTo(double level) {
    // The ramp starts from wherever the previous one has got to, so a change in mid-ramp is smooth too.
    rampFrom_ = RampGain();
    rampTo_ = level;
    rampDone_ = 0;
}

bool PipeTone::Play(double hz, double level) {
    if (!std::isfinite(hz) || hz <= 0.0 || hz >= rate_ / 2.0) {
        return false;
    }
    if (!sounding_) {
        phase_ = 0.0;
        rampFrom_ = 0.0;
        rampTo_ = 0.0;
        rampDone_ = rampLength_;
    }
    hz_ = hz;
    held_ = true;
    sounding_ = true;
    RampTo(std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 1.0));
    return true;
}

void PipeTone::Release() {
    // Without this test, a repeated release would restart the fade at full length.
    if (held_) {
        held_ = false;
        RampTo(0.0);
    }
}

void PipeTone::Silence() {
    held_ = false;
    sounding_ = false;
    rampFrom_ = rampTo_ = 0.0;
    rampDone_ = rampLength_;
}

double PipeTone::NextGain() {
    if (rampDone_ >= rampLength_) {
        return rampTo_;
    }
    const double gain = RampGain();
    ++rampDone_;
    return gain;
}

void PipeTone::Fill(std::span<int16_t> samples) {
    const double step = hz_ / rate_;
    for (int16_t& sample : samples) {
        if (!sounding_) {
            sample = 0;
            continue;
        }
        const double gain = NextGain();
        sample = static_cast<int16_t>(
            std::lround(PipeFullScale * gain * std::sin(2.0 * std::numbers::pi * phase_)));
        phase_ += step;
        // Dropping whole cycles keeps the phase small, so a long tone loses no precision.
        phase_ -= std::floor(phase_);
        if (!held_ && rampDone_ >= rampLength_) {
            sounding_ = false;  // the fade-out has ended
        }
    }
}
