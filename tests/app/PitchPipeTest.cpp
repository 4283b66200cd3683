// The pitch pipe through the whole WinMain on the headless host, measured from what the output device
// played: the target of the chosen string or note at its exact frequency under A4, temperament and
// transposition, the keys that start, move and stop it, its volume, no click anywhere, a device that
// goes away, and the classic view that has no pipe.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "TunerHarness.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "audio/PipeTone.h"
#include "audio/PitchPipe.h"
#include "signals/SignalSource.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ToneMeasure.h"

using namespace tuner_test;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;
constexpr double Rate = 8000.0;

settings::Settings SettingsOf(const Options& options) {
    settings::Settings s;
    for (const auto& [option, value] : options) {
        EXPECT_EQ(settings::ApplyOption(s, option, value), "") << option << " " << value;
    }
    return s;
}

// Equal temperament from its definition, for the expected values.
double Equal(int midi, double a4 = 440.0) {
    return a4 * std::pow(2.0, (midi - 69) / 12.0);
}

struct PipeRun {
    std::vector<int16_t> track;
    std::vector<platform::headless::Frame> frames;
};

// The precise view hearing a quiet tone with `keys` pressed at the given times, until `end`.
PipeRun RunPrecise(const Options& options, const std::vector<std::pair<double, unsigned>>& keys, double end,
                   TunerView view = TunerView::Precise, double heard = 220.0) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(heard, 3000.0));
    for (const auto& [at, key] : keys) {
        host.PressKey(Seconds(at), key);
    }
    host.SetEndTime(Seconds(end));
    SetStartSettings(SettingsOf(options), settings::Settings{}, {});
    SetStartView(view);
    EXPECT_EQ(RunTuner(host), 0);
    return {host.audio().PlaybackTrack(), host.Frames()};
}

size_t At(double seconds) {
    return static_cast<size_t>(seconds * Rate);
}

double CentsOff(double measured, double expected) {
    return 1200.0 * std::log2(measured / expected);
}

struct NoteCase {
    const char* name;
    Options options;
    std::vector<unsigned> keys;  // pressed 0.1 s apart from 1 s on
    double hz;                   // what the pipe must sound
};

class PitchPipeNotes : public testing::TestWithParam<NoteCase> {};

TEST_P(PitchPipeNotes, SoundTheirTargetExactly) {
    const NoteCase& c = GetParam();
    std::vector<std::pair<double, unsigned>> keys;
    for (size_t i = 0; i < c.keys.size(); ++i) {
        keys.emplace_back(1.0 + 0.1 * static_cast<double>(i), c.keys[i]);
    }
    const PipeRun run = RunPrecise(c.options, keys, 4.0);
    const size_t from = At(1.6 + 0.1 * static_cast<double>(c.keys.size()));
    ASSERT_GT(run.track.size(), At(3.9));
    const double measured = tonemeasure::Frequency(run.track, Rate, from, At(3.9));
    EXPECT_NEAR(CentsOff(measured, c.hz), 0.0, 0.001) << measured << " Hz, expected " << c.hz;
    EXPECT_NEAR(tonemeasure::Peak(run.track, from, At(3.9)), 0.5 * PipeFullScale, 1.0) << "the default 50 %";
}

// Werckmeister III on C: its E4 is a pure fourth below A4, 330 Hz exactly. A B-flat instrument's written
// A4 sounds G4. Guitar strings as players number them; N from the lowest string is the next one up.
// The menu bar's last menu but Info holds the pipe's items.
INSTANTIATE_TEST_SUITE_P(
    Cases, PitchPipeNotes,
    testing::Values(
        NoteCase{"p_plays_a4", {}, {'P'}, 440.0}, NoteCase{"a4_442", {{"--a4", "442"}}, {'P'}, 442.0},
        NoteCase{"a4_415_3", {{"--a4", "415.3"}}, {'P'}, 415.3},
        NoteCase{"n_starts_a_semitone_up", {}, {'N'}, Equal(70)},
        NoteCase{"b_twice", {}, {'B', 'B'}, Equal(67)},
        NoteCase{"werckmeister_e4",
                 {{"--temperament", "werckmeister3"}, {"--temperament-root", "C"}},
                 {'B', 'B', 'B', 'B', 'B'},
                 330.0},
        NoteCase{"transposed_bb", {{"--transpose", "Bb"}}, {'P'}, Equal(67)},
        NoteCase{"guitar_p_lowest_string", {{"--instrument", "guitar"}}, {'P'}, Equal(40)},
        NoteCase{"guitar_n_string_5", {{"--instrument", "guitar"}}, {'N'}, Equal(45)},
        NoteCase{"guitar_1_high_e", {{"--instrument", "guitar"}}, {'1'}, Equal(64)},
        NoteCase{"drop_d_6", {{"--instrument", "drop-d"}}, {'6'}, Equal(38)},
        NoteCase{"bass_b_past_lowest", {{"--instrument", "bass"}}, {'P', 'B'}, Equal(28)},
        NoteCase{"playing_follows_a4", {}, {'P', VK_UP, VK_UP}, 440.2},
        NoteCase{"playing_follows_instrument", {}, {'P', 'I'}, Equal(40)},
        NoteCase{"menu_on", {}, {VK_F10, VK_LEFT, VK_LEFT, VK_DOWN, VK_RETURN}, 440.0},
        NoteCase{"menu_note_up", {}, {VK_F10, VK_LEFT, VK_LEFT, VK_DOWN, VK_DOWN, VK_RETURN}, Equal(70)}),
    [](const auto& info) { return std::string(info.param.name); });

