// The strum view through the whole WinMain on the headless host: golden frames of a synthetic six-string
// strum (one string flat, one sharp, one not struck) at two window sizes; the keys and the File menu into
// and out of the view; the pitch pipe's keys playing the view's strings; the rate of its updates.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TunerHarness.h"
#include "analysis/tuning/Instruments.h"
#include "app/StrumViewHandler.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "backends/headless/Png.h"
#include "display/StrumViewModel.h"
#include "signals/SignalSource.h"
#include "tests/analysis/strum/StrumSynth.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ToneMeasure.h"

using namespace tuner_test;

namespace {

constexpr double Rate = 8000.0;
constexpr double Guitar[6] = {82.4069, 110.0, 146.832, 195.998, 246.942, 329.628};

// E2 in tune, A2 12 cents flat, D3 in tune, G3 not struck, B3 7 cents sharp, E4 half a cent sharp; a
// 30 ms spread of onsets from 0.3 s, 30 dB over pink noise.
strumsynth::Strum TestStrum() {
    strumsynth::Strum strum;
    strum.seconds = 3.0;
    strum.snrDb = 30.0;
    const double cents[6] = {0.0, -12.0, 0.0, 0.0, 7.0, 0.5};
    for (size_t i = 0; i < 6; ++i) {
        strumsynth::SynthString s;
        s.targetHz = Guitar[i];
        s.cents = cents[i];
        s.struck = i != 3;
        s.onset = 0.3 + 0.006 * static_cast<double>(i);
        s.b = 5e-5;
        s.tau = 2.5;
        s.pluck = 0.12 + 0.02 * static_cast<double>(i);
        s.seed = 11 + i;
        strum.strings.push_back(s);
    }
    return strum;
}

std::unique_ptr<signals::SignalSource> StrumSource() {
    const std::vector<int16_t> pcm = strumsynth::Render(TestStrum());
    std::vector<float> wave(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
        wave[i] = static_cast<float>(pcm[i]) / 32768.0F;
    }
    return signals::MakeRecording(std::move(wave), 8000, false);
}

const platform::headless::Frame& FrameAt(const platform::headless::HeadlessHost& host, Micros at) {
    const platform::headless::Frame* found = &host.Frames().front();
    for (const auto& frame : host.Frames()) {
        if (frame.time <= at) {
            found = &frame;
        }
    }
    return *found;
}

settings::Settings SettingsOf(const std::vector<std::pair<std::string, std::string>>& options) {
    settings::Settings s;
    for (const auto& [option, value] : options) {
        EXPECT_EQ(settings::ApplyOption(s, option, value), "") << option << " " << value;
    }
    return s;
}

struct SizeCase {
    const char* name;
    int width, height;
};

class StrumFrames : public testing::TestWithParam<SizeCase> {};

// 1.25 s in, 0.95 s after the strum: the flat A2 red below the line, the sharp B3 red above, E2, D3
// and E4 green, G3 (not struck, its partials on D3's and B3's) dimmed and "hidden".
TEST_P(StrumFrames, MatchTheirGolden) {
    const SizeCase& c = GetParam();
    platform::headless::HeadlessHost host(c.width, c.height);
    host.audio().SetSource(StrumSource());
    host.SetEndTime(Seconds(1.35));
    SetStartSettings(SettingsOf({{"--instrument", "guitar"}}), settings::Settings{}, {});
    SetStartView(TunerView::Strum);
    EXPECT_EQ(RunTuner(host), 0);
    ASSERT_FALSE(host.Frames().empty());
    const auto& frame = FrameAt(host, Seconds(1.25));
    EXPECT_TRUE(golden::MatchesGolden(std::string("app/strum-") + c.name,
                                      golden::Image{frame.width, frame.height, frame.pixels}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, StrumFrames,
                         testing::Values(SizeCase{"240x320", 240, 320}, SizeCase{"800x480", 800, 480}),
                         [](const auto& info) { return std::string(info.param.name); });

// A live window of 800 x 480 (a 240 x 320 screen that follows its window) draws the golden of that
// size, and follows a resize to a tall phone-shaped window.
TEST(StrumWindowSize, ALiveWindowDrawsItsSizeAndFollowsAResize) {
    platform::headless::HeadlessHost host;
    host.SetWindowSize(800, 480);
    host.ResizeWindow(Seconds(1.4), 360, 780);
    host.audio().SetSource(StrumSource());
    host.SetEndTime(Seconds(1.7));
    SetStartSettings(SettingsOf({{"--instrument", "guitar"}}), settings::Settings{}, {});
    SetStartView(TunerView::Strum);
    EXPECT_EQ(RunTuner(host), 0);
    const auto& wide = FrameAt(host, Seconds(1.25));
    EXPECT_TRUE(
        golden::MatchesGolden("app/strum-800x480", golden::Image{wide.width, wide.height, wide.pixels}));
    const auto& tall = FrameAt(host, Seconds(1.65));
    EXPECT_EQ(tall.width, 360);
    EXPECT_EQ(tall.height, 780);
}

namespace fs = std::filesystem;

// vellora-render draws the same strum view as the live window of its --screen size: its frame at 1.25 s
// is the golden above. --readings has no strum rows yet and says so, before anything is written.
TEST(StrumViewRender, DrawsTheLiveWindowsFrameAndRefusesReadings) {
    const fs::path dir = fs::temp_directory_path() / ("vellora-strum-render-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const std::vector<int16_t> pcm = strumsynth::Render(TestStrum());
    std::ofstream(dir / "strum.s16", std::ios::binary)
        .write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    const std::string render = std::string(VELLORA_BINARY_DIR) + "/tools/vellora-render/vellora-render";
    const std::string common =
        render + " --view strum --instrument guitar --input " + (dir / "strum.s16").string();
    // A frame every 50 ms: the last reading's of a run of 1.27 s is the one at 1.25 s.
    ASSERT_EQ(std::system((common + " --screen 800x480 --duration 1.27 --frames " +
                           (dir / "frames").string() + " 2>" + (dir / "err").string())
                              .c_str()),
              0);
    std::vector<fs::path> frames;
    for (const auto& entry : fs::directory_iterator(dir / "frames")) {
        frames.push_back(entry.path());
    }
    std::sort(frames.begin(), frames.end());
    // The very last frame is the screen once the window has gone; the one before is the last reading's.
    ASSERT_GE(frames.size(), 2U);
    platform::headless::PngImage png;
    ASSERT_TRUE(platform::headless::ReadPng(frames[frames.size() - 2].string(), png));
    EXPECT_TRUE(golden::MatchesGolden("app/strum-800x480", golden::Image{png.width, png.height, png.pixels}));

    const int status = std::system(
        (common + " --readings " + (dir / "r.csv").string() + " 2>" + (dir / "err").string()).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream err(dir / "err");
    const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("--readings has no rows for the strum view"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir / "r.csv"));
    fs::remove_all(dir);
}

// Which view shows after `keys` (Ctrl held for the letters S and V; the menu by F10 and arrows), from
// `start`; the view shown is also the one remembered.
struct KeyCase {
    const char* name;
    TunerView start;
    std::vector<std::pair<unsigned, bool>> keys;  // key, with Ctrl
    TunerView shown;
};

class StrumViewKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(StrumViewKeys, ShowTheirView) {
    const KeyCase& c = GetParam();
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(220.0));
    for (size_t i = 0; i < c.keys.size(); ++i) {
        host.PressKey(Seconds(1.0 + 0.5 * static_cast<double>(i)), c.keys[i].first, c.keys[i].second);
    }
    const double end = 1.5 + 0.5 * static_cast<double>(c.keys.size());
    host.SetEndTime(Seconds(end));
    settings::Settings first;
    first.view = SettingsViewOf(c.start);
    SetStartSettings(first, settings::Settings{}, {});
    SetStartView(c.start);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_TRUE(DialogIds().empty());
    EXPECT_TRUE(CurrentView() == c.shown) << static_cast<int>(CurrentView());
    EXPECT_TRUE(CurrentSettings().view == SettingsViewOf(c.shown));
    EXPECT_GE(host.Frames().back().time, Seconds(end - 0.3)) << "still presenting frames";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrumViewKeys,
    testing::Values(KeyCase{"classic_ctrl_s", TunerView::Classic, {{'S', true}}, TunerView::Strum},
                    KeyCase{"precise_ctrl_s", TunerView::Precise, {{'S', true}}, TunerView::Strum},
                    KeyCase{"strum_ctrl_s", TunerView::Strum, {{'S', true}}, TunerView::Precise},
                    KeyCase{"strum_ctrl_v", TunerView::Strum, {{'V', true}}, TunerView::Classic},
                    KeyCase{"classic_v_s_s",
                            TunerView::Classic,
                            {{'V', true}, {'S', true}, {'S', true}},
                            TunerView::Precise},
                    KeyCase{"s_alone_is_no_switch", TunerView::Precise, {{'S', false}}, TunerView::Precise},
                    KeyCase{"strum_menu_classic",
                            TunerView::Strum,
                            {{VK_F10, false}, {VK_DOWN, false}, {VK_RETURN, false}},
                            TunerView::Classic},
                    KeyCase{"strum_menu_precise",
                            TunerView::Strum,
                            {{VK_F10, false}, {VK_DOWN, false}, {VK_DOWN, false}, {VK_RETURN, false}},
                            TunerView::Precise}),
    [](const auto& info) { return std::string(info.param.name); });

// The pipe's keys in the strum view play the view's strings: chromatic reads (and plays) a guitar.
struct PipeCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<unsigned> keys;  // 0.1 s apart from 1 s on
    double hz;
};

class StrumViewPipe : public testing::TestWithParam<PipeCase> {};

TEST_P(StrumViewPipe, PlaysTheChosenString) {
    const PipeCase& c = GetParam();
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(220.0, 3000.0));
    for (size_t i = 0; i < c.keys.size(); ++i) {
        host.PressKey(Seconds(1.0 + 0.1 * static_cast<double>(i)), c.keys[i]);
    }
    host.SetEndTime(Seconds(3.0));
    SetStartSettings(SettingsOf(c.options), settings::Settings{}, {});
    SetStartView(TunerView::Strum);
    EXPECT_EQ(RunTuner(host), 0);
    const std::vector<int16_t>& track = host.audio().PlaybackTrack();
    const auto from = static_cast<size_t>((1.6 + 0.1 * static_cast<double>(c.keys.size())) * Rate);
    const auto to = static_cast<size_t>(2.9 * Rate);
    ASSERT_GT(track.size(), to);
    const double measured = tonemeasure::Frequency(track, Rate, from, to);
    EXPECT_NEAR(1200.0 * std::log2(measured / c.hz), 0.0, 0.001) << measured << " Hz, expected " << c.hz;
}

double Equal(int midi, double a4 = 440.0) {
    return a4 * std::pow(2.0, (midi - 69) / 12.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrumViewPipe,
                         testing::Values(PipeCase{"chromatic_1_high_e", {}, {'1'}, Equal(64)},
                                         PipeCase{"chromatic_6_low_e", {}, {'6'}, Equal(40)},
                                         PipeCase{"chromatic_p_lowest", {}, {'P'}, Equal(40)},
                                         PipeCase{"chromatic_n_a_string", {}, {'N'}, Equal(45)},
                                         PipeCase{"b_stays_lowest", {}, {'B'}, Equal(40)},
                                         PipeCase{"violin_1", {{"--instrument", "violin"}}, {'1'}, Equal(76)},
                                         PipeCase{"a4_442_string_2",
                                                  {{"--instrument", "guitar"}, {"--a4", "442"}},
                                                  {'2'},
                                                  Equal(59, 442)},
                                         PipeCase{"drop_d_6", {{"--instrument", "drop-d"}}, {'6'}, Equal(38)},
                                         PipeCase{"follows_a4_key", {}, {'1', VK_UP}, Equal(64, 440.1)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Chromatic has no strings: the view reads a guitar and says so; an instrument with strings is its own.
TEST(StrumView, ReadsAGuitarForChromaticAndTheInstrumentOtherwise) {
    SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    EXPECT_TRUE(StrumReadsGuitarInstead());
    EXPECT_EQ(StrumTuning().instrument.name, "guitar");
    SetStartSettings(SettingsOf({{"--instrument", "bass-5"}, {"--a4", "441"}}), settings::Settings{}, {});
    EXPECT_FALSE(StrumReadsGuitarInstead());
    EXPECT_EQ(StrumTuning().instrument.name, "bass-5");
    EXPECT_EQ(StrumTuning().a4, 441.0);
}

// The rows of the frame that differ between two runs.
std::vector<int> RowsThatDiffer(const platform::headless::Frame& a, const platform::headless::Frame& b) {
    std::vector<int> rows;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const auto i = static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x);
            if (a.pixels[i] != b.pixels[i]) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

// Under chromatic the view reads the same guitar strings as under guitar, and only its notice line
// differs: it says so.
TEST(StrumView, ChromaticDrawsTheGuitarAndSaysSo) {
    std::vector<platform::headless::Frame> frames;
    for (const char* instrument : {"guitar", "chromatic"}) {
        platform::headless::HeadlessHost host;
        host.audio().SetSource(StrumSource());
        host.SetEndTime(Seconds(1.6));
        SetStartSettings(SettingsOf({{"--instrument", instrument}}), settings::Settings{}, {});
        SetStartView(TunerView::Strum);
        EXPECT_EQ(RunTuner(host), 0);
        frames.push_back(FrameAt(host, Seconds(1.5)));
    }
    const int top = 26;  // the top bar's rows
    const StrumLayout l = ComputeStrumLayout({0, 0, 240, 320 - top}, 6);
    const std::vector<int> rows = RowsThatDiffer(frames[0], frames[1]);
    ASSERT_FALSE(rows.empty()) << "the fall-back is not said";
    EXPECT_GE(rows.front(), top + l.notice.top);
    EXPECT_LT(rows.back(), top + l.notice.bottom);
}

std::vector<strum::StrumReading> g_readings;

void Keep(const strum::StrumReading& reading) {
    g_readings.push_back(reading);
}

// The view presents a frame with every reading, 20 a second; through the first second of a strum (when
// the strings are being tuned) every reading is a new analysis: none repeats the one before it. (Once
// its window is a second long the estimator analyses every other reading.)
TEST(StrumView, UpdatesAtLeastTwentyTimesASecond) {
    g_readings.clear();
    SetStrumReadingObserver(Keep);
    platform::headless::HeadlessHost host;
    host.audio().SetSource(StrumSource());
    host.SetEndTime(Seconds(2.5));
    SetStartSettings(SettingsOf({{"--instrument", "guitar"}}), settings::Settings{}, {});
    SetStartView(TunerView::Strum);
    EXPECT_EQ(RunTuner(host), 0);
    SetStrumReadingObserver(nullptr);
    int frames = 0;
    for (const auto& frame : host.Frames()) {
        frames += frame.time >= Seconds(1) && frame.time < Seconds(2) ? 1 : 0;
    }
    EXPECT_GE(frames, 20);
    int readings = 0;
    std::vector<const strum::StrumReading*> second;
    for (const auto& r : g_readings) {
        readings += r.time_s > 1.0 && r.time_s <= 2.0 ? 1 : 0;
        if (r.time_s > 0.5 && r.time_s <= 1.3) {
            second.push_back(&r);
        }
    }
    EXPECT_GE(readings, 20);
    ASSERT_GE(second.size(), 16U);
    for (size_t i = 1; i < second.size(); ++i) {
        bool changed = false;
        for (size_t s = 0; s < second[i]->strings.size(); ++s) {
            changed = changed || second[i]->strings[s].frequency_hz != second[i - 1]->strings[s].frequency_hz;
        }
        EXPECT_TRUE(changed) << "the reading at " << second[i]->time_s << " s repeats the one before";
    }
}

// No recording device at the start: the view's line says so and what to do, with no box; a device
// plugged in after the retry at about 6 s is heard at the next one and the line goes.
TEST(StrumView, WithoutADeviceSaysSoAndRecoversWhenOneAppears) {
    g_readings.clear();
    SetStrumReadingObserver(Keep);
    platform::headless::HeadlessHost host;
    host.audio().SetInputPresent(false);
    pitchsignals::Tone tone;
    tone.hz = Guitar[5];
    tone.partials = {1.0, 0.5, 0.3, 0.2};
    tone.seconds = 10.0;
    const std::vector<double> wave = pitchsignals::Additive(tone);
    host.audio().SetSource(signals::MakeRecording(std::vector<float>(wave.begin(), wave.end()), 8000, false));
    std::vector<std::pair<Micros, std::string>> seen;
    host.SetFrameCallback([&](const platform::headless::Frame& frame) {
        seen.emplace_back(frame.time, StrumNoticeNow());
        if (frame.time >= Seconds(4.0)) {
            host.audio().SetInputPresent(true);
        }
    });
    host.SetEndTime(Seconds(11.0));
    SetStartSettings(SettingsOf({{"--instrument", "guitar"}}), settings::Settings{}, {});
    SetStartView(TunerView::Strum);
    EXPECT_EQ(RunTuner(host), 0);
    SetStrumReadingObserver(nullptr);
    EXPECT_TRUE(DialogIds().empty());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(
        seen.front().second,
        "no recording device: start the sound server (PulseAudio or PipeWire), plug in a microphone; trying "
        "again every 3 s");
    EXPECT_EQ(seen.back().second, "");
    ASSERT_FALSE(g_readings.empty()) << "heard once the device works";
    EXPECT_TRUE(g_readings.back().strings.back().Heard()) << "the high E string";
}

}  // namespace
