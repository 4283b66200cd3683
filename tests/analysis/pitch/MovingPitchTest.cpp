// The tracker on pitch that moves and at the input's own rate: glides, bends and vibrato followed within
// 25 ms, the vibrato's centre beside it, steady notes at every rate, the top octave, nothing outside the
// range, and no level gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "MovingSignals.h"
#include "analysis/pitch/NoteNames.h"

namespace {
using moving::Cents;

constexpr double kLead = 0.2;

const std::vector<double> kBright = {1.0, 0.7, 0.5, 0.4, 0.3, 0.2, 0.1};

struct MoveCase {
    const char* name;
    moving::Curve curve;
    double seconds;
    double from, to;  // while it moves
    std::vector<double> partials;
    double rate;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MovingPitch : public testing::TestWithParam<MoveCase> {};

// At some delay of at most 25 ms behind time_s, the readings follow the curve: their median error is
// within 5 c and 98 % of them within 25 c. (Before, a glide read its first note until it ended.)
TEST_P(MovingPitch, ReadingsFollowTheCurveWithin25Ms) {
    const MoveCase& c = GetParam();
    moving::Voice v;
    v.partials = c.partials;
    const auto rs =
        moving::Track(moving::Framed(moving::Render(c.curve, c.seconds, c.rate, v), c.rate, 30.0, 3), c.rate);
    double bestMedian = 1e9;
    double bestWithin = 0.0;
    for (double delay = 0.0; delay <= 0.02501; delay += 0.0025) {
        std::vector<double> errors;
        for (const auto& r : rs) {
            const double t = r.time_s - kLead - delay;
            if (t >= c.from && t <= c.to) {
                errors.push_back(r.pitched ? std::abs(Cents(r.frequency_hz, c.curve(t))) : 1e4);
            }
        }
        ASSERT_FALSE(errors.empty());
        const double within = static_cast<double>(std::count_if(errors.begin(), errors.end(),
                                                                [](double e) { return e <= 25.0; })) /
                              static_cast<double>(errors.size());
        std::nth_element(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(errors.size() / 2),
                         errors.end());
        const double median = errors[errors.size() / 2];
        if (median < bestMedian) {
            bestMedian = median;
            bestWithin = within;
        }
    }
    EXPECT_LE(bestMedian, 5.0) << c.name;
    EXPECT_GE(bestWithin, 0.98) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Curves, MovingPitch,
    testing::Values(
        MoveCase{"glide_A3_E4_bright", moving::Glide(220.0, 329.63, 0.4, 0.4), 1.2, 0.4, 0.8, kBright,
                 8000.0},
        MoveCase{
            "glide_A3_E4_sine_44k", moving::Glide(220.0, 329.63, 0.4, 0.4), 1.2, 0.4, 0.8, {1.0}, 44100.0},
        MoveCase{"glide_E4_A3_fast", moving::Glide(329.63, 220.0, 0.4, 0.2), 1.0, 0.4, 0.6, kBright, 8000.0},
        MoveCase{"bend_G3_up_a_tone", moving::Bend(196.0, 200.0, 0.4, 0.15, 0.2), 1.2, 0.4, 0.9, kBright,
                 8000.0},
        MoveCase{
            "bend_E5_sine_48k", moving::Bend(659.26, 200.0, 0.4, 0.15, 0.2), 1.2, 0.4, 0.9, {1.0}, 48000.0},
        MoveCase{"vibrato_A4_30c", moving::Vibrato(440.0, 5.5, 30.0), 1.5, 0.4, 1.5, kBright, 8000.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A vibrato is shown with its depth (0.9-1.1 of the true one), and mean_cents holds its centre within
// 1 c once the window spans a few cycles. (Before, the readings were flat: 0.01 of the depth.)
TEST(MovingPitch, VibratoShowsItsDepthAndItsCentre) {
    for (double rate : {8000.0, 48000.0}) {
        for (double hz : {196.0, 880.0}) {
            const auto curve = moving::Vibrato(hz, 5.5, 30.0);
            const auto rs =
                moving::Track(moving::Framed(moving::Render(curve, 2.5, rate), rate, 30.0, 7), rate);
            std::vector<double> cents;
            for (const auto& r : rs) {
                if (r.time_s > kLead + 0.5 && r.time_s < kLead + 2.5) {
                    ASSERT_TRUE(r.pitched) << hz << " at " << r.time_s;
                    cents.push_back(Cents(r.frequency_hz, hz));
                    if (r.time_s > kLead + 1.5) {
                        EXPECT_LE(std::abs(Cents(r.mean_hz, hz)), 1.0) << hz << " at " << r.time_s;
                    }
                }
            }
            std::sort(cents.begin(), cents.end());
            const double depth = 0.5 * (cents[cents.size() * 98 / 100] - cents[cents.size() * 2 / 100]);
            EXPECT_GE(depth / 30.0, 0.9) << hz << " at " << rate;
            EXPECT_LE(depth / 30.0, 1.1) << hz << " at " << rate;
        }
    }
}

struct PassageCase {
    const char* name;
    std::vector<int> midis;  // 125 ms each
    bool plucked;
    double rate;
};

void PrintTo(const PassageCase& c, std::ostream* os) {
    *os << c.name;
}

class Passages : public testing::TestWithParam<PassageCase> {};

// Fast passages of 125 ms notes, legato (one phase running on) and plucked: every note is shown, no
// reading names a note that is not played (a subharmonic or a note between two), and most of each
// note's time after its first 40 ms reads it. (Before, a legato scale showed 6 of its 15 notes.)
TEST_P(Passages, EveryNoteShownAndNoneThatIsNotPlayed) {
    const PassageCase& c = GetParam();
    std::vector<double> hz;
    std::vector<double> strikes;
    for (size_t i = 0; i < c.midis.size(); ++i) {
        hz.push_back(440.0 * std::exp2((c.midis[i] - 69) / 12.0));
        strikes.push_back(0.125 * static_cast<double>(i));
    }
    moving::Voice v;
    v.decay = c.plucked ? 0.4 : 0.0;
    const double seconds = 0.125 * static_cast<double>(c.midis.size());
    const auto sig = moving::Render(moving::Steps(hz, 0.125), seconds, c.rate, v,
                                    c.plucked ? strikes : std::vector<double>{});
    const auto rs = moving::Track(moving::Framed(sig, c.rate, 30.0, 5), c.rate);
    int on = 0;
    int asked = 0;
    for (size_t i = 0; i < c.midis.size(); ++i) {
        bool shown = false;
        for (const auto& r : rs) {
            const double t = r.time_s - kLead - 0.125 * static_cast<double>(i);
            if (t >= 0.0 && t < 0.125) {
                shown = shown || (r.pitched && r.midi == c.midis[i]);
                if (t >= 0.04) {
                    ++asked;
                    on += r.pitched && r.midi == c.midis[i] ? 1 : 0;
                }
            }
        }
        EXPECT_TRUE(shown) << c.name << ": note " << i << " (" << c.midis[i] << ")";
    }
    for (const auto& r : rs) {
        if (r.pitched) {
            EXPECT_NE(std::find(c.midis.begin(), c.midis.end(), r.midi), c.midis.end())
                << c.name << ": " << r.note << " at " << r.time_s;
        }
    }
    EXPECT_GE(on, asked * 55 / 100) << c.name;
}

const std::vector<int> kScale = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84};
const std::vector<int> kBass = {40, 43, 45, 47, 45, 43, 40, 38, 40, 43, 45, 40};
const std::vector<int> kTrill = {64, 65, 64, 65, 64, 65, 64, 65, 64, 65, 64, 65};

INSTANTIATE_TEST_SUITE_P(Notes125ms, Passages,
                         testing::Values(PassageCase{"scale_legato", kScale, false, 8000.0},
                                         PassageCase{"scale_legato_44k", kScale, false, 44100.0},
                                         PassageCase{"scale_plucked", kScale, true, 8000.0},
                                         PassageCase{"bass_legato_44k", kBass, false, 44100.0},
                                         PassageCase{"bass_plucked", kBass, true, 8000.0},
                                         PassageCase{"trill_legato", kTrill, false, 8000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The share of readings from 0.3 s after the onset to the end of the tone on its note and octave.
double Right(const std::vector<pitch::PitchReading>& rs, double hz, double seconds) {
    const int midi = pitch::NearestEqualTempered(hz, 440.0).midi;
    int asked = 0;
    int right = 0;
    for (const auto& r : rs) {
        if (r.time_s >= kLead + 0.3 && r.time_s <= kLead + seconds) {
            ++asked;
            right += r.pitched && r.midi == midi ? 1 : 0;
        }
    }
    return asked > 0 ? static_cast<double>(right) / asked : 0.0;
}

// Every rate the sound servers and files use reads the same notes, within a cent once steady; time_s
// counts the input's own samples. (Before, lengths were in samples of 8000/s: at 44.1 kHz the frame
// was 12 ms and nothing under 172 Hz could read.)
TEST(Rates, SteadyNotesReadAtTheInputsOwnRate) {
    for (double rate : {8000.0, 16000.0, 22050.0, 44100.0, 48000.0}) {
        for (double hz : {41.2034, 82.4069, 440.0, 2093.0}) {
            moving::Voice v;
            v.partials = hz < 60.0 ? std::vector<double>{0.05, 1.0, 0.8, 0.6, 0.4} : kBright;
            const auto rs = moving::Track(
                moving::Framed(moving::Render([hz](double) { return hz; }, 1.2, rate, v), rate, 30.0, 2),
                rate);
            EXPECT_GE(Right(rs, hz, 1.2), 0.97) << hz << " at " << rate;
            const size_t at = static_cast<size_t>((kLead + 1.1) * 100.0);
            const auto& last = rs[at];
            ASSERT_TRUE(last.pitched) << hz << " at " << rate;
            EXPECT_LE(std::abs(Cents(last.frequency_hz, hz)), 1.0) << hz << " at " << rate;
            const double hop = std::round(rate / 100.0);
            EXPECT_DOUBLE_EQ(last.time_s, static_cast<double>(at + 1) * hop / rate) << rate;
        }
    }
}

// Stiff strings from C1 to D#1 with a weak fundamental read at their octave (before, nothing under
// 38 Hz read: a 5-string bass in drop tuning, a piano's lowest octave). A0-B0 still read nothing.
TEST(Rates, LowStringsFromC1ReadAtTheirOctave) {
    for (double rate : {8000.0, 44100.0}) {
        for (double hz : {32.703, 36.708, 38.891}) {
            moving::Voice v;
            v.partials = {0.08, 0.3, 0.6, 1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.35, 0.3};
            v.stretch = 0.0004;
            v.decay = 3.0;
            const auto rs = moving::Track(
                moving::Framed(moving::Render([hz](double) { return hz; }, 1.5, rate, v), rate, 30.0, 2),
                rate);
            EXPECT_GE(Right(rs, hz, 1.5), 0.95) << hz << " at " << rate;
        }
    }
}

// The top octave, G7 to C8, reads right from 16000/s up, flutes and sines alike. (Before, the range
// stopped at 2400 Hz.)
TEST(Rates, TheTopOctaveReadsFrom16000PerSecond) {
    for (double rate : {16000.0, 22050.0, 44100.0, 48000.0}) {
        for (double hz : {3135.96, 3951.07, 4186.01}) {
            for (const auto& partials : {std::vector<double>{1.0}, std::vector<double>{1.0, 0.25, 0.1}}) {
                moving::Voice v;
                v.partials = partials;
                const auto rs = moving::Track(
                    moving::Framed(moving::Render([hz](double) { return hz; }, 1.0, rate, v), rate, 30.0, 2),
                    rate);
                EXPECT_GE(Right(rs, hz, 1.0), 0.95)
                    << hz << " at " << rate << ", " << partials.size() << " partials";
            }
        }
    }
}

// Below and above the range there is no pitch or the right note, never another one: an alias, a
// subharmonic or an octave of a tone the estimator cannot place. (With a decimator that let the band
// above the kept one fold back, 6 and 8 kHz at 44.1 kHz read 50-140 wrong notes.)
TEST(Rates, NothingOutsideTheRangeReadsAWrongNote) {
    for (double rate : {8000.0, 44100.0, 48000.0}) {
        for (double hz : {16.0, 20.0, 5000.0, 6000.0, 8000.0, 10000.0}) {
            if (hz >= 0.5 * rate) {
                continue;
            }
            for (const auto& partials : {std::vector<double>{1.0}, std::vector<double>{1.0, 0.5, 0.3, 0.2}}) {
                moving::Voice v;
                v.partials = partials;
                const int midi = pitch::NearestEqualTempered(hz, 440.0).midi;
                for (const auto& r :
                     moving::Track(moving::Framed(moving::Render([hz](double) { return hz; }, 1.0, rate, v),
                                                  rate, 40.0, 2),
                                   rate)) {
                    if (r.pitched) {
                        ASSERT_EQ(r.midi, midi)
                            << hz << " at " << rate << ": " << r.note << " at " << r.time_s;
                    }
                }
            }
        }
    }
}

// No level gate: a quiet note on a quiet input reads however quiet (before, nothing under -72 dBFS
// read), and a sine in white noise of its own power over the whole band reads (its periodicity alone,
// 0.5, is under what a lock takes; its own band stands 30 dB above the noise).
TEST(Noise, QuietNotesAndSinesInAsMuchNoiseRead) {
    for (double level : {-60.0, -80.0}) {
        auto sig = moving::Render([](double) { return 220.0; }, 1.2, 8000.0);
        for (auto& x : sig) {
            x *= std::pow(10.0, level / 20.0) / 0.5;
        }
        EXPECT_GE(Right(moving::Track(moving::Framed(sig, 8000.0, 30.0, 4), 8000.0), 220.0, 1.2), 0.97)
            << level;
    }
    for (double hz : {261.63, 440.0}) {
        moving::Voice v;
        v.partials = {1.0};
        const auto sig = moving::Render([hz](double) { return hz; }, 1.5, 8000.0, v);
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            const auto rs = moving::Track(moving::Framed(sig, 8000.0, 0.0, seed, false), 8000.0);
            EXPECT_GE(Right(rs, hz, 1.5), 0.9) << hz << " seed " << seed;
        }
    }
}

}  // namespace
