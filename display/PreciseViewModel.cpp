/*
 * Folds pitch readings one by one into the view state, and turns that state into a shade, a tune
 * colour class and needle offsets. The tuned overload only rewrites note and cents, then hands
 * over to the plain one. There the strobe drifts first, while now_s still holds the previous
 * reading's time; then the clock and shown reading move on, and the ring takes the reading,
 * pitched or not.
 */
#include "display/PreciseViewModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double FineCents = 5.0;
constexpr double FineShare = 0.4;
constexpr double MeterCents = 50.0;
constexpr double LongestStep = 0.1;  // seconds: a gap in the readings does not spin the strobe

void Remember(PreciseViewState& state, const pitch::PitchReading& reading) {
    const auto size = static_cast<uint32_t>(state.history.size());
    state.history[state.historyHead] = {reading.time_s, reading.cents, reading.pitched};
    state.historyHead = (state.historyHead + 1) % size;
    state.historyCount = std::min(state.historyCount + 1, size);
}

void DriftStrobe(PreciseViewState& state, const pitch::PitchReading& reading) {
    if (!reading.pitched || !std::isfinite(reading.cents)) {
        return;
    }
    // A time that runs backwards gives 0, and a two-second gap counts as 0.1 s.
    const double step = std::clamp(reading.time_s - state.now_s, 0.0, LongestStep);
    const double limit = StrobePeriodPixels / 3.0;
    const double move = std::clamp(reading.cents * StrobePixelsPerCentSecond * step, -limit, limit);
    // The added period keeps the sum positive, since fmod keeps the sign of its argument: phase 2
    // with move -5 gives 21, not -3.
    state.strobePhase = std::fmod(state.strobePhase + move + StrobePeriodPixels, StrobePeriodPixels);
}

}  // namespace

void UpdatePreciseView(PreciseViewState& state, const pitch::PitchReading& reading) {
    DriftStrobe(state, reading);
    state.now_s = reading.time_s;
    if (reading.pitched) {
        state.shown = reading;
        state.hasShown = true;
        state.lastPitched_s = reading.time_s;
    }
    Remember(state, reading);
}

void UpdatePreciseView(PreciseViewState& state, const pitch::PitchReading& reading,
                       const tuning::Tuning& tuning) {
    if (!reading.pitched) {
        UpdatePreciseView(state, reading);
        return;
    }
    const auto tuned = tuning::ReadFrequency(reading.frequency_hz, tuning);
    // A pitch the tuning cannot place counts as unpitched, so the previous note and its target
    // stay and dim.
    if (!tuned) {
        pitch::PitchReading none = reading;
        none.pitched = false;
        UpdatePreciseView(state, none);
        return;
    }
    pitch::PitchReading written = reading;
    written.note = tuned->note;
    written.midi = tuned->writtenMidi;
    written.cents = tuned->cents;
    UpdatePreciseView(state, written);
    state.shownTarget_hz = tuned->targetHz;
    state.shownString = tuned->stringNumber;
    state.shownStringName = tuned->stringName;
}

// Comparing times with == is exact here: both fields were copied from the same reading's time_s.
NoteShade ShadeOf(const PreciseViewState& state) {
    if (!state.hasShown || state.now_s - state.lastPitched_s >= DimSeconds) {
        return NoteShade::Cleared;
    }
    return state.lastPitched_s == state.now_s ? NoteShade::Live : NoteShade::Dimmed;
}

// NaN fails both comparisons and comes out as Out.
TuneState TuneOf(double cents) {
    const double size = std::fabs(cents);
    return size <= InTuneCents ? TuneState::InTune : size <= CloseCents ? TuneState::Close : TuneState::Out;
}

double TargetFrequency(int midi, double a4) {
    return a4 * std::exp2((midi - 69) / 12.0);
}

// With half = 100, 5 cents give 40 and 27.5 cents give 70; both slopes meet at FineShare, so the
// needle does not jump.
int32_t MeterOffset(double cents, int32_t half) {
    if (!std::isfinite(cents)) {
        return 0;
    }
    const double size = std::min(std::fabs(cents), MeterCents);
    const double share = size <= FineCents
                             ? size / FineCents * FineShare
                             : FineShare + (size - FineCents) / (MeterCents - FineCents) * (1.0 - FineShare);
    const auto offset = static_cast<int32_t>(std::lround(share * half));
    return cents < 0 ? -offset : offset;
}
