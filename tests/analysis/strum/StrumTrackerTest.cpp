// The strum estimator on synthetic strums with exact truth (StrumSynth.h).
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "analysis/strum/StrumTargets.h"
#include "tests/analysis/strum/StrumSynth.h"

namespace {

using strum::StringState;

// The name must be one that FindInstrument knows, since the result is dereferenced at once. a4 is
// set before strum::StringsOf works out the targets from the tuning.
std::vector<strum::StrumString> StringsOf(const char* instrument, int capo = 0, double a4 = 440.0) {
    tuning::Tuning t = tuning::DefaultTuning();
    t.instrument = *tuning::FindInstrument(instrument, {});
    t.a4 = a4;
    return strum::StringsOf(t, capo);
}

// Keeps the order of the strings, because a synthesised string and its entry in a reading are
// matched by index alone.
std::vector<double> Targets(const std::vector<strum::StrumString>& strings) {
    std::vector<double> out;
    for (const auto& s : strings) out.push_back(s.targetHz);
    return out;
}

// Pushed in uneven pieces, as a capture delivers them.
std::vector<strum::StrumReading> Track(const std::vector<strum::StrumString>& strings,
                                       const std::vector<int16_t>& pcm) {
    strum::StrumTracker tracker({.rate = strumsynth::kRate, .hop = 400, .strings = strings});
    std::vector<strum::StrumReading> out;
    size_t at = 0;
    // The sizes run 37, 260, 821, 748 and on; the modulus and the + 1 hold them between 1 and
    // 1000, so no piece is empty and the loop ends.
    for (size_t piece = 37; at < pcm.size(); piece = piece * 7 % 1000 + 1) {
        const size_t n = std::min(piece, pcm.size() - at);
        tracker.Push(std::span(pcm).subspan(at, n));
        at += n;
        while (auto r = tracker.Next()) out.push_back(std::move(*r));
    }
    return out;
}

// Compares with the detuned pitch that was synthesised, not with the target: for A2 at +20 c the
// truth is 110 x 2^(20/1200) = 111.28 Hz, and reading that counts as 0 c off.
double CentsOff(const strum::StringReading& r, const strumsynth::SynthString& truth) {
    return 1200.0 * std::log2(r.frequency_hz / truth.TruthHz());
}

// Every reading from `from` seconds after the last onset: each struck string heard in at least `heard`
// of them and always within `cents` of the truth when heard; the others never heard.
void ExpectReadings(const strumsynth::Strum& strum, const std::vector<strum::StrumReading>& rows, double from,
                    double cents, const std::string& what, double heard = 1.0) {
    // Rows that heard each string. The fatal assertions below leave just this function, so a
    // caller's loop still goes on to its next strum.
    std::vector<int> heardRows(strum.strings.size(), 0);
    int checked = 0;
    for (const auto& r : rows) {
        // With the last onset at 0.2 s and from = 0.5, rows before 0.7 s are passed over, whatever
        // they say.
        if (r.time_s < strum.LastOnset() + from)
            continue;
        ++checked;
        for (size_t s = 0; s < strum.strings.size(); ++s) {
            const auto& truth = strum.strings[s];
            const auto& x = r.strings[s];
            if (!x.Heard())
                continue;
            ASSERT_TRUE(truth.struck)
                << what << ": string " << s << " (not struck) read " << x.cents << " c at " << r.time_s;
            ++heardRows[s];
            ASSERT_NEAR(CentsOff(x, truth), 0.0, cents) << what << ": string " << s << " at " << r.time_s;
        }
    }
    // With no rows checked, the comparison below would be 0 >= 0 and pass.
    ASSERT_GT(checked, 5) << what;
    for (size_t s = 0; s < strum.strings.size(); ++s) {
        if (strum.strings[s].struck) {
            // With heard = 0.8 and 21 rows checked the bound is 16.8, so 17 rows are needed; with
            // 1.0 a single miss fails.
            EXPECT_GE(heardRows[s], heard * checked)
                << what << ": string " << s << " heard in " << heardRows[s] << " of " << checked;
        }
    }
}

TEST(StrumTracker, EachStringAloneIsReadAndNoOtherStringBorrowsItsPartials) {
    // E2's partials lie on every partial of E4 and near B3's; A2's third near E4.
    const auto guitar = StringsOf("guitar");
    for (size_t only = 0; only < guitar.size(); ++only) {
        std::vector<bool> struck(guitar.size(), false);
        struck[only] = true;
        // The strings left out stay in the strum with struck false, so the indexes still match the
        // tracker's. A spread of 0 puts the onset at 0.2 s.
        const auto strum = strumsynth::RandomStrum(Targets(guitar), 40 + only, 30.0, 0.0, struck);
        ExpectReadings(strum, Track(guitar, strumsynth::Render(strum)), 0.5, 0.5,
                       "guitar string " + std::to_string(only) + " alone");
    }
}

struct StrumCase {
    const char* instrument;
    uint64_t seed;
    double snrDb;
    double spread;  // seconds between the first and the last onset
};

TEST(StrumTracker, WholeStrumsOfEachKindOfInstrumentReadEveryString) {
    // Four to six strings, the ukulele's re-entrant G4 among them, detuned within
    // +-30 c, B 1e-5..2e-4, onsets spread up to 60 ms, pink noise.
    const StrumCase cases[] = {
        {"violin", 3, 20.0, 0.03},   {"viola", 4, 20.0, 0.06},   {"ukulele", 6, 20.0, 0.06},
        {"mandolin", 7, 10.0, 0.03}, {"guitar", 14, 20.0, 0.03},
    };
    for (const StrumCase& c : cases) {
        const auto strings = StringsOf(c.instrument);
        const auto strum = strumsynth::RandomStrum(Targets(strings), c.seed, c.snrDb, c.spread);
        // RandomStrum scales the spread by 0.8 to 1.2, so with 0.06 the last string starts between
        // 0.248 and 0.272 s; the 1.0 s is therefore counted from the strum's own last onset.
        ExpectReadings(strum, Track(strings, strumsynth::Render(strum)), 1.0, 1.0, c.instrument, 0.8);
    }
}

TEST(StrumTracker, AStringFarOffItsTargetIsNeverReadAsAnother) {
    const auto guitar = StringsOf("guitar");
    for (const double cents : {70.0, -60.0}) {
        std::vector<bool> struck(guitar.size(), false);
        struck[1] = true;  // A2
        auto strum = strumsynth::RandomStrum(Targets(guitar), 21, 30.0, 0.0, struck);
        // Set after the strum is drawn, so the other parameters are the same in both passes. 110
        // Hz moves to about 114.5 Hz at +70 c and 106.3 Hz at -60 c. The check below includes A2
        // itself, which must stay unheard too.
        strum.strings[1].cents = cents;
        for (const auto& r : Track(guitar, strumsynth::Render(strum)))
            for (size_t s = 0; s < guitar.size(); ++s)
                EXPECT_FALSE(r.strings[s].Heard()) << "A2 at " << cents << " c: string " << s << " read "
                                                   << r.strings[s].cents << " c at " << r.time_s;
    }
}

TEST(StrumTracker, NoiseAndSilenceAreNotHeard) {
    const auto guitar = StringsOf("guitar");
    // 2 s of digital silence at 8000 Hz, then 3 s of pink noise in the same run, so the step
    // between them is covered as well.
    std::vector<int16_t> quiet(16000, 0);
    const auto noise =
        pitchsignals::ToPcm(std::vector<double>(24000, 0.0), pitchsignals::PinkNoise(24000, 0.01, 3));
    quiet.insert(quiet.end(), noise.begin(), noise.end());
    const auto rows = Track(guitar, quiet);
    ASSERT_FALSE(rows.empty());
    for (const auto& r : rows)
        for (const auto& x : r.strings) EXPECT_FALSE(x.Heard()) << r.time_s;
}

TEST(StrumTracker, ConfigurationsItCannotReadAreRefusedByName) {
    const auto guitar = StringsOf("guitar");
    const std::pair<strum::StrumConfig, const char*> bad[] = {
        {{.rate = 100.0, .strings = guitar}, "sample rate"},
        {{.hop = 0, .strings = guitar}, "hop"},
        {{.strings = {}}, "strings"},
        {{.strings = {{1, "X", -3.0}}}, "string X"},
        {{.strings = guitar, .maxWindowSeconds = 0.0}, "window"},
    };
    for (const auto& [config, words] : bad) {
        try {
            strum::StrumTracker tracker(config);
            // Reached only if the constructor returns. An exception of another type is not caught
            // here, and GoogleTest reports it as a failure.
            ADD_FAILURE() << "accepted: " << words;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
        }
    }
}

TEST(StrumTargets, StringsFollowTheTuningAndTheCapo) {
    // The capo raises each string by two semitones: E2 at 82.407 Hz becomes 82.407 x 2^(2/12) =
    // 92.499 Hz, F#2. Index 0 is the lowest string, which players number 6.
    const auto guitar = StringsOf("guitar", 2);
    ASSERT_EQ(guitar.size(), 6u);
    EXPECT_EQ(guitar[0].note, "F#2");
    EXPECT_EQ(guitar[0].number, 6);
    EXPECT_NEAR(guitar[0].targetHz, 92.499, 1e-3);
    EXPECT_EQ(guitar[5].note, "F#4");
    const auto low = StringsOf("guitar", 0, 432.0);
    EXPECT_NEAR(low[1].targetHz, 108.0, 1e-9);
    const auto uke = StringsOf("ukulele");
    EXPECT_EQ(uke[0].note, "G4");  // re-entrant: the list's order, not the pitch's
    EXPECT_EQ(uke[0].number, 4);
    EXPECT_NEAR(uke[0].targetHz, 391.995, 1e-3);
}

}  // namespace
