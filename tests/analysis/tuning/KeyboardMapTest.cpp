// Keyboard mappings: keys to degrees, the reference key's frequency, keys left out, and bad files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/tuning/KeyboardMap.h"
#include "analysis/tuning/ScalaFile.h"
#include "analysis/tuning/Tuning.h"

namespace tuning {
namespace {

// The temperament must be set before MapKeys, which takes it as input. A bad map is recorded as a
// failure and replaced by a default one, since ASSERT needs a function that returns void.
Tuning WithMap(const std::string& scl, const std::string& kbm) {
    Tuning t = DefaultTuning();
    t.temperament = ParseScala(scl, "test.scl").value.value();
    const auto map = ParseKeyboardMap(kbm);
    EXPECT_TRUE(map.value) << map.error;
    const auto keys = MapKeys(t.temperament, map.value.value_or(KeyboardMap{}));
    EXPECT_TRUE(keys.value) << keys.error;
    t.keys = keys.value;
    return t;
}

// Degree 0, the 1/1, is not listed: the seven ratios are degrees 1 to 7, and 2/1 closes the
// octave.
const std::string Ptolemy = "Ptolemy's intense diatonic\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n";

TEST(KeyboardMap, TheUsualTwelveKeyMappingMatchesTheRootedTemperament) {
    const std::string just =
        "Five-limit\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n16/9\n15/8\n2/1\n";
    const Tuning mapped =
        WithMap(just,
                "! the whole keyboard, C4 the 1/1, A4 at 440 Hz\n12\n0\n127\n60\n69\n440.0\n12\n"
                "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");
    Tuning rooted = DefaultTuning();
    rooted.temperament = ParseTemperament("just").value.value();
    // The 88 piano keys, A0 to C8. The inputs are equal-tempered, so D#4 comes in at 311.1 Hz
    // against a just 264 x 6/5 = 316.8, and both tunings must still pick the same key.
    for (int midi = 21; midi <= 108; ++midi) {
        const double hz = EqualTemperedHz(midi, 440.0);
        const auto a = ReadFrequency(hz, mapped);
        const auto b = ReadFrequency(hz, rooted);
        ASSERT_TRUE(a && b);
        EXPECT_NEAR(a->targetHz, b->targetHz, b->targetHz * 1e-12) << midi;
        EXPECT_EQ(a->note, b->note);
        EXPECT_EQ(a->degree, b->degree);
    }
}

TEST(KeyboardMap, ASevenNoteScaleOnTheWhiteKeysLeavesTheBlackOnesOut) {
    // The header lines are map size, first key, last key, middle key, reference key, reference
    // frequency and formal octave. Twelve entries follow from C, with x for a black key; every 12
    // keys up add 7 degrees.
    const Tuning t = WithMap(Ptolemy, "12\n0\n127\n60\n69\n440\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n");
    const struct {
        double hz;
        const char* note;
        double target;
        int degree;
    } cases[] = {
        {440.0, "A4", 440.0, 5},          {264.0, "C4", 264.0, 0},  // 440 / (5/3)
        {275.0, "C4", 264.0, 0},           // C#4 is not played: the nearest played key is C4
        {297.0, "D4", 297.0, 1},           // 264 x 9/8
        {528.0 * 15 / 8, "B5", 990.0, 6},  // an octave up
        {132.0 * 4 / 3, "F3", 176.0, 3},
    };
    // The degree counts within the octave: B5 gives 6, not 13. 275 Hz goes to C4 because it lies
    // 71 c above 264 but 133 c below 297.
    for (const auto& c : cases) {
        const auto r = ReadFrequency(c.hz, t);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->note, c.note) << c.hz;
        EXPECT_NEAR(r->targetHz, c.target, 1e-9) << c.hz;
        EXPECT_EQ(r->degree, c.degree) << c.hz;
    }
}

TEST(KeyboardMap, ALinearMappingGivesEveryKeyTheNextDegreeOfAnyScale) {
    std::string edo19 = "19 equal\n19\n";
    // to_string writes a decimal point, by which a Scala file marks cents: 1200.000000 is an
    // octave, whereas 1200 would be the ratio 1200/1.
    for (int k = 1; k <= 19; ++k) edo19 += std::to_string(k * 1200.0 / 19) + "\n";
    // Only the keys from C4 to G5 are retuned; C4 is the 1/1 at 261.6256 Hz.
    const Tuning t = WithMap(edo19, "0\n60\n79\n60\n60\n261.6256\n19\n");
    // Map size 0 means no entry list: key 60 + k plays degree k. Five steps are 315.8 c, about 314
    // Hz, close to an equal-tempered D#4, yet the name comes from the key, 65. The factor 1.001
    // adds 1.73 c.
    const auto r = ReadFrequency(261.6256 * std::exp2(5 * (1200.0 / 19) / 1200.0) * 1.001, t);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->note, "F4");  // the fifth key above C4 plays degree 5
    EXPECT_EQ(r->degree, 5);
    // The scale text is rounded to six decimals, 315.789474 for 315.7894737, so a tolerance below
    // about 3e-7 c would fail.
    EXPECT_NEAR(r->cents, 1200.0 * std::log2(1.001), 1e-6);
    // Below C4 nothing is played: the lowest played key is the target.
    EXPECT_EQ(ReadFrequency(100.0, t)->note, "C4");
}

