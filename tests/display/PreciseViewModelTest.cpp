// What the precise view shows between readings: live, dimmed and cleared; the strobe's drift; the meter's
// fine scale near zero; the in-tune colours; the target frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/PreciseText.h"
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

TEST(PreciseShade, LiveWhilePitchedDimmedAfterTheHoldClearedAfterTheDimTime) {
    PreciseViewState s;
    EXPECT_EQ(ShadeOf(s), NoteShade::Cleared) << "nothing shown yet";
    Feed(s, 0.0, 1.0, true);
    EXPECT_EQ(ShadeOf(s), NoteShade::Live);
    const double stopped = s.lastPitched_s;
    Feed(s, stopped + Hop, stopped + LiveHoldSeconds - 0.01, false);
    EXPECT_EQ(ShadeOf(s), NoteShade::Live) << "a re-pluck's short gap keeps the live shade";
    Feed(s, s.now_s + Hop, stopped + LiveHoldSeconds + Hop, false);
    EXPECT_EQ(ShadeOf(s), NoteShade::Dimmed) << "a longer one dims";
    EXPECT_EQ(s.shown.note, "A4") << "the dimmed reading is the last pitched one";
    Feed(s, s.now_s + Hop, stopped + DimSeconds - Hop, false);
    EXPECT_EQ(ShadeOf(s), NoteShade::Dimmed);
    Feed(s, s.now_s + Hop, stopped + DimSeconds + Hop, false);
    EXPECT_EQ(ShadeOf(s), NoteShade::Cleared);
    UpdatePreciseView(s, Reading(s.now_s + Hop, true));
    EXPECT_EQ(ShadeOf(s), NoteShade::Live);
}

// Re-plucks of one string every half second, each with a 60 ms pitchless gap: never a grey frame.
TEST(PreciseShade, RepluckingTheSameNoteNeverDims) {
    PreciseViewState s;
    for (int pluck = 0; pluck < 4; ++pluck) {
        const double start = pluck * 0.5;
        Feed(s, start, start + 0.44, true);
        for (double t = start + 0.44 + Hop; t < start + 0.5; t += Hop) {
            UpdatePreciseView(s, Reading(t, false));
            EXPECT_EQ(ShadeOf(s), NoteShade::Live) << "at " << t << " s";
        }
    }
}

TEST(PreciseStrobe, StandsStillInTuneAndDriftsWithTheSignOfTheError) {
    struct Case {
        double cents;
        double seconds;
        double expectedPeriods;  // unwrapped drift
    };
    const Case cases[] = {
        {0.0, 10.0, 0.0},
        {0.1, 25.0, 1.0},  // a tenth of a cent: one stripe period in 25 s, at any window size
        {-0.1, 3.0, -0.1 * StrobePeriodsPerCentSecond * 3.0},
        {1.0, 0.5, 1.0 * StrobePeriodsPerCentSecond * 0.5},
    };
    for (const Case& c : cases) {
        PreciseViewState s;
        UpdatePreciseView(s, Reading(0.0, true, c.cents));
        const double start = s.strobePhase;
        Feed(s, Hop, c.seconds, true, c.cents);
        const double moved = std::remainder(s.strobePhase - start, 1.0);
        EXPECT_NEAR(moved, std::remainder(c.expectedPeriods, 1.0), 0.015)
            << c.cents << " cents for " << c.seconds << " s";
    }
}

