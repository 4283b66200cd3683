// The built-in temperaments against their published ratios (cents written from the ratios here, not
// taken from the code), on several roots, and anchored so that A4 sounds at the set A4.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "analysis/tuning/Temperaments.h"
#include "analysis/tuning/Tuning.h"

namespace tuning {
namespace {

using Table = std::array<double, 12>;  // cents above the root of the twelve notes from the root up

// Converts a frequency ratio to cents: 3/2 gives 701.955 and 2/1 gives 1200.
double C(double ratio) {
    return 1200.0 * std::log2(ratio);
}

// Each quarter in an exponent below is one fifth, and the divisor brings the stack back into the
// octave. Five^(7/4) / 16 is seven fifths up and four octaves down, about 76.05 cents.
const double Five = 5.0;
// Quarter-comma meantone from C: every major third a pure 5/4, every fifth the fourth root of 5.
const Table Meantone = {0,
                        C(std::pow(Five, 7.0 / 4) / 16),
                        C(std::sqrt(Five) / 2),
                        C(4 / std::pow(Five, 3.0 / 4)),
                        C(5.0 / 4),
                        C(2 / std::pow(Five, 1.0 / 4)),
                        C(std::pow(Five, 3.0 / 2) / 8),
                        C(std::pow(Five, 1.0 / 4)),
                        C(25.0 / 16),
                        C(std::pow(Five, 3.0 / 4) / 2),
                        C(4 / std::sqrt(Five)),
                        C(std::pow(Five, 5.0 / 4) / 4)};
// Powers of 3 over powers of 2, one chain of eleven pure fifths from 32/27 up to 6561/4096. The
// fifth that closes the circle takes what is left, about 678.5 cents, so moving the chain's ends
// would change the table.
const Table Pythagorean = {0,           C(2187.0 / 2048), C(9.0 / 8), C(32.0 / 27),     C(81.0 / 64),
                           C(4.0 / 3),  C(729.0 / 512),   C(3.0 / 2), C(6561.0 / 4096), C(27.0 / 16),
                           C(16.0 / 9), C(243.0 / 128)};
// The tritone is 9/8 * 5/4 = 45/32, about 590.2 cents, and the minor seventh is 16/9 rather than
// the wider 9/5.
const Table Just = {0,          C(16.0 / 15), C(9.0 / 8), C(6.0 / 5),  C(5.0 / 4), C(4.0 / 3), C(45.0 / 32),
                    C(3.0 / 2), C(8.0 / 5),   C(5.0 / 3), C(16.0 / 9), C(15.0 / 8)};
// The fourth roots of 2 come from the narrowed fifths. The fifth on the root is 8/9 * 2^0.75, or
// 696.09 cents, against 701.955 for a pure one.
const Table Werckmeister = {0,
                            C(256.0 / 243),
                            C(64.0 / 81 * std::sqrt(2.0)),
                            C(32.0 / 27),
                            C(256.0 / 243 * std::pow(2.0, 0.25)),
                            C(4.0 / 3),
                            C(1024.0 / 729),
                            C(8.0 / 9 * std::pow(2.0, 0.75)),
                            C(128.0 / 81),
                            C(1024.0 / 729 * std::pow(2.0, 0.25)),
                            C(16.0 / 9),
                            C(128.0 / 81 * std::pow(2.0, 0.25))};
// Vallotti as published, in cents.
const Table Vallotti = {0,       94.135,  196.090, 298.045, 392.180,  501.955,
                        592.180, 698.045, 796.090, 894.135, 1000.000, 1090.225};
const Table Equal = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100};

// Points at one of the tables above, which live as long as the program, so cases can be copied
// freely.
struct TemperamentCase {
    const char* name;
    const Table* cents;
    int root;  // pitch class, 0 = C
};

class BuiltInTemperament : public testing::TestWithParam<TemperamentCase> {};

Tuning TuningOf(const TemperamentCase& c, double a4) {
    Tuning t = DefaultTuning();
    const auto scale = ParseTemperament(c.name);
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function. A refused
    // name is recorded as a failure and the empty scale below lets the helper finish.
    EXPECT_TRUE(scale.value) << scale.error;
    t.temperament = scale.value.value_or(Scale{});
    t.root = c.root;
    t.a4 = a4;
    return t;
}

// Plays the equal-tempered pitch of the note and returns the frequency the tuning wants for it.
// The name check makes sure the reading was matched to this note and not to a neighbour; without a
// reading the result is 0.
double TargetOf(int midi, const Tuning& t) {
    const auto r = ReadFrequency(EqualTemperedHz(midi, t.a4), t);
    EXPECT_TRUE(r);
    EXPECT_EQ(r ? r->note : "", NoteNameOf(midi));
    return r ? r->targetHz : 0.0;
}

TEST_P(BuiltInTemperament, EveryNoteAboveTheRootIsThePublishedInterval) {
    const TemperamentCase& c = GetParam();
    const Tuning t = TuningOf(c, 440.0);
    // The root in the octave that starts at MIDI 48, so pitch class 9 gives 57.
    const int rootMidi = 48 + c.root;
    const double rootHz = TargetOf(rootMidi, t);
    for (int k = 0; k < 24; ++k) {
        // The second octave reuses the table with 1200 added: k = 19 expects entry 7 plus 1200.
        const double expected = (*c.cents)[static_cast<size_t>(k % 12)] + (k < 12 ? 0.0 : 1200.0);
        // Measured from the root's own target, so this checks the intervals alone. The absolute
        // pitch is left to the next test.
        EXPECT_NEAR(CentsBetween(TargetOf(rootMidi + k, t), rootHz), expected, 0.01)
            << c.name << " root " << c.root << ", " << NoteNameOf(rootMidi + k);
    }
}

TEST_P(BuiltInTemperament, A4SoundsAtTheSetPitchAndTheRestFollows) {
    const TemperamentCase& c = GetParam();
    for (const double a4 : {415.0, 440.0, 442.5}) {
        const Tuning t = TuningOf(c, a4);
        EXPECT_NEAR(TargetOf(69, t), a4, 1e-9) << c.name;
        // A below the root's note by the published interval from the root to A.
        const int fromRootToA = (9 - c.root + 12) % 12;
        const double expectedRoot = a4 / std::exp2((*c.cents)[static_cast<size_t>(fromRootToA)] / 1200.0);
        EXPECT_NEAR(CentsBetween(TargetOf(69 - fromRootToA, t), expectedRoot), 0.0, 0.01) << c.name;
    }
}

// Each temperament is tried on two or more roots, since an error in rotating the table would not
// show on C alone. The spellings "Just Intonation" and "Werckmeister III" also check that names
// are matched loosely.
INSTANTIATE_TEST_SUITE_P(
    Tables, BuiltInTemperament,
    testing::Values(TemperamentCase{"equal", &Equal, 0}, TemperamentCase{"equal", &Equal, 7},
                    TemperamentCase{"pythagorean", &Pythagorean, 0},
                    TemperamentCase{"pythagorean", &Pythagorean, 2}, TemperamentCase{"just", &Just, 0},
                    TemperamentCase{"just", &Just, 9}, TemperamentCase{"Just Intonation", &Just, 10},
                    TemperamentCase{"meantone", &Meantone, 0}, TemperamentCase{"meantone", &Meantone, 6},
                    TemperamentCase{"werckmeister3", &Werckmeister, 0},
                    TemperamentCase{"Werckmeister III", &Werckmeister, 3},
                    TemperamentCase{"vallotti", &Vallotti, 0}, TemperamentCase{"vallotti", &Vallotti, 11}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, and must be unique within the
        // suite. The root tells apart the cases that share a temperament.
        std::string n = NormalisedName(info.param.name) + "_root" + std::to_string(info.param.root);
        for (char& ch : n)
            if (ch == '-')
                ch = '_';
        return n;
    });

// With A at 5/3 above C, C4 is 440 * 3/5 = 264 Hz, and E4 is 264 * 5/4 = 330 Hz.
TEST(JustIntonation, ReadsAgainstThePureNoteNotTheEqualOne) {
    Tuning t = DefaultTuning();
    t.temperament = ParseTemperament("just").value.value();
    // From C with A4 = 440: C4 = 264 Hz (15.641 cents above equal) and E4 = 330 Hz (a pure third,
    // 13.686 cents below an equal one), so an equal-tempered E4 reads 1.955 cents flat.
    const auto e4 = ReadFrequency(329.6276, t);
    ASSERT_TRUE(e4);
    EXPECT_EQ(e4->note, "E4");
    EXPECT_NEAR(e4->targetHz, 330.0, 1e-9);
    EXPECT_NEAR(e4->cents, C(329.6276 / 330.0), 1e-9);
    // A number written out by hand, so the check does not rest only on the formula of the line
    // above.
    EXPECT_NEAR(e4->cents, -1.955, 0.001);
    // The degree counts notes of the scale from the root, and E is the fourth above C.
    EXPECT_EQ(e4->degree, 4);
}

// The refusal has to quote the name given, list every built-in one and mention .scl, since a scale
// file is accepted in the same place.
TEST(Temperaments, UnknownNamesListTheValidOnes) {
    const auto bad = ParseTemperament("kirnberger");
    EXPECT_FALSE(bad.value);
    for (const char* name :
         {"'kirnberger'", "equal", "pythagorean", "just", "meantone", "werckmeister3", "vallotti", ".scl"})
        EXPECT_NE(bad.error.find(name), std::string::npos) << bad.error;
    EXPECT_EQ(BuiltInTemperaments().front().name, "equal");
}

}  // namespace
}  // namespace tuning