TEST(KeyboardMap, StringsTuneToTheirKeysUnderTheMapping) {
    Tuning t = WithMap(Ptolemy, "12\n0\n127\n60\n69\n440\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n");
    t.instrument = ParseInstrument("violin", {}).value.value();
    // 300 Hz is 17 c above the violin's third string, D4, whose target is the mapped 297 Hz rather
    // than the equal-tempered 293.66.
    const auto d = ReadFrequency(300.0, t);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->stringNumber, 3);
    EXPECT_NEAR(d->targetHz, 297.0, 1e-9);  // D4 is the second degree: 264 x 9/8
}

// text is a std::string so that the Binary case can hold a NUL byte, with its length of 6 given
// explicitly. name becomes part of the test's name, so it must be unique and hold letters only.
struct BadMap {
    const char* name;
    std::string text;
    const char* message;
};

class KeyboardMapRefuses : public testing::TestWithParam<BadMap> {};

TEST_P(KeyboardMapRefuses, WithTheLineAndTheReason) {
    const auto map = ParseKeyboardMap(GetParam().text);
    EXPECT_FALSE(map.value);
    EXPECT_NE(map.error.find(GetParam().message), std::string::npos) << map.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardMapRefuses,
    testing::Values(BadMap{"Empty", "", "needs its size"},
                    BadMap{"Short", "12\n0\n127\n60\n", "needs its size"},
                    BadMap{"Size", "twelve\n0\n127\n60\n69\n440\n12\n", "line 1: the map size"},
                    BadMap{"HugeSize", "100000\n0\n127\n60\n69\n440\n12\n", "from 0 to 4096"},
                    BadMap{"Key", "12\n0\n128\n60\n69\n440\n12\n", "line 3: the last key must be"},
                    BadMap{"NegativeKey", "12\n-1\n127\n60\n69\n440\n12\n", "line 2: the first key"},
                    BadMap{"Backwards", "12\n100\n20\n60\n69\n440\n12\n", "below the first"},
                    BadMap{"ZeroHz", "0\n0\n127\n60\n69\n0\n12\n", "line 6: the reference frequency"},
                    BadMap{"NanHz", "0\n0\n127\n60\n69\nnan\n12\n", "the reference frequency"},
                    BadMap{"NegativeHz", "0\n0\n127\n60\n69\n-440\n12\n", "the reference frequency"},
                    BadMap{"InaudiblyLow", "0\n0\n127\n60\n69\n1e-300\n12\n",
                           "line 6: the reference frequency must lie between 1 and 20000 Hz, not '1e-300'"},
                    BadMap{"BelowOneHz", "0\n0\n127\n60\n69\n0.99\n12\n", "between 1 and 20000 Hz"},
                    BadMap{"Ultrasound", "0\n0\n127\n60\n69\n20000.5\n12\n", "between 1 and 20000 Hz"},
                    BadMap{"Octave", "12\n0\n127\n60\n69\n440\n0\n", "line 7: the formal octave"},
                    BadMap{"Entry", "2\n0\n127\n60\n69\n440\n2\n0\ny\n",
                           "line 9: an entry is a scale degree"},
                    BadMap{"NegativeEntry", "2\n0\n127\n60\n69\n440\n2\n-1\n", "an entry is a scale degree"},
                    BadMap{"Binary", std::string("12\n\0\x01\n", 6), "line 2: binary data"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ends of the reference's range are kept: MIDI key 0 in equal temperament, and 20 kHz.
TEST(KeyboardMap, ReferencesAcrossHearingAreKept) {
    // Both ends are inclusive, while 0.99 and 20000.5 are refused above.
    for (const char* hz : {"8.1757989", "1", "20000"}) {
        const auto map = ParseKeyboardMap("0\n0\n127\n0\n0\n" + std::string(hz) + "\n12\n");
        EXPECT_TRUE(map.value) << hz << ": " << map.error;
    }
}

TEST(KeyboardMap, AReferenceKeyThatIsNotPlayedIsRefused) {
    // Key 61 is one above the middle key 60, so it falls on the second entry, x. The text is well
    // formed and parses; only MapKeys finds the clash.
    const auto map = ParseKeyboardMap("12\n0\n127\n60\n61\n440\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n");
    ASSERT_TRUE(map.value) << map.error;
    const auto keys = MapKeys(ParseScala(Ptolemy, "p.scl").value.value(), *map.value);
    EXPECT_FALSE(keys.value);
    EXPECT_NE(keys.error.find("does not play its reference key C#4"), std::string::npos) << keys.error;
}

}  // namespace
}  // namespace tuning