// P starts at once and stops within the device's short piece, with ramps; P again at once takes the stop
// back before it is heard, with no dip and no silence; N N B moves it a semitone, V V C makes it louder, each
// in a burst of keys a few ms apart, so the changes cut one another before they are heard. No step anywhere
// beyond the sine's.
TEST(PitchPipe, StartsMovesAndStopsWithoutAClick) {
    const PipeRun run = RunPrecise({},
                                   {{1.0, 'P'},
                                    {2.0, 'P'},
                                    {2.0, 'P'},
                                    {2.8, 'N'},
                                    {2.805, 'N'},
                                    {2.81, 'B'},
                                    {3.0, 'V'},
                                    {3.003, 'V'},
                                    {3.006, 'C'},
                                    {3.5, 'P'}},
                                   5.0);
    const tonemeasure::Span sounding = tonemeasure::Sounding(run.track);
    EXPECT_GE(sounding.begin, At(1.0));
    EXPECT_LE(sounding.begin, At(1.0) + PipeBufferSamples) << "the pipe starts within a buffer of the key";
    EXPECT_LE(sounding.end, At(3.5 + PipeRampSeconds) + PipeBufferSamples) << "and stops as soon";
    EXPECT_GT(sounding.end, At(3.5));
    EXPECT_LE(tonemeasure::LargestStep(run.track),
              tonemeasure::SineStep(0.6 * PipeFullScale, Equal(70), Rate));
    EXPECT_NEAR(tonemeasure::Frequency(run.track, Rate, At(1.1), At(1.9)), 440.0, 0.001);
    for (size_t at = At(1.9); at < At(2.1); at += 32) {
        ASSERT_GT(tonemeasure::Peak(run.track, at, at + 32), 0.45 * PipeFullScale) << "a dip at " << at;
    }
    EXPECT_NEAR(tonemeasure::Frequency(run.track, Rate, At(3.1), At(3.5)), Equal(70), 0.01);
    EXPECT_NEAR(tonemeasure::Peak(run.track, At(3.45), At(3.5)), 0.6 * PipeFullScale, 1.0);
}

// Each change is heard within the device's short piece of the key: what sounds before the key is the old
// state, what sounds once that piece (and a ramp, for a level) has passed is the new one.
struct ChangeCase {
    const char* name;
    unsigned key;
    double hzBefore, hzAfter;
    double levelBefore, levelAfter;
};

class PitchPipeChanges : public testing::TestWithParam<ChangeCase> {};

