// The note the precise view shows is the note heard, with the instrument's nearest string beside it: a
// table of tones against strings; and the moving readings with their centre, as the strip keeps them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "display/PreciseViewModel.h"

namespace {

pitch::PitchReading Heard(double hz, double time = 0.0, double meanHz = 0.0) {
    pitch::PitchReading r;
    r.time_s = time;
    r.pitched = true;
    r.frequency_hz = hz;
    r.cents_sigma = 0.05;
    r.mean_hz = meanHz;
    return r;
}

tuning::Tuning With(const char* instrument) {
    tuning::Tuning t = tuning::DefaultTuning();
    t.instrument = *tuning::ParseInstrument(instrument, {}).value;
    return t;
}

std::string LitString(const std::vector<StringCell>& row) {
    for (const StringCell& cell : row) {
        if (cell.lit) {
            return cell.name;
        }
    }
    return "";
}

struct ToneCase {
    const char* instrument;
    double hz;
    const char* note;    // the big note: the note heard
    const char* string;  // the lit string ("" for none)
    TuneWay way;
    double cents;  // what the needle shows: against the string within its reach, else the note's own
};

// Guitar E2 A2 D3 G3 B3 E4, violin G3 D4 A4 E5. 155 Hz is D#3 but within a semitone of the D string,
// so its cents are the string's; 160 Hz is past it and says "down"; 98 Hz (G2) is nearest the A string
// (-200 c) and says "up".
const ToneCase ToneCases[] = {
    {"guitar", 392.0, "G4", "E4", TuneWay::Down, 0.02},
    {"guitar", 440.0, "A4", "E4", TuneWay::Down, 0.0},
    {"guitar", 111.0, "A2", "A2", TuneWay::None, 15.67},
    {"guitar", 81.6, "E2", "E2", TuneWay::None, -17.03},
    {"guitar", 155.0, "D#3", "D3", TuneWay::None, 93.72},
    {"guitar", 160.0, "D#3", "D3", TuneWay::Down, 48.68},
    {"guitar", 98.0, "G2", "A2", TuneWay::Up, 0.02},
    {"guitar", 60.0, "B1", "E2", TuneWay::Up, -49.36},
    {"violin", 440.0, "A4", "A4", TuneWay::None, 0.0},
    {"violin", 1000.0, "B5", "E5", TuneWay::Down, 21.31},
    {"chromatic", 392.0, "G4", "", TuneWay::None, 0.02},
};

TEST(PreciseNote, IsTheNoteHeardWithTheNearestStringBesideIt) {
    for (const ToneCase& c : ToneCases) {
        SCOPED_TRACE(std::string(c.instrument) + " " + std::to_string(c.hz) + " Hz");
        const tuning::Tuning t = With(c.instrument);
        PreciseViewState s;
        UpdatePreciseView(s, Heard(c.hz), t);
        EXPECT_EQ(s.shown.note, c.note);
        const std::vector<StringCell> row = StringRow(s, t);
        EXPECT_EQ(row.size(), t.instrument.strings.size());
        EXPECT_EQ(LitString(row), c.string);
        EXPECT_EQ(s.way, c.way);
        EXPECT_NEAR(s.shown.cents, c.cents, 0.01);
        const double target = c.hz / std::exp2(c.cents / 1200.0);
        EXPECT_NEAR(s.shownTarget_hz, target, 0.01) << "the cents' own target";
    }
}

TEST(PreciseNote, StringRowIsLowToHighAndNothingIsLitBeforeANote) {
    const tuning::Tuning t = With("guitar");
    PreciseViewState s;
    const std::vector<StringCell> row = StringRow(s, t);
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row.front().name, "E2");
    EXPECT_EQ(row.front().number, 6);
    EXPECT_EQ(row.back().name, "E4");
    EXPECT_EQ(LitString(row), "");
    EXPECT_TRUE(StringRow(s, tuning::DefaultTuning()).empty());
}

// A +-25 cent vibrato at 5.5 Hz around A4 with its centre 2 cents flat: the strip keeps the moving
// cents from one end to the other and the centre beside them; the strobe turns both ways.
TEST(PreciseMovement, TheStripFollowsAVibratoAndKeepsItsCentre) {
    const tuning::Tuning t = tuning::DefaultTuning();
    const double centreHz = 440.0 * std::exp2(-2.0 / 1200.0);
    PreciseViewState s;
    double lowest = 1e9, highest = -1e9, previous = 0.0;
    int forward = 0, backward = 0;
    for (int i = 0; i < 60; ++i) {
        const double time = i * 256.0 / 8000.0;
        const double cents = -2.0 + 25.0 * std::sin(2.0 * std::numbers::pi * 5.5 * time);
        UpdatePreciseView(s, Heard(440.0 * std::exp2(cents / 1200.0), time, centreHz), t);
        lowest = std::min(lowest, s.shown.cents);
        highest = std::max(highest, s.shown.cents);
        EXPECT_NEAR(s.shownCentre, -2.0, 1e-6);
        const double step = std::remainder(s.strobePhase - previous, 1.0);
        forward += step > 1e-6 ? 1 : 0;
        backward += step < -1e-6 ? 1 : 0;
        previous = s.strobePhase;
    }
    EXPECT_LT(lowest, -25.0);
    EXPECT_GT(highest, 21.0);
    EXPECT_GT(forward, 10);
    EXPECT_GT(backward, 10);
    const CentsPoint& last = s.history[(s.historyHead + s.history.size() - 1) % s.history.size()];
    EXPECT_DOUBLE_EQ(last.cents, s.shown.cents);
    EXPECT_NEAR(last.centre, -2.0, 1e-6);
}

}  // namespace
