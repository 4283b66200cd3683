// What the precise view shows between readings: live, dimmed and cleared; the strobe's drift; the meter's
// fine scale near zero; the in-tune colours; the target frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/PreciseView.h"
#include "display/PreciseViewModel.h"

namespace {

// Seconds from one reading to the next, 0.032.
constexpr double Hop = 256.0 / 8000.0;

// Without a pitch the note is empty and midi is 0, so a test can tell a kept reading from one that
// has been overwritten. The cents go in either way.
pitch::PitchReading Reading(double time, bool pitched, double cents = 0.0) {
    pitch::PitchReading r;
    r.time_s = time;
    r.pitched = pitched;
    r.cents = cents;
    r.note = pitched ? "A4" : "";
    r.midi = pitched ? 69 : 0;
    return r;
}

// Readings every hop from `from` to `to`, all pitched or all not.
void Feed(PreciseViewState& s, double from, double to, bool pitched, double cents = 0.0) {
    // The last reading falls on `to` only when the span is a whole number of hops: 0 to 1.0 is
    // 31.25 hops, so i runs to 31 and ends at 0.992. The 1e-9 saves the last step when the
    // division lands just under an integer.
    const auto steps = static_cast<int>(std::floor((to - from) / Hop + 1e-9));
    for (int i = 0; i <= steps; ++i) {
        UpdatePreciseView(s, Reading(from + i * Hop, pitched, cents));
    }
}

TEST(PreciseShade, LiveWhilePitchedDimmedAtOnceWhenItStopsClearedAfterTheDimTime) {
    PreciseViewState s;
    EXPECT_EQ(ShadeOf(s), NoteShade::Cleared) << "nothing shown yet";
    Feed(s, 0.0, 1.0, true);
    EXPECT_EQ(ShadeOf(s), NoteShade::Live);
    UpdatePreciseView(s, Reading(s.now_s + Hop, false));
    EXPECT_EQ(ShadeOf(s), NoteShade::Dimmed) << "the first reading without a pitch dims";
    EXPECT_EQ(s.shown.note, "A4") << "the dimmed reading is the last pitched one";
    // The dim time is counted from this last pitched reading, not from the first one without a
    // pitch. The two feeds below end on either side of the limit: the first at least a hop before
    // it, the second past it by at most a hop.
    const double stopped = s.lastPitched_s;
    Feed(s, s.now_s + Hop, stopped + DimSeconds - Hop, false);
    EXPECT_EQ(ShadeOf(s), NoteShade::Dimmed);
    Feed(s, s.now_s + Hop, stopped + DimSeconds + Hop, false);
    EXPECT_EQ(ShadeOf(s), NoteShade::Cleared);
    UpdatePreciseView(s, Reading(s.now_s + Hop, true));
    EXPECT_EQ(ShadeOf(s), NoteShade::Live);
}

TEST(PreciseStrobe, StandsStillInTuneAndDriftsWithTheSignOfTheError) {
    struct Case {
        double cents;
        double seconds;
        double expectedPixels;  // unwrapped drift
    };
    const Case cases[] = {
        {0.0, 10.0, 0.0},
        {0.1, 3.0, 0.1 * StrobePixelsPerCentSecond * 3.0},  // a tenth of a cent: 3 pixels in 3 s
        {-0.1, 3.0, -0.1 * StrobePixelsPerCentSecond * 3.0},
        {1.0, 0.5, 1.0 * StrobePixelsPerCentSecond * 0.5},
    };
    for (const Case& c : cases) {
        PreciseViewState s;
        // The first reading only gives the drift a starting time, so the phase is measured from
        // after it.
        UpdatePreciseView(s, Reading(0.0, true, c.cents));
        const double start = s.strobePhase;
        Feed(s, Hop, c.seconds, true, c.cents);
        // The phase wraps at the period, so the difference is folded to the nearest value around
        // zero, as is the expected drift. Feed may stop up to a hop early: at 1 cent for 0.5 s the
        // last reading is at 0.48, which gives 4.8 pixels instead of 5. A whole hop at that rate
        // is 0.32 pixels, hence the tolerance of 0.35.
        const double moved = std::remainder(s.strobePhase - start, StrobePeriodPixels);
        EXPECT_NEAR(moved, std::remainder(c.expectedPixels, StrobePeriodPixels), 0.35)
            << c.cents << " cents for " << c.seconds << " s";
    }
}

TEST(PreciseStrobe, FastDriftIsCappedAndAGapInTheReadingsDoesNotSpinIt) {
    PreciseViewState s;
    UpdatePreciseView(s, Reading(0.0, true, 50.0));
    // Uncapped, 50 cents over one hop would move the strobe 16 pixels.
    UpdatePreciseView(s, Reading(Hop, true, 50.0));
    EXPECT_LE(s.strobePhase, StrobePeriodPixels / 3.0 + 1e-9);
    PreciseViewState gap;
    UpdatePreciseView(gap, Reading(0.0, true, 1.0));
    // Five seconds without readings may count as 0.1 s at most, so 1 pixel here instead of 50.
    UpdatePreciseView(gap, Reading(5.0, true, 1.0));
    EXPECT_LE(gap.strobePhase, 1.0 * StrobePixelsPerCentSecond * 0.1 + 1e-9);
    // A NaN added to the phase would stay in every later sum, so such a reading must leave the
    // phase finite.
    UpdatePreciseView(gap, Reading(5.0 + Hop, true, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(std::isfinite(gap.strobePhase));
}

// The scale is two straight pieces. With a half width of 100 the first 5 cents take 40, or 8 per
// cent, and the next 45 share the other 60: 27.5 lies halfway through them, so 40 + 30 = 70.
TEST(PreciseMeter, GivesTheInnerFiveCentsFortyPercentAndStopsAtFifty) {
    struct Case {
        double cents;
        int32_t expected;
    };
    const int32_t half = 100;
    const Case cases[] = {
        {0.0, 0},   {1.0, 8},    {-1.0, -8},  {5.0, 40},     {-5.0, -40},
        {27.5, 70}, {50.0, 100}, {80.0, 100}, {-80.0, -100}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(MeterOffset(c.cents, half), c.expected) << c.cents;
    }
}

// Each limit belongs to the better state: exactly 1 cent is still InTune and exactly 5 is still
// Close, on the flat side too.
TEST(PreciseTune, GreenWithinACentYellowWithinFiveRedBeyond) {
    struct Case {
        double cents;
        TuneState expected;
    };
    const Case cases[] = {{0.0, TuneState::InTune}, {1.0, TuneState::InTune}, {-1.0, TuneState::InTune},
                          {1.01, TuneState::Close}, {-5.0, TuneState::Close}, {5.01, TuneState::Out},
                          {-40.0, TuneState::Out}};
    for (const Case& c : cases) {
        EXPECT_EQ(TuneOf(c.cents), c.expected) << c.cents;
    }
}

// Each semitone is a factor of 2^(1/12) counted from note 69: note 40 is 29 below, 440 *
// 2^(-29/12) = 82.4069, and note 81 is an octave above, so 415 doubles to 830.
TEST(PreciseTarget, IsTheEqualTemperedNoteAtTheGivenA4) {
    EXPECT_DOUBLE_EQ(TargetFrequency(69, 440.0), 440.0);
    EXPECT_NEAR(TargetFrequency(40, 440.0), 82.4069, 1e-4);
    EXPECT_NEAR(TargetFrequency(81, 415.0), 830.0, 1e-9);
}

// The cents text: a second decimal below a tenth of a cent of error; a value that shows as zero has no
// sign whichever side of zero it lies; an error bar below the last digit reads "<0.01".
TEST(PreciseCentsText, ZeroHasNoSignAndATinyErrorBarSaysSo) {
    struct Case {
        double cents, sigma;
        const wchar_t* text;
    };
    // The sign is settled after rounding, and sigma picks the decimals: -0.04 with sigma 0.5
    // rounds to 0.0 and loses its sign, while -0.006 with sigma 0.05 keeps two decimals and stays
    // -0.01. A sigma of 0.004 would round to 0.00 and reads "<0.01", but 0.005 is shown as 0.01.
    const Case cases[] = {
        {3.24, 0.4, L"+3.2 \u00B1 0.4 \u00A2"},      {-3.26, 0.4, L"-3.3 \u00B1 0.4 \u00A2"},
        {0.79, 0.004, L"+0.79 \u00B1 <0.01 \u00A2"}, {-0.001, 0.02, L"0.00 \u00B1 0.02 \u00A2"},
        {0.004, 0.001, L"0.00 \u00B1 <0.01 \u00A2"}, {-0.0, 0.0, L"0.00 \u00B1 <0.01 \u00A2"},
        {-0.04, 0.5, L"0.0 \u00B1 0.5 \u00A2"},      {-0.006, 0.05, L"-0.01 \u00B1 0.05 \u00A2"},
        {12.0, 0.005, L"+12.00 \u00B1 0.01 \u00A2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CentsText(c.cents, c.sigma), c.text) << c.cents << " +- " << c.sigma;
    }
}

}  // namespace
