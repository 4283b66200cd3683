// Instruments, their strings' targets against the published frequencies, the nearest string,
// transposed readings and the messages for names that do not exist.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/tuning/Instruments.h"
#include "analysis/tuning/Tuning.h"

namespace tuning {
namespace {

// Builds a tuning from parsed names, hands ReadFrequency a frequency at a known offset, and
// compares the string, note, target and cents that come back with values worked out from tables or
// exact ratios. The helper starts from DefaultTuning and swaps in the instrument and the A4
// reference. A name that fails to parse is recorded as a failure, yet the test goes on with a
// default Instrument. The later tests feed in frequencies, names and string lists that must be
// refused, and look for a fragment of the error text.
Tuning WithInstrument(const char* name, double a4 = 440.0) {
    Tuning t = DefaultTuning();
    const auto i = ParseInstrument(name, {});
    EXPECT_TRUE(i.value) << i.error;
    t.instrument = i.value.value_or(Instrument{});
    t.a4 = a4;
    return t;
}

// The frequency has to be given for the same A4 as the row: the guitar's low E is 82.4069 Hz at
// 440, but 82.4069 x 442/440 = 82.7815 Hz at 442.
struct StringCase {
    const char* instrument;
    double a4;
    int number;  // as players count: 1 is the highest
    const char* note;
    double hz;  // from the published frequency tables
};

class OpenString : public testing::TestWithParam<StringCase> {};

TEST_P(OpenString, TargetIsThePublishedFrequencyAndReadsZeroCents) {
    const StringCase& c = GetParam();
    const Tuning t = WithInstrument(c.instrument, c.a4);
    // Slightly sharp of the string, so the reading must pick it and show the offset.
    const double played = c.hz * std::exp2(7.5 / 1200.0);
    const auto r = ReadFrequency(played, t);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->stringNumber, c.number);
    EXPECT_EQ(r->stringName, c.note);
    // No transposition is set here, so the reading's note and the string's name agree.
    EXPECT_EQ(r->note, c.note);
    // Compared in cents so that one bound suits low and high strings alike. The tables round to
    // four decimals, which on the lowest one, 30.8677 Hz, is under 0.003 cents.
    EXPECT_NEAR(1200.0 * std::log2(r->targetHz / c.hz), 0.0, 0.01) << r->targetHz;
    EXPECT_NEAR(r->cents, 7.5, 0.01);
}

// Mixed case, spaces and underscores in some names check that they are normalised before the
// lookup. The ukulele's strings are not in order of pitch: string 4 at 391.9954 Hz lies above
// strings 3 and 2, so a string's number cannot be taken from its rank by frequency.
INSTANTIATE_TEST_SUITE_P(
    Tables, OpenString,
    testing::Values(
        StringCase{"guitar", 440, 6, "E2", 82.4069}, StringCase{"guitar", 440, 5, "A2", 110.0},
        StringCase{"guitar", 440, 4, "D3", 146.8324}, StringCase{"guitar", 440, 3, "G3", 195.9977},
        StringCase{"guitar", 440, 2, "B3", 246.9417}, StringCase{"guitar", 440, 1, "E4", 329.6276},
        StringCase{"guitar", 442, 6, "E2", 82.7815}, StringCase{"drop-d", 440, 6, "D2", 73.4162},
        StringCase{"DADGAD", 440, 2, "A3", 220.0}, StringCase{"dadgad", 440, 1, "D4", 293.6648},
        StringCase{"open G", 440, 5, "G2", 97.9989}, StringCase{"open-g", 440, 1, "D4", 293.6648},
        StringCase{"bass", 440, 4, "E1", 41.2034}, StringCase{"bass", 440, 1, "G2", 97.9989},
        StringCase{"bass-5", 440, 5, "B0", 30.8677}, StringCase{"bass_5", 440, 4, "E1", 41.2034},
        StringCase{"violin", 440, 4, "G3", 195.9977}, StringCase{"violin", 442, 2, "A4", 442.0},
        StringCase{"violin", 442, 1, "E5", 662.2517}, StringCase{"viola", 440, 4, "C3", 130.8128},
        StringCase{"viola", 440, 1, "A4", 440.0}, StringCase{"cello", 440, 4, "C2", 65.4064},
        StringCase{"cello", 440, 1, "A3", 220.0}, StringCase{"double-bass", 440, 4, "E1", 41.2034},
        StringCase{"Double Bass", 440, 1, "G2", 97.9989}, StringCase{"ukulele", 440, 4, "G4", 391.9954},
        StringCase{"ukulele", 440, 3, "C4", 261.6256}, StringCase{"ukulele", 440, 2, "E4", 329.6276},
        StringCase{"ukulele", 440, 1, "A4", 440.0}, StringCase{"mandolin", 440, 4, "G3", 195.9977},
        StringCase{"mandolin", 440, 1, "E5", 659.2551}),
    [](const auto& info) {
        // Test names must be unique within the suite. The A4 value tells apart rows that share an
        // instrument and a string, such as guitar string 6 at 440 and at 442.
        std::string n = NormalisedName(info.param.instrument) + "_" + std::to_string(info.param.number) +
                        "_" + std::to_string(static_cast<int>(info.param.a4));
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, and a
        // normalised instrument name can hold hyphens.
        for (char& ch : n)
            if (ch == '-')
                ch = '_';
        return n;
    });

// There is no cut-off distance and no folding into one octave: 40 Hz reads about -1251 cents on
// string 6, and 1000 Hz about +1921 cents on string 1. The sign is negative when the played note
// is below the string.
TEST(NearestString, IsTheOneWithTheSmallestCentsEvenFarFromAnyString) {
    const Tuning guitar = WithInstrument("guitar");
    const struct {
        double hz;
        int number;
        double cents;
    } cases[] = {
        {100.0, 5, 1200.0 * std::log2(100.0 / 110.0)},  // 335 cents above E2, 165 below A2
        {92.0, 6, 1200.0 * std::log2(92.0 / 82.4069)},  // 191 above E2, 309 below A2
        {40.0, 6, 1200.0 * std::log2(40.0 / 82.4069)},  // far below the lowest string
        {1000.0, 1, 1200.0 * std::log2(1000.0 / 329.6276)},
    };
    for (const auto& c : cases) {
        const auto r = ReadFrequency(c.hz, guitar);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->stringNumber, c.number) << c.hz;
        EXPECT_NEAR(r->cents, c.cents, 0.01) << c.hz;
    }
}

