// The tracker on tones with exactly known partials: the fundamental and its octave, the cents, how soon
// a reading comes, the honesty of its error bar, and when it stops.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "TrackerRun.h"
#include "analysis/pitch/NoteNames.h"

namespace {
using pitchsignals::Additive;
using pitchsignals::Pluck;
using pitchsignals::Tone;
using pitchtest::CentsOff;
using pitchtest::Framed;
using pitchtest::Track;

constexpr double kLead = 0.2;

struct NoteCase {
    const char* name;
    Tone tone;
    bool pluck;
    double snrDb;
    double centsBound;  // steady part, against the true fundamental
};

std::vector<double> Render(const NoteCase& c) {
    return c.pluck ? Pluck(c.tone.hz, c.tone.seconds, 11) : Additive(c.tone);
}

void PrintTo(const NoteCase& c, std::ostream* os) {
    *os << c.name;
}

class SteadyNote : public testing::TestWithParam<NoteCase> {};

TEST_P(SteadyNote, NamesTheFundamentalWithItsOctave) {
    const NoteCase& c = GetParam();
    const auto readings = Track(Framed(Render(c), c.snrDb, 5));
    const pitch::NearestNote truth = pitch::NearestEqualTempered(c.tone.hz, 440.0);
    int steady = 0;
    int right = 0;
    double worst = 0.0;
    for (const auto& r : readings) {
        // The steady part: from 0.3 s after the onset to the end of the note.
        if (r.time_s < kLead + 0.3 || r.time_s > kLead + c.tone.seconds) {
            continue;
        }
        ++steady;
        if (r.pitched && r.midi == truth.midi) {
            ++right;
            worst = std::max(worst, std::abs(CentsOff(r.frequency_hz, c.tone.hz)));
        }
    }
    ASSERT_GT(steady, 0);
    EXPECT_GE(right, steady * 97 / 100)
        << c.name << ": " << right << " of " << steady << " read " << truth.name;
    EXPECT_LE(worst, c.centsBound) << c.name;
}

Tone Make(double hz, std::vector<double> partials, double seconds = 1.5) {
    Tone t;
    t.hz = hz;
    t.partials = std::move(partials);
    t.seconds = seconds;
    return t;
}

Tone WithVibrato(Tone t, double rate, double cents) {
    t.vibratoHz = rate;
    t.vibratoCents = cents;
    return t;
}

const std::vector<double> kBright = {1.0, 0.7, 0.5, 0.4, 0.3, 0.2, 0.1};
const std::vector<double> kWeakFundamental = {0.05, 1.0, 0.8, 0.6, 0.4, 0.3};
const std::vector<double> kMissingFundamental = {0.0, 1.0, 0.8, 0.6, 0.4, 0.3};
const std::vector<double> kStrongThird = {0.2, 0.3, 1.0, 0.3, 0.2};  // a low cello-like spectrum

INSTANTIATE_TEST_SUITE_P(
    Notes, SteadyNote,
    testing::Values(NoteCase{"E1_sine", Make(41.2034, {1.0}), false, 300.0, 0.5},
                    NoteCase{"A1_missing_fundamental", Make(55.0, kMissingFundamental), false, 300.0, 1.5},
                    // Its energy bunches into part of each long period: no onset in every period.
                    NoteCase{"E1_missing_fundamental", Make(41.2034, kMissingFundamental), false, 300.0, 0.5},
                    NoteCase{"E1_missing_fundamental_pink_20dB", Make(41.2034, kMissingFundamental), false,
                             20.0, 1.0},
                    NoteCase{"E2_weak_fundamental", Make(82.4069, kWeakFundamental), false, 300.0, 0.5},
                    NoteCase{"C2_strong_third", Make(65.4064, kStrongThird), false, 300.0, 0.5},
                    NoteCase{"A2_pluck", Make(110.0, {}), true, 300.0, 3.0},
                    NoteCase{"G3_bright_pink_10dB", Make(196.0, kBright), false, 10.0, 3.0},
                    NoteCase{"A4_sine_pink_0dB", Make(440.0, {1.0}), false, 0.0, 5.0},
                    NoteCase{"A4_vibrato", WithVibrato(Make(440.0, kBright), 5.5, 30.0), false, 300.0, 30.0},
                    NoteCase{"D4_pluck_pink_40dB", Make(293.66, {}), true, 40.0, 5.0},
                    NoteCase{"C7_sine", Make(2093.0, {1.0}), false, 300.0, 0.5},
                    // Only its second harmonic is below 3800 Hz to back its faint fundamental.
                    NoteCase{"G6_weak_fundamental_pink_30dB", Make(1568.0, {0.1, 1.0}), false, 30.0, 1.0},
                    NoteCase{"B6_bright_pink_20dB", Make(1975.5, kBright), false, 20.0, 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PitchTracker, VibratoCentreReadsItsMeanPitchOnceTheWindowHoldsSeveralCycles) {
    const Tone t = WithVibrato(Make(330.0, kBright, 2.0), 5.0, 40.0);
    const auto readings = Track(Framed(Additive(t), 300.0, 1));
    for (const auto& r : readings) {
        if (r.time_s > kLead + 1.5 && r.time_s < kLead + 2.0) {
            ASSERT_TRUE(r.pitched);
            EXPECT_LT(std::abs(CentsOff(r.mean_hz, 330.0)), 5.0) << r.time_s;
        }
    }
}

struct LatencyCase {
    const char* name;
    double hz;
    bool pluck;
    double snrDb;
    double withinCents;
    double maxSeconds;
};

void PrintTo(const LatencyCase& c, std::ostream* os) {
    *os << c.name;
}

class Latency : public testing::TestWithParam<LatencyCase> {};

TEST_P(Latency, FirstReadingWithinBoundComesSoonAfterTheOnset) {
    const LatencyCase& c = GetParam();
    const auto tone = c.pluck ? Pluck(c.hz, 1.5, 3) : Additive(Make(c.hz, kBright, 1.5));
    const auto readings = Track(Framed(tone, c.snrDb, 9));
    double first = -1.0;
    for (const auto& r : readings) {
        if (r.pitched && std::abs(CentsOff(r.frequency_hz, c.hz)) <= c.withinCents) {
            first = r.time_s - kLead;
            break;
        }
    }
    ASSERT_GE(first, 0.0) << c.name << ": never within " << c.withinCents << " cents";
    EXPECT_LE(first, c.maxSeconds) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Onsets, Latency,
                         testing::Values(LatencyCase{"E1_5c", 41.2034, false, 40.0, 5.0, 0.25},
                                         LatencyCase{"E2_pluck_5c", 82.4069, true, 40.0, 5.0, 0.15},
                                         LatencyCase{"A3_5c_10dB", 220.0, false, 10.0, 5.0, 0.15},
                                         LatencyCase{"E2_1c_20dB", 82.4069, false, 20.0, 1.0, 0.3},
                                         LatencyCase{"E2_tenth_20dB", 82.4069, false, 20.0, 0.1, 0.6},
                                         LatencyCase{"C6_pluck_5c", 1046.5, true, 40.0, 5.0, 0.15}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PitchTracker, ErrorBarHoldsTheTruthInNineteenOfTwentySteadyReadings) {
    int steady = 0;
    int covered = 0;
    for (double hz : {41.2, 98.0, 261.6, 700.0, 1500.0, 2000.0}) {
        for (double snr : {0.0, 10.0, 20.0, 40.0}) {
            const auto readings = Track(Framed(Additive(Make(hz, {1.0, 0.5, 0.3}, 1.5)), snr,
                                               static_cast<uint64_t>(hz * 10 + snr), false));
            for (const auto& r : readings) {
                if (r.time_s < kLead + 0.3 || r.time_s > kLead + 1.5 || !r.pitched) {
                    continue;
                }
                ++steady;
                const double err = CentsOff(r.frequency_hz, hz);
                covered += std::abs(err) <= 2.0 * r.cents_sigma ? 1 : 0;
            }
        }
    }
    ASSERT_GT(steady, 1000);
    EXPECT_GE(covered, steady * 95 / 100) << covered << " of " << steady;
}

// A vibrato's centre (mean_hz) is its mean frequency (a phase slope measures that; it lies above the
// mean in cents by (ln 2 * depth / 1200)^2 / 4 of an octave), and its error bar holds it. A weak upper
// harmonic swings through the nulls of its window: its phase slips a turn there unless it starts afresh.
TEST(PitchTracker, VibratoCentreHoldsItsMeanFrequencyWithinTheErrorBar) {
    struct Case {
        double hz;
        double depth;
        std::vector<double> partials;
    };
    for (const Case& c :
         {Case{330.0, 40.0, {1.0, 0.0, 0.0, 0.3}}, Case{330.0, 40.0, {1.0, 0.7, 0.5, 0.3, 0.2}},
          Case{110.0, 20.0, kBright}, Case{880.0, 40.0, {1.0, 0.5}}}) {
        const Tone t = WithVibrato(Make(c.hz, c.partials, 3.0), 5.0, c.depth);
        const double x = std::numbers::ln2 * c.depth / 1200.0;
        const double mean = c.hz * (1.0 + x * x / 4.0);
        int steady = 0;
        int covered = 0;
        for (const auto& r : Track(Framed(Additive(t), 30.0, 3))) {
            if (r.time_s < kLead + 1.0 || r.time_s > kLead + t.seconds) {
                continue;
            }
            ASSERT_TRUE(r.pitched) << c.hz << " at " << r.time_s;
            ++steady;
            const double err = CentsOff(r.mean_hz, mean);
            covered += std::abs(err) <= 2.0 * r.mean_sigma ? 1 : 0;
            EXPECT_LT(std::abs(err), 1.0) << c.hz << " at " << r.time_s;
        }
        EXPECT_GE(covered, steady * 95 / 100) << c.hz << ": " << covered << " of " << steady;
    }
}

// A string's fundamental dies away before its upper partials: the note stays, it does not climb an
// octave or a twelfth while the odd partials still sound.
TEST(PitchTracker, ANoteWhoseFundamentalFadesFirstKeepsItsOctave) {
    for (double hz : {82.4069, 110.0, 146.83}) {
        Tone fundamental = Make(hz, {1.0}, 2.5);
        fundamental.decay = 0.25;
        Tone upper = Make(hz, {0.0, 0.5, 0.08, 0.3, 0.05, 0.2}, 2.5);  // odd partials faint
        upper.decay = 2.0;
        auto tone = Additive(fundamental);
        const auto rest = Additive(upper);
        for (size_t i = 0; i < tone.size(); ++i) {
            tone[i] += rest[i];
        }
        const int midi = pitch::NearestEqualTempered(hz, 440.0).midi;
        for (const auto& r : Track(Framed(tone, 30.0, 8))) {
            if (r.pitched && r.time_s > kLead + 0.3 && r.time_s < kLead + 2.5) {
                ASSERT_EQ(r.midi, midi) << hz << " at " << r.time_s << ": " << r.note;
            }
        }
    }
}

Tone Decaying(Tone t, double seconds) {
    t.decay = seconds;
    return t;
}

// A low piano-like note: a fast first decay, then a slow one, its tail sinking to the noise.
std::vector<double> PianoLike(double hz, double tailAmplitude) {
    const std::vector<double> partials = {1.0, 0.16, 0.18, 0.16, 0.16, 0.22, 0.22};
    auto tone = Additive(Decaying(Make(hz, partials, 2.5), 0.25));
    const auto slow = Additive(Decaying(Make(hz, partials, 2.5), 4.0), tailAmplitude);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] += slow[i];
    }
    return tone;
}

// While the tail sinks into the noise, neither a stray onset nor noise passes for a note an octave down.
TEST(PitchTracker, ALowNoteFadingIntoPinkNoiseKeepsItsOctave) {
    for (double hz : {82.4069, 98.0, 110.0}) {
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            const int midi = pitch::NearestEqualTempered(hz, 440.0).midi;
            for (const auto& r : Track(Framed(PianoLike(hz, 0.06), 10.0, seed))) {
                if (r.pitched) {
                    ASSERT_EQ(r.midi, midi) << hz << " seed " << seed << " at " << r.time_s << ": " << r.note;
                }
            }
        }
    }
}

// Pink noise rises steeply towards the lowest bins, by several times across one block of the noise
// floor, whose plain quantile then follows the block's quieter upper end: noise at a low note's lower
// octave would pass for that octave's fundamental (the floor taken that way alone fails here).
TEST(PitchTracker, TheLowNoiseFloorFollowsThePinkTilt) {
    for (double hz : {82.4069, 87.3071, 92.4986}) {
        for (double snr : {10.0, 5.0}) {
            for (double tail : {0.06, 0.1}) {
                for (uint64_t seed = 1; seed <= 6; ++seed) {
                    const int midi = pitch::NearestEqualTempered(hz, 440.0).midi;
                    for (const auto& r : Track(Framed(PianoLike(hz, tail), snr, seed))) {
                        if (r.pitched) {
                            ASSERT_EQ(r.midi, midi) << hz << " snr " << snr << " tail " << tail << " seed "
                                                    << seed << " at " << r.time_s << ": " << r.note;
                        }
                    }
                }
            }
        }
    }
}

struct StopCase {
    const char* name;
    Tone tone;
    double snrDb;
    bool pink;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class SoundStops : public testing::TestWithParam<StopCase> {};

// The noise goes on after the note: a note held on its harmonics' narrow bands must let go as soon as
// they are gone from the window, and noise alone must never pass for them.
TEST_P(SoundStops, NoPitchWithinAFifthOfASecond) {
    const StopCase& c = GetParam();
    const auto readings = Track(Framed(Additive(c.tone), c.snrDb, 2, c.pink, kLead, 1.5));
    for (const auto& r : readings) {
        if (r.time_s > kLead + c.tone.seconds + 0.2) {
            EXPECT_FALSE(r.pitched) << c.name << " at " << r.time_s << ": " << r.note;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SoundStops,
    testing::Values(StopCase{"D3_clean", Make(146.8, kBright, 1.0), 300.0, true},
                    StopCase{"D3_pink_20dB", Make(146.8, kBright, 1.0), 20.0, true},
                    StopCase{"D3_pink_10dB", Make(146.8, kBright, 1.0), 10.0, true},
                    StopCase{"D3_pink_0dB", Make(146.8, kBright, 1.0), 0.0, true},
                    StopCase{"D3_white_10dB", Make(146.8, kBright, 1.0), 10.0, false},
                    StopCase{"E2_pink_10dB", Make(82.41, kBright, 1.0), 10.0, true},
                    StopCase{"E1_pink_20dB", Make(41.2, kMissingFundamental, 1.0), 20.0, true},
                    StopCase{"B6_pink_10dB", Make(1975.5, kBright, 1.0), 10.0, true},
                    // A damped piano string: loud at the stop, the noise set by its quieter tail.
                    StopCase{"E5_damped_pink_10dB", Decaying(Make(659.26, kBright, 1.2), 1.5), 10.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct TailCase {
    const char* name;
    Tone tone;
    double snrDb;
    bool pink;
    double belowNoiseDb;  // the note is asked for until its level is this far below the noise
};

void PrintTo(const TailCase& c, std::ostream* os) {
    *os << c.name;
}

class DecayingTail : public testing::TestWithParam<TailCase> {};

// A decaying note sinks into the noise: its periodicity goes, but its harmonics still stand far above
// the noise in their own narrow bands, and the note is still there.
TEST_P(DecayingTail, KeepsTheNoteWhileItsHarmonicsStandAboveTheNoise) {
    const TailCase& c = GetParam();
    const auto tone = Additive(c.tone);
    const double noise = pitchsignals::Power(tone) * std::pow(10.0, -c.snrDb / 10.0);
    const auto readings = Track(Framed(tone, c.snrDb, 6, c.pink));
    const int midi = pitch::NearestEqualTempered(c.tone.hz, 440.0).midi;
    int asked = 0;
    int right = 0;
    int covered = 0;
    for (const auto& r : readings) {
        // The tone's own level over the 50 ms that end at the reading.
        const auto end = static_cast<size_t>((r.time_s - kLead) * pitchsignals::kRate);
        const size_t begin = end > 400 ? end - 400 : 0;
        double level = 0.0;
        for (size_t i = begin; i < std::min(end, tone.size()); ++i) {
            level += tone[i] * tone[i] / 400.0;
        }
        if (r.time_s < kLead + 0.3 || r.time_s > kLead + c.tone.seconds ||
            level < noise * std::pow(10.0, -c.belowNoiseDb / 10.0)) {
            continue;
        }
        ++asked;
        if (r.pitched && r.midi == midi) {
            ++right;
            covered += std::abs(CentsOff(r.frequency_hz, c.tone.hz)) <= 2.0 * r.cents_sigma ? 1 : 0;
        }
    }
    ASSERT_GT(asked, 50);
    EXPECT_GE(right, asked * 95 / 100) << c.name << ": " << right << " of " << asked;
    // The error bar widens as the note fades: it still holds the truth.
    EXPECT_GE(covered, right * 95 / 100) << c.name << ": " << covered << " of " << right;
}

INSTANTIATE_TEST_SUITE_P(
    Tails, DecayingTail,
    testing::Values(TailCase{"A2_pink_10dB", Decaying(Make(110.0, kBright, 2.5), 0.5), 10.0, true, 3.0},
                    TailCase{"E4_white_10dB", Decaying(Make(329.63, kBright, 2.5), 0.5), 10.0, false, 10.0},
                    TailCase{"E5_pink_10dB", Decaying(Make(659.26, kBright, 2.5), 0.4), 10.0, true, 10.0},
                    TailCase{"C6_pink_10dB", Decaying(Make(1046.5, {1.0, 0.3}, 2.5), 0.4), 10.0, true, 10.0},
                    TailCase{"C6_pink_0dB", Decaying(Make(1046.5, {1.0, 0.3}, 2.5), 0.4), 0.0, true, 10.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PitchTracker, ANoteChangeShowsOnlyTheTwoNotes) {
    using pitchsignals::Concat;
    for (const auto& [from, to] :
         {std::pair{110.0, 164.81}, std::pair{196.0, 185.0}, std::pair{82.41, 329.63}}) {
        const auto tone = Concat(Additive(Make(from, kBright, 0.8)), Additive(Make(to, kBright, 0.8)));
        const auto readings = Track(Framed(tone, 30.0, 4));
        const std::set<int> allowed = {pitch::NearestEqualTempered(from, 440).midi,
                                       pitch::NearestEqualTempered(to, 440).midi};
        for (const auto& r : readings) {
            if (r.pitched) {
                EXPECT_TRUE(allowed.contains(r.midi))
                    << from << " -> " << to << " at " << r.time_s << ": " << r.note;
            }
        }
    }
}

TEST(PitchTracker, ReadingsComeEveryHopAtTheEndOfTheAudioTheyUsed) {
    const auto pcm = Framed(Additive(Make(220.0, kBright, 0.5)), 300.0, 1);
    for (uint32_t hop : {1u, 80u, 333u, 8000u}) {
        const auto readings = Track(pcm, hop);
        ASSERT_EQ(readings.size(), pcm.size() / hop) << hop;
        for (size_t i = 0; i < readings.size(); ++i) {
            EXPECT_DOUBLE_EQ(readings[i].time_s, static_cast<double>((i + 1) * hop) / 8000.0);
        }
    }
}

TEST(NoteNames, NamesAndCentsAtTheReference) {
    struct Case {
        double hz;
        double a4;
        int midi;
        const char* name;
        double cents;
    };
    for (const Case& c : {Case{440.0, 440.0, 69, "A4", 0.0}, Case{41.2034, 440.0, 28, "E1", 0.0},
                          Case{466.1638, 440.0, 70, "A#4", 0.0}, Case{2093.005, 440.0, 96, "C7", 0.0},
                          Case{442.0, 442.0, 69, "A4", 0.0}, Case{440.0, 442.0, 69, "A4", -7.851},
                          Case{261.6256 * std::exp2(49.0 / 1200.0), 440.0, 60, "C4", 49.0},
                          Case{8.1758, 440.0, 0, "C-1", 0.0}}) {
        const auto n = pitch::NearestEqualTempered(c.hz, c.a4);
        EXPECT_EQ(n.midi, c.midi) << c.hz;
        EXPECT_EQ(n.name, c.name) << c.hz;
        EXPECT_NEAR(n.cents, c.cents, 0.01) << c.hz;
    }
}

}  // namespace
