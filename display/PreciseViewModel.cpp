/*
 * Folds pitch readings, one at a time, into the state that the drawing code reads. Both updates
 * first settle the note, its cents and the target, then go through one common step that drifts the
 * strobe, moves the clock on and adds one history entry. Time comes only from the readings, so
 * strobe and fading stand still while none arrive. The remaining functions derive shades, offsets
 * and string cells without changing the state.
 */
#include "display/PreciseViewModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double FineCents = 5.0;
constexpr double FineShare = 0.4;
constexpr double MeterCents = 50.0;
constexpr double LongestStep = 0.1;  // seconds: a gap in the readings does not spin the strobe
constexpr double NoCentre = std::numeric_limits<double>::quiet_NaN();

// Positive when hz is above the target: 442 Hz against 440 Hz gives about +7.85. A zero or
// negative frequency gives NaN, which marks a missing centre.
double CentsAgainst(double hz, double target) {
    return hz > 0.0 && target > 0.0 ? 1200.0 * std::log2(hz / target) : NoCentre;
}

void Remember(PreciseViewState& state, const pitch::PitchReading& reading, double centre) {
    const auto size = static_cast<uint32_t>(state.history.size());
    state.history[state.historyHead] = {reading.time_s, reading.cents, centre, reading.pitched};
    // Once the ring is full, the head wraps onto the oldest entry and the count stays at the
    // array's size.
    state.historyHead = (state.historyHead + 1) % size;
    state.historyCount = std::min(state.historyCount + 1, size);
}

void DriftStrobe(PreciseViewState& state, const pitch::PitchReading& reading) {
    if (!reading.pitched || !std::isfinite(reading.cents)) {
        return;
    }
    // Measured from the previous reading's time, so a time that runs backwards counts as no step.
    const double step = std::clamp(reading.time_s - state.now_s, 0.0, LongestStep);
    const double move =
        std::clamp(reading.cents * StrobePeriodsPerCentSecond * step, -StrobeLargestStep, StrobeLargestStep);
    // Five cents over 0.03 s move the phase by 0.06. The added 1.0 keeps the sum positive for a
    // flat note, because fmod would otherwise return a negative phase.
    state.strobePhase = std::fmod(state.strobePhase + move + 1.0, 1.0);
}

// Takes a reading whose note and cents are already those to show; `target` is what the cents are against.
void Take(PreciseViewState& state, const pitch::PitchReading& reading, double target) {
    // Must come before now_s is overwritten, since the drift needs the time of the previous
    // reading.
    DriftStrobe(state, reading);
    state.now_s = reading.time_s;
    double centre = NoCentre;
    if (reading.pitched) {
        state.shown = reading;
        state.hasShown = true;
        state.lastPitched_s = reading.time_s;
        state.shownTarget_hz = target;
        centre = CentsAgainst(reading.mean_hz, target);
        state.shownCentre = centre;
    }
    // Pitchless readings are stored too, with a NaN centre, so the history keeps the gaps.
    Remember(state, reading, centre);
}

// The tuning without its instrument: what names the note heard.
const tuning::Tuning& Chromatic(const tuning::Tuning& tuning, tuning::Tuning& copy) {
    if (tuning.instrument.strings.empty()) {
        return tuning;
    }
    // The caller owns the copy because the returned reference points into it and must outlive this
    // call.
    copy = tuning;
    copy.instrument.strings.clear();
    return copy;
}

}  // namespace

void UpdatePreciseView(PreciseViewState& state, const pitch::PitchReading& reading) {
    // The estimator's cents are against its own equal-tempered note, so that note is the target.
    const double target = reading.pitched ? reading.frequency_hz * std::exp2(-reading.cents / 1200.0) : 0.0;
    Take(state, reading, reading.pitched ? target : state.shownTarget_hz);
}

void UpdatePreciseView(PreciseViewState& state, const pitch::PitchReading& reading,
                       const tuning::Tuning& tuning) {
    tuning::Tuning copy;
    const auto heard =
        reading.pitched ? tuning::ReadFrequency(reading.frequency_hz, Chromatic(tuning, copy)) : std::nullopt;
    if (!heard) {
        // A pitched reading that the tuning cannot name is taken as pitchless: time moves on,
        // while the note and string shown before stay.
        pitch::PitchReading none = reading;
        none.pitched = false;
        Take(state, none, state.shownTarget_hz);
        return;
    }
    pitch::PitchReading shown = reading;
    shown.note = heard->note;
    shown.midi = heard->writtenMidi;
    shown.cents = heard->cents;
    double target = heard->targetHz;
    int string = 0;
    std::string stringName;
    double stringCents = 0.0;
    TuneWay way = TuneWay::None;
    const auto nearest = tuning.instrument.strings.empty()
                             ? std::nullopt
                             : tuning::ReadFrequency(reading.frequency_hz, tuning);
    if (nearest) {
        string = nearest->stringNumber;
        stringName = nearest->stringName;
        stringCents = nearest->cents;
        // The limit is exclusive: 99 cents off is read against the string, 100 cents off keeps the
        // note's own cents and sets a direction instead.
        if (std::fabs(stringCents) < StringReachCents) {
            shown.cents = stringCents;
            target = nearest->targetHz;
        } else {
            way = stringCents > 0.0 ? TuneWay::Down : TuneWay::Up;
        }
    }
    Take(state, shown, target);
    // Written only when a note was heard, so these fields always belong to the same reading as
    // state.shown.
    state.shownString = string;
    state.shownStringName = stringName;
    state.stringCents = stringCents;
    state.way = way;
}

// With the last pitch at 10.0 s, the note is live before 10.1 s, dimmed from there and cleared
// from 11.5 s.
NoteShade ShadeOf(const PreciseViewState& state) {
    const double since = state.now_s - state.lastPitched_s;
    if (!state.hasShown || since >= DimSeconds) {
        return NoteShade::Cleared;
    }
    return since < LiveHoldSeconds ? NoteShade::Live : NoteShade::Dimmed;
}

// Both limits are inclusive and the sign is ignored; NaN fails both comparisons and gives Out.
TuneState TuneOf(double cents) {
    const double size = std::fabs(cents);
    return size <= InTuneCents ? TuneState::InTune : size <= CloseCents ? TuneState::Close : TuneState::Out;
}

double TargetFrequency(int midi, double a4) {
    return a4 * std::exp2((midi - 69) / 12.0);
}

// Two straight pieces that meet at five cents. With a half of 100, 5 cents give 40, 27.5 give 70,
// and 50 or more give 100; NaN and infinity rest at the centre.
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

std::vector<StringCell> StringRow(const PreciseViewState& state, const tuning::Tuning& tuning) {
    std::vector<StringCell> row;
    for (size_t i = 0; i < tuning.instrument.strings.size(); ++i) {
        const tuning::TunedReading target = tuning::TargetOfString(i, tuning);
        StringCell cell{target.stringName, target.stringNumber, false, TuneWay::None};
        // hasShown keeps the row dark before the first note. Afterwards the last string stays lit
        // through pitchless readings.
        if (state.hasShown && state.shownString == cell.number) {
            cell.lit = true;
            cell.way = state.way;
        }
        row.push_back(cell);
    }
    return row;
}