TEST(NearestString, FollowsTheTemperamentOfTheStringsNotes) {
    // In Pythagorean from G the violin's strings are pure fifths: D4 = 3/2 of G3, A4 = 440 Hz.
    Tuning violin = WithInstrument("violin");
    // Set after the instrument, and the targets still follow: they are worked out from the
    // strings' notes at the time of reading. Root 7 is G, counted in semitones from C.
    violin.temperament = ParseTemperament("pythagorean").value.value();
    violin.root = 7;
    const auto a = ReadFrequency(440.0, violin);
    const auto d = ReadFrequency(294.0, violin);
    const auto g = ReadFrequency(196.0, violin);
    ASSERT_TRUE(a && d && g);
    // A4 stays the anchor although the root is G, so the other strings are found downwards from
    // it: D4 is 293.333 Hz and G3 195.556 Hz. Equal temperament would give 293.665 and 195.998 Hz,
    // far outside these bounds.
    EXPECT_NEAR(a->targetHz, 440.0, 1e-9);
    EXPECT_NEAR(d->targetHz, 440.0 * 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(g->targetHz, 440.0 * 4.0 / 9.0, 1e-9);
}

// A frequency of 0 marks a name that must be refused; the written note is then not looked at.
struct TransposedCase {
    const char* transposition;
    double hz;            // sounding
    const char* written;  // what the player reads
};

TEST(Transposition, ShowsTheWrittenNoteAgainstTheSoundingTarget) {
    const TransposedCase cases[] = {
        {"C", 466.1638, "A#4"}, {"Bb", 466.1638, "C5"},      {"B-flat", 0, ""},     {"bb", 233.0819, "C4"},
        {"Eb", 311.1270, "C5"}, {"E\u266D", 261.6256, "A4"}, {"F", 349.2282, "C5"}, {"concert", 440.0, "A4"},
    };
    for (const TransposedCase& c : cases) {
        const auto tr = ParseTransposition(c.transposition);
        if (c.hz == 0) {
            EXPECT_FALSE(tr.value) << c.transposition;
            continue;
        }
        ASSERT_TRUE(tr.value) << tr.error;
        Tuning t = DefaultTuning();
        t.transposition = *tr.value;
        // Played 3 cents flat, to show that the offset is measured against the sounding note.
        const auto r = ReadFrequency(c.hz * std::exp2(-3.0 / 1200.0), t);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->note, c.written) << c.transposition;
        // Only the name moves. For Bb, a sounding 466.1638 Hz is shown two semitones higher as C5,
        // while the target stays 466.1638 Hz and does not become C5's 523.25 Hz.
        EXPECT_NEAR(r->targetHz, c.hz, 1e-3) << c.transposition;
        EXPECT_NEAR(r->cents, -3.0, 0.01) << c.transposition;
    }
}

