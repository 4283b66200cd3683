// Hostile input for the tracker: never a crash, a NaN or a made-up note; "no pitch" or the stronger note.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "TrackerRun.h"

namespace {
using pitchsignals::kRate;

std::vector<int16_t> Samples(double seconds, const std::function<double(size_t)>& f) {
    std::vector<int16_t> out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i) {
        // The clamp comes before the rounding and the narrowing, so a value beyond 16 bits
        // flattens at full scale instead of wrapping. The clipped_A3 case relies on this: its
        // amplitude of 200000 becomes nearly a square wave.
        out[i] = static_cast<int16_t>(std::lround(std::clamp(f(i), -32768.0, 32767.0)));
    }
    return out;
}

double Sine(size_t i, double hz, double amplitude) {
    return amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
}

// A plucked note: four harmonics decaying together, with a short low thump at the pluck (a hammer or
// a finger) whose broad spectrum reaches down to the common root of two notes.
double Plucked(size_t i, double hz, double amplitude) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0.0;
    for (int k = 1; k <= 4; ++k) {
        v += Sine(i, k * hz, amplitude / k);
    }
    // The thump fades with a time constant of 20 ms against 0.8 s for the note: after 0.1 s it is
    // down to exp(-5), under 1 percent, while the harmonics keep about 88 percent.
    const double thump = std::exp(-t / 0.02) * std::sin(2.0 * std::numbers::pi * 30.0 * t);
    return std::exp(-t / 0.8) * v + 0.5 * amplitude * thump;
}

struct BadCase {
    const char* name;
    // A function rather than the samples themselves, so a signal is built when its test runs and
    // not while the suite is being registered.
    std::function<std::vector<int16_t>()> make;
    std::set<int> allowedMidi;  // empty: only "no pitch" is right
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, NoPitchOrTheStrongerNoteAndNeverNaN) {
    const BadCase& c = GetParam();
    const auto readings = pitchtest::Track(c.make());
    // Without this, a tracker that returned nothing would pass every case, as the loop would check
    // nothing.
    ASSERT_FALSE(readings.empty());
    for (const auto& r : readings) {
        ASSERT_TRUE(std::isfinite(r.time_s));
        // Written as two comparisons that must hold, so a NaN clarity fails too. It applies to
        // every reading, while the frequency and cents are checked only on pitched ones.
        ASSERT_TRUE(r.clarity >= 0.0 && r.clarity <= 1.0) << c.name << " clarity " << r.clarity;
        if (!r.pitched) {
            continue;
        }
        ASSERT_TRUE(std::isfinite(r.frequency_hz) && std::isfinite(r.cents) && std::isfinite(r.cents_sigma))
            << c.name << " at " << r.time_s;
        // Limits which notes may appear but does not demand one: a run with no pitched reading
        // passes even where notes are listed.
        EXPECT_TRUE(c.allowedMidi.contains(r.midi)) << c.name << " at " << r.time_s << ": " << r.note;
    }
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores. The allowed numbers are MIDI notes, with 69 for 440 Hz: 220 Hz is an
// octave lower, hence 57.
INSTANTIATE_TEST_SUITE_P(
    Hostile, BadInput,
    testing::Values(
        BadCase{"silence", [] { return Samples(1.0, [](size_t) { return 0.0; }); }, {}},
        BadCase{"dc", [] { return Samples(1.0, [](size_t) { return 12000.0; }); }, {}},
        BadCase{"full_scale_dc", [] { return Samples(1.0, [](size_t) { return -32768.0; }); }, {}},
        BadCase{"clipped_A3",
                [] { return Samples(1.0, [](size_t i) { return Sine(i, 220.0, 200000.0); }); },
                {57}},
        BadCase{"white_noise",
                [] {
                    // Seeded inside the function, so each call to make yields the same noise. At a
                    // deviation of 8000, only values beyond about 4.1 deviations are clamped.
                    pitchsignals::Random rnd{3};
                    return Samples(1.0, [&](size_t) { return 8000.0 * rnd.Gauss(); });
                },
                {}},
        BadCase{"full_scale_random",
                [] {
                    pitchsignals::Random rnd{4};
                    return Samples(1.0, [&](size_t) { return rnd.Uniform() < 0.5 ? -32768.0 : 32767.0; });
                },
                {}},
        BadCase{"single_click",
                [] { return Samples(1.0, [](size_t i) { return i == 4000 ? 32767.0 : 0.0; }); },
                {}},
        BadCase{"two_notes_A3_loud_E4_soft",
                [] {
                    return Samples(
                        1.0, [](size_t i) { return Sine(i, 220.0, 12000.0) + Sine(i, 329.63, 4000.0); });
                },
                {57}},
        BadCase{"two_notes_C4_G4_equal",
                [] {
                    // The two tones stand close to 2:3, so they nearly share a root at 130.8 Hz,
                    // MIDI 48. Reporting that root fails, as only the two played notes are listed.
                    return Samples(1.0,
                                   [](size_t i) { return Sine(i, 261.63, 8000.0) + Sine(i, 392.0, 8000.0); });
                },
                {60, 67}},
        // Their common root C2 has only every fourth and fifth partial, and the thump lends it a trace of
        // a fundamental.
        BadCase{"two_plucked_notes_C4_E4",
                [] {
                    return Samples(1.0, [](size_t i) {
                        return Plucked(i, 261.63, 5000.0) + Plucked(i, 329.63, 5000.0);
                    });
                },
                {60, 64}},
        BadCase{"tone_near_nyquist",
                [] { return Samples(1.0, [](size_t i) { return Sine(i, 3950.0, 12000.0); }); },
                {}},
        BadCase{"nyquist_square",
                [] { return Samples(1.0, [](size_t i) { return i % 2 ? 20000.0 : -20000.0; }); },
                {}},
        BadCase{"quiet_sine_at_the_floor",
                [] { return Samples(1.0, [](size_t i) { return Sine(i, 440.0, 3.0); }); },
                {69}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