TEST_P(PitchPipeChanges, AreHeardWithinAShortPiece) {
    const ChangeCase& c = GetParam();
    const PipeRun run = RunPrecise({}, {{1.0, 'P'}, {2.0, c.key}}, 3.0);
    const size_t key = At(2.0);
    const size_t heard = key + PipeBufferSamples + At(PipeRampSeconds) + 1;
    EXPECT_NEAR(tonemeasure::Frequency(run.track, Rate, At(1.5), key), c.hzBefore, 0.001);
    EXPECT_NEAR(tonemeasure::Peak(run.track, At(1.5), key), c.levelBefore * PipeFullScale, 1.0);
    if (c.levelAfter == 0.0) {
        EXPECT_LE(tonemeasure::Sounding(run.track).end, heard);
        return;
    }
    EXPECT_NEAR(tonemeasure::Frequency(run.track, Rate, heard, At(2.9)), c.hzAfter, 0.001);
    EXPECT_NEAR(tonemeasure::Peak(run.track, heard, heard + At(0.05)), c.levelAfter * PipeFullScale, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PitchPipeChanges,
                         testing::Values(ChangeCase{"stop", 'P', 440.0, 0.0, 0.5, 0.0},
                                         ChangeCase{"note_up", 'N', 440.0, Equal(70), 0.5, 0.5},
                                         ChangeCase{"note_down", 'B', 440.0, Equal(68), 0.5, 0.5},
                                         ChangeCase{"louder", 'V', 440.0, 440.0, 0.5, 0.6},
                                         ChangeCase{"softer", 'C', 440.0, 440.0, 0.5, 0.4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an instrument's string of that number, a digit plays nothing.
TEST(PitchPipe, ADigitWithoutSuchAStringPlaysNothing) {
    const PipeRun run = RunPrecise({{"--instrument", "ukulele"}}, {{1.0, '6'}, {1.1, '0' + 9}}, 2.5);
    EXPECT_EQ(tonemeasure::Sounding(run.track).end, 0U);
}

// A new window starts the pipe at A4 again, whatever note a window before it had moved to.
TEST(PitchPipe, ANewWindowStartsAtTheDefaultNote) {
    RunPrecise({}, {{1.0, 'N'}, {1.1, 'N'}}, 1.5);
    const PipeRun run = RunPrecise({}, {{1.0, 'P'}}, 3.0);
    const double measured = tonemeasure::Frequency(run.track, Rate, At(1.5), At(2.9));
    EXPECT_NEAR(CentsOff(measured, 440.0), 0.0, 0.001) << measured << " Hz";
}

// C makes it quieter down to silence, and the volume is held inside 0 to 100 %.
TEST(PitchPipe, VolumeStepsStayInsideTheirRange) {
    std::vector<std::pair<double, unsigned>> keys = {{1.0, 'P'}};
    for (int i = 0; i < 7; ++i) {
        keys.emplace_back(1.5 + 0.01 * i, 'V');
    }
    for (int i = 0; i < 12; ++i) {
        keys.emplace_back(2.5 + 0.01 * i, 'C');
    }
    const PipeRun run = RunPrecise({}, keys, 3.5);
    EXPECT_NEAR(tonemeasure::Peak(run.track, At(2.3), At(2.5)), PipeFullScale, 1.0);
    EXPECT_EQ(tonemeasure::Peak(run.track, At(3.2), At(3.5)), 0);
    EXPECT_EQ(CurrentSettings().pitchPipeVolume, 0);
}

// The pipe's line at the top of the view while it plays: its string, note, frequency and volume.
bool ShowsPipe(const platform::headless::Frame& frame) {
    for (int y = 28; y < 42; ++y) {
        for (int x = 6; x < 120; ++x) {
            const uint32_t p = frame.pixels[(static_cast<size_t>(y) * static_cast<size_t>(frame.width)) +
                                            static_cast<size_t>(x)];
            if ((p & 0xFF) > 150 && (p >> 16) < 40) {
                return true;
            }
        }
    }
    return false;
}

const platform::headless::Frame& FrameAt(const PipeRun& run, double seconds) {
    const platform::headless::Frame* found = &run.frames.front();
    for (const auto& frame : run.frames) {
        if (frame.time <= Seconds(seconds)) {
            found = &frame;
        }
    }
    return *found;
}

TEST(PitchPipe, FrameShowsWhatThePipePlays) {
    const PipeRun run = RunPrecise({{"--instrument", "guitar"}}, {{0.5, '5'}, {1.0, 'V'}, {1.4, 'P'}}, 2.0,
                                   TunerView::Precise, 110.0);
    EXPECT_FALSE(ShowsPipe(FrameAt(run, 0.45)));
    const auto& frame = FrameAt(run, 1.3);
    EXPECT_TRUE(ShowsPipe(frame));
    EXPECT_TRUE(
        golden::MatchesGolden("app/precise-pipe", golden::Image{frame.width, frame.height, frame.pixels}));
    EXPECT_FALSE(ShowsPipe(FrameAt(run, 1.95))) << "gone once it is stopped";
}

// An output device that dies under the pipe: it falls silent, the view stops showing it, the run ends
// as usual, and P later tries again without harm.
TEST(PitchPipe, ADeviceThatDiesSilencesIt) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(220.0, 3000.0));
    host.audio().SetPlaybackDiesAt(Seconds(1.5));
    host.PressKey(Seconds(1.0), 'P');
    host.PressKey(Seconds(2.5), 'P');
    host.SetEndTime(Seconds(3.0));
    SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    // The simulated device writes the chunk it takes whole, so the track may run a chunk past the end.
    EXPECT_LE(tonemeasure::Sounding(host.audio().PlaybackTrack()).end, At(1.5) + 1024);
    const PipeRun run{{}, host.Frames()};
    EXPECT_FALSE(ShowsPipe(FrameAt(run, 2.4)));
    EXPECT_FALSE(ShowsPipe(FrameAt(run, 2.95)));
}

// The classic view has no pipe: its keys play nothing and change nothing, and its stylus tone is its own.
TEST(PitchPipe, ClassicViewHasNone) {
    const PipeRun run =
        RunPrecise({}, {{1.0, 'P'}, {1.1, 'N'}, {1.2, '6'}, {1.3, 'V'}}, 2.5, TunerView::Classic);
    EXPECT_EQ(tonemeasure::Sounding(run.track).end, 0U);
    EXPECT_EQ(CurrentSettings(), settings::Settings{});
}

}  // namespace