TEST(Transposition, NamesTheStringsAsWrittenToo) {
    Tuning t = WithInstrument("guitar");
    // An F instrument's part is written seven semitones above its sound, so the low E2 string is
    // shown as B2. Its number does not change.
    t.transposition = ParseTransposition("F").value.value();
    const auto r = ReadFrequency(82.4, t);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->stringNumber, 6);
    EXPECT_EQ(r->stringName, "B2");
}

TEST(Readings, NothingForFrequenciesThatAreNotPitches) {
    // None of these has a finite logarithm, so no note or cents could be worked out; the result
    // must be empty.
    for (const double hz : {0.0, -440.0, double(NAN), double(INFINITY), -double(INFINITY)})
        EXPECT_FALSE(ReadFrequency(hz, DefaultTuning())) << hz;
    // The extremes of double still read as some note, without overflow.
    EXPECT_TRUE(ReadFrequency(1e-300, DefaultTuning()));
    // With an instrument set, this also goes through the choice of the nearest string, at about
    // 990 octaves, or 1.19 million cents, above the bass's top string.
    EXPECT_TRUE(ReadFrequency(1e300, WithInstrument("bass")));
}

TEST(Names, UnknownOnesAreRefusedWithTheListOfValidOnes) {
    const auto tuned = MakeUserTuning("open-d", "D2 A2 D3 F#3 A3 D4");
    ASSERT_TRUE(tuned.value) << tuned.error;
    // The user's tuning is passed in so that its name must appear in the list of valid ones beside
    // the built-in names.
    const auto instrument = ParseInstrument("banjo", {*tuned.value});
    EXPECT_FALSE(instrument.value);
    for (const char* name : {"'banjo'", "chromatic", "guitar", "drop-d", "dadgad", "open-g", "bass", "bass-5",
                             "violin", "viola", "cello", "double-bass", "ukulele", "mandolin", "open-d"})
        EXPECT_NE(instrument.error.find(name), std::string::npos) << name << ": " << instrument.error;
    const auto transposition = ParseTransposition("A");
    EXPECT_NE(transposition.error.find("C, Bb, Eb, F"), std::string::npos) << transposition.error;
    const auto root = ParseTemperamentRoot("H");
    EXPECT_NE(root.error.find("'H'"), std::string::npos) << root.error;
    // Roots count semitones up from C, so F# is 6. The fallback of -1 is no valid root, so a
    // failed parse shows up as a mismatch.
    EXPECT_EQ(ParseTemperamentRoot("F#").value.value_or(-1), 6);
}

TEST(UserTunings, AreReadLowToHighAndCheckedForNamesAndNotes) {
    const auto d = MakeUserTuning("Open D", "D2 A2 D3 F#3 A3 D4");
    ASSERT_TRUE(d.value) << d.error;
    EXPECT_EQ(d.value->name, "open-d");
    EXPECT_EQ(StringsText(*d.value), "D2 A2 D3 F#3 A3 D4");
    // The notes are given from the lowest up but strings are numbered from the highest, so the
    // first of six gets number 6 and the last gets 1.
    EXPECT_EQ(d.value->strings.front().number, 6);
    EXPECT_EQ(ParseInstrument("OPEN-D", {*d.value}).value->strings.size(), 6u);
    // Each row breaks one rule, and its message is the part of the error that names that rule. The
    // last row has thirteen notes, one over the limit; the one before it has only blanks, which
    // count as no strings.
    const struct {
        const char* name;
        const char* strings;
        const char* message;
    } bad[] = {
        {"guitar", "E2 A2", "a built-in instrument has that name"},
        {"my tuning!", "E2", "letters, digits and hyphens"},
        {"", "E2", "letters, digits and hyphens"},
        {"odd", "E2 X9", "'X9' is not a note"},
        {"none", "  ", "needs 1 to 12 strings"},
        {"many", "E2 E2 E2 E2 E2 E2 E2 E2 E2 E2 E2 E2 E2", "needs 1 to 12 strings"},
    };
    for (const auto& b : bad) {
        const auto t = MakeUserTuning(b.name, b.strings);
        EXPECT_FALSE(t.value) << b.name;
        EXPECT_NE(t.error.find(b.message), std::string::npos) << t.error;
    }
    // The match includes the padding after the name, so it fixes the column layout of the list as
    // well as its words.
    EXPECT_NE(InstrumentList({*d.value}).find("open-d       User tuning open-d: D2 A2 D3 F#3 A3 D4"),
              std::string::npos)
        << InstrumentList({*d.value});
}

}  // namespace
}  // namespace tuning
