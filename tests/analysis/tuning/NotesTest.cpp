/*
 * Pins down the arithmetic of the tuner's pitch functions: text becomes a reference A4, a MIDI
 * number or a pitch class, and MIDI numbers, frequencies and cents are turned into one another.
 * The parsers run over inputs with their expected results, refusals included, while the frequency
 * functions are compared with known values within a stated tolerance. The reference pitch is an
 * argument of the calls that depend on it, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/tuning/Notes.h"

namespace tuning {
namespace {

struct A4Case {
    const char* name;
    const char* text;
    double expected;      // NAN when the text is refused
    const char* message;  // part of the refusal
};

class A4Parse : public testing::TestWithParam<A4Case> {};

TEST_P(A4Parse, AcceptsTenthsInRangeAndNamesWhatIsWrong) {
    const A4Case& c = GetParam();
    const auto parsed = ParseA4(c.text);
    // NAN marks a refusal, and it compares unequal even to itself, so the case has to be told by
    // isnan and not by ==.
    if (std::isnan(c.expected)) {
        EXPECT_FALSE(parsed.value) << c.text << " read as " << parsed.value.value_or(0);
        EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
    } else {
        ASSERT_TRUE(parsed.value) << parsed.error;
        EXPECT_EQ(*parsed.value, c.expected);
        EXPECT_TRUE(parsed.error.empty());
    }
}

// 399.9 and 480.1 lie one step outside limits that are themselves accepted. 1e400 is beyond the
// largest double, about 1.8e308, and is expected to get the 'frequency in Hz' message, not the
// 'finite' one that inf gets.
INSTANTIATE_TEST_SUITE_P(
    Cases, A4Parse,
    testing::Values(A4Case{"Default", "440", 440.0, ""}, A4Case{"Orchestra", "442.0", 442.0, ""},
                    A4Case{"Baroque", "415.3", 415.3, ""}, A4Case{"Blanks", " 443 ", 443.0, ""},
                    A4Case{"Lowest", "400", 400.0, ""}, A4Case{"Highest", "480.0", 480.0, ""},
                    A4Case{"Zero", "0", NAN, "between 400 and 480"},
                    A4Case{"Negative", "-440", NAN, "between 400 and 480"},
                    A4Case{"BelowRange", "399.9", NAN, "between 400 and 480"},
                    A4Case{"AboveRange", "480.1", NAN, "between 400 and 480"},
                    A4Case{"NotANumber", "nan", NAN, "finite"}, A4Case{"Infinite", "inf", NAN, "finite"},
                    A4Case{"FinerThanATenth", "442.05", NAN, "steps of 0.1"},
                    A4Case{"Word", "concert", NAN, "'concert'"}, A4Case{"Empty", "", NAN, "frequency in Hz"},
                    A4Case{"Unit", "440Hz", NAN, "'440Hz'"}, A4Case{"Huge", "1e400", NAN, "frequency in Hz"}),
    [](const auto& info) { return std::string(info.param.name); });

// Twenty-five steps of 0.1 must give 442.5 exactly; adding 0.1 over and over in binary would pile
// up rounding error and fail the equality. A step past an end gives the end itself: 479.95 plus
// 1.0 is 480.95, which becomes 480.
TEST(A4Step, MovesByTenthsWithoutDriftAndStopsAtTheEnds) {
    double a4 = 440.0;
    for (int i = 0; i < 25; ++i) a4 = StepA4(a4, 1);
    EXPECT_EQ(a4, 442.5);
    EXPECT_EQ(StepA4(479.95, 10), 480.0);
    EXPECT_EQ(StepA4(400.0, -1), 400.0);
    EXPECT_EQ(StepA4(415.3, -3), 415.0);
}

struct NameCase {
    const char* text;
    int midi;  // -1 when refused
};

// A number is 12 * (octave + 1) + pitch class, with the accidental added last, so B#3 is 48 + 11 +
// 1 = 60 and Cb4 is 60 - 1 = 59. G#9 would be 128 and C-2 would be -12, both outside 0 to 127.
TEST(NoteNames, ParseScientificPitchNotationWithSharpsAndFlats) {
    const NameCase cases[] = {{"C4", 60},       {"A4", 69},  {"a#4", 70}, {"Bb4", 70}, {"B\u266D4", 70},
                              {"F\u266F3", 54}, {"E2", 40},  {"B0", 23},  {"C-1", 0},  {"G9", 127},
                              {"B#3", 60},      {"Cb4", 59}, {"G#9", -1}, {"C-2", -1}, {"H2", -1},
                              {"E", -1},        {"E2x", -1}, {"", -1},    {"4", -1},   {"Ebb2", -1}};
    for (const NameCase& c : cases) {
        const auto midi = ParseNoteName(c.text);
        // 0 could not stand for a refusal here, because it is a real result, that of C-1.
        EXPECT_EQ(midi.value_or(-1), c.midi) << c.text;
    }
}

TEST(NoteNames, FormatWithTheOctaveChangingAtC) {
    const std::pair<int, const char*> cases[] = {{60, "C4"},  {59, "B3"}, {70, "A#4"}, {21, "A0"},
                                                 {11, "B-1"}, {0, "C-1"}, {127, "G9"}, {28, "E1"}};
    for (const auto& [midi, name] : cases) {
        EXPECT_EQ(NoteNameOf(midi), name) << midi;
        EXPECT_EQ(ParseNoteName(name).value_or(-1), midi) << name;
    }
}

TEST(PitchClasses, ParseLettersAndAccidentalsOnly) {
    EXPECT_EQ(ParsePitchClass("C").value_or(-1), 0);
    EXPECT_EQ(ParsePitchClass("f#").value_or(-1), 6);
    EXPECT_EQ(ParsePitchClass("Bb").value_or(-1), 10);
    EXPECT_EQ(ParsePitchClass("Cb").value_or(-1), 11);
    EXPECT_EQ(ParsePitchClass("E\u266F").value_or(-1), 5);
    EXPECT_FALSE(ParsePitchClass("C4"));
    EXPECT_FALSE(ParsePitchClass("X"));
    EXPECT_FALSE(ParsePitchClass(""));
}

TEST(Frequencies, EqualTemperamentAndCentsAgreeWithTheTables) {
    EXPECT_NEAR(EqualTemperedHz(60, 440.0), 261.6256, 1e-4);
    EXPECT_NEAR(EqualTemperedHz(40, 442.0), 82.7815, 1e-4);
    EXPECT_NEAR(MidiOf(82.4069, 440.0), 40.0, 1e-5);
    EXPECT_NEAR(CentsBetween(441.0, 440.0), 3.9302, 1e-4);
    EXPECT_NEAR(CentsBetween(439.0, 440.0), -3.9392, 1e-4);
    EXPECT_DOUBLE_EQ(EqualTemperedHz(69, 440.0), 440.0);
    EXPECT_NEAR(EqualTemperedHz(40, 440.0), 82.4069, 1e-4);
    EXPECT_NEAR(EqualTemperedHz(81, 415.0), 830.0, 1e-9);
    EXPECT_NEAR(HzAtCents(440.0, 1200.0), 880.0, 1e-9);
    EXPECT_NEAR(HzAtCents(441.0, -3.9302), 440.0, 1e-4);
    EXPECT_NEAR(SemitonesFromA4(220.0, 440.0), -12.0, 1e-12);
}

TEST(Frequencies, CentsFromTheNearestNote) {
    EXPECT_NEAR(CentsFromNearestNote(440.0, 440.0), 0.0, 1e-9);
    EXPECT_NEAR(CentsFromNearestNote(440.0 * std::pow(2.0, 0.3 / 12), 440.0), 30.0, 1e-9);
    // 0.7 of a semitone above A4 is nearer to the next note, so the reading is 70 - 100 = -30
    // cents.
    EXPECT_NEAR(CentsFromNearestNote(440.0 * std::pow(2.0, 0.7 / 12), 440.0), -30.0, 1e-9);
    EXPECT_NEAR(CentsFromNearestNote(261.6256, 440.0), 0.0, 1e-3);                             // middle C
    // Measured from 442 this is about 11.7 cents; from 440 it would be about 19.6, so a function
    // that ignored its second argument would fail.
    EXPECT_NEAR(CentsFromNearestNote(445.0, 442.0), 1200.0 * std::log2(445.0 / 442.0), 1e-9);  // another A4
}

}  // namespace
}  // namespace tuning