TEST(PreciseStrobe, FastDriftIsCappedAndAGapInTheReadingsDoesNotSpinIt) {
    PreciseViewState s;
    UpdatePreciseView(s, Reading(0.0, true, 50.0));
    UpdatePreciseView(s, Reading(Hop, true, 50.0));
    EXPECT_LE(s.strobePhase, StrobeLargestStep + 1e-9);
    PreciseViewState gap;
    UpdatePreciseView(gap, Reading(0.0, true, 1.0));
    UpdatePreciseView(gap, Reading(5.0, true, 1.0));
    EXPECT_LE(gap.strobePhase, 1.0 * StrobePeriodsPerCentSecond * 0.1 + 1e-9);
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

// The texts with their figure spaces shown as '_' and their minus signs as '-'.
std::wstring Readable(std::wstring text) {
    for (wchar_t& c : text) {
        c = c == FigureSpace ? L'_' : c == L'\u2212' ? L'-' : c;
    }
    return text;
}

// The cents text: a second decimal below a tenth of a cent of error; a value that shows as zero has no
// sign whichever side of zero it lies; an error bar below the last digit reads "<0.01"; within an error
// bar class every text has its digits in the same places (padded with figure spaces).
TEST(PreciseCentsText, ZeroHasNoSignATinyErrorBarSaysSoAndTheDigitsKeepTheirPlaces) {
    struct Case {
        double cents, sigma;
        const wchar_t* text;
    };
    const Case cases[] = {
        {3.24, 0.4, L"_+3.2 \u00B1 _0.4 \u00A2"},      {-3.26, 0.4, L"_-3.3 \u00B1 _0.4 \u00A2"},
        {-13.26, 12.0, L"-13.3 \u00B1 12.0 \u00A2"},   {0.79, 0.004, L"_+0.79 \u00B1 <0.01 \u00A2"},
        {-0.001, 0.02, L"__0.00 \u00B1 _0.02 \u00A2"}, {0.004, 0.001, L"__0.00 \u00B1 <0.01 \u00A2"},
        {-0.0, 0.0, L"__0.00 \u00B1 <0.01 \u00A2"},    {-0.04, 0.5, L"__0.0 \u00B1 _0.5 \u00A2"},
        {-0.006, 0.05, L"_-0.01 \u00B1 _0.05 \u00A2"}, {12.0, 0.005, L"+12.00 \u00B1 _0.01 \u00A2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Readable(CentsText(c.cents, c.sigma)), c.text) << c.cents << " +- " << c.sigma;
    }
    for (const double sigma : {0.05, 0.5}) {
        const size_t length = CentsText(0.0, sigma).size();
        for (double cents = -49.9; cents < 50.0; cents += 0.37) {
            EXPECT_EQ(CentsText(cents, sigma).size(), length) << cents << " +- " << sigma;
        }
    }
}

TEST(PreciseCentreText, NamedOnlyBeyondTheErrorBar) {
    EXPECT_EQ(Readable(CentreText(-2.34, 0.4)), L"centre -2.3 \u00A2");
    EXPECT_EQ(Readable(CentreText(0.004, 0.05)), L"centre _0.00 \u00A2");
    EXPECT_TRUE(ShowsCentre(10.0, -2.3, 0.4));
    EXPECT_FALSE(ShowsCentre(10.0, 9.7, 0.4)) << "within the error bar";
    EXPECT_FALSE(ShowsCentre(10.0, std::numeric_limits<double>::quiet_NaN(), 0.4)) << "no centre";
}

TEST(PreciseLevelText, DbfsDownToNinetyNineThenSilent) {
    EXPECT_EQ(Readable(LevelText(-23.4)), L"-23 dBFS");
    EXPECT_EQ(Readable(LevelText(-3.0)), L"_-3 dBFS");
    EXPECT_EQ(Readable(LevelText(0.2)), L"__0 dBFS");
    EXPECT_EQ(LevelText(-120.0), L"silent");
}

// WCAG's figures: white on black 21, a colour on itself 1, #767676 on white just above 4.5; the
// settings line's ink on the view's background is readable.
TEST(PreciseContrast, RatiosAndTheSettingsLineAboveFourAndAHalf) {
    EXPECT_NEAR(ContrastRatio(RGB(255, 255, 255), RGB(0, 0, 0)), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(RGB(90, 140, 255), RGB(90, 140, 255)), 1.0, 1e-12);
    EXPECT_NEAR(ContrastRatio(RGB(0x76, 0x76, 0x76), RGB(255, 255, 255)), 4.54, 0.01);
    EXPECT_NEAR(ContrastRatio(RGB(110, 110, 110), RGB(0, 0, 0)), 4.12, 0.01) << "the old grey line";
    EXPECT_GE(ContrastRatio(SettingsInk, PreciseBackground), 4.5);
}

TEST(PreciseSettingsLine, AnUnusualA4AndATranspositionAreMarked) {
    tuning::Tuning t = tuning::DefaultTuning();
    SettingsPieces p = SettingsOf(t);
    EXPECT_EQ(p.a4, L"A4 440.0 Hz");
    EXPECT_FALSE(p.a4Unusual);
    EXPECT_EQ(p.transposition, L"");
    t.a4 = 439.9;
    t.transposition = tuning::Transpositions()[1];
    p = SettingsOf(t);
    EXPECT_EQ(p.a4, L"A4 439.9 Hz");
    EXPECT_TRUE(p.a4Unusual);
    EXPECT_EQ(p.transposition, L"written " + Widen(t.transposition.name));
}

}  // namespace
