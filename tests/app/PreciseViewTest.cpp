// The precise view through the whole WinMain on the headless host: golden frames of an in-tune and an
// out-of-tune note, the dimmed reading after the note stops and the cleared screen; the switch between
// the views by Ctrl+V and by the File menu; the refresh rate while a note sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GoldenImage.h"
#include "PitchSignals.h"
#include "TunerHarness.h"
#include "app/ViewSwitch.h"
#include "signals/SignalSource.h"

using namespace tuner_test;

namespace {

constexpr int TopBar = 26;
constexpr int MenuBarY = 320 - 13;
constexpr int FileButtonX = 12;
constexpr int SwitchItemX = 15;
constexpr int SwitchItemY = 294 - 44 + 12;  // the first of the File menu's two items

// `seconds` of a note with a few harmonics at `hz`, then silence.
std::unique_ptr<signals::SignalSource> NoteThenSilence(double hz, double seconds) {
    pitchsignals::Tone tone;
    tone.hz = hz;
    tone.partials = {1.0, 0.5, 0.25};
    tone.seconds = seconds;
    std::vector<double> wave = pitchsignals::Additive(tone);
    return signals::MakeRecording(std::vector<float>(wave.begin(), wave.end()), 8000, false);
}

// The last frame presented at or before `at`.
const platform::headless::Frame& FrameAt(const platform::headless::HeadlessHost& host, Micros at) {
    const platform::headless::Frame* found = &host.Frames().front();
    for (const auto& frame : host.Frames()) {
        if (frame.time <= at) {
            found = &frame;
        }
    }
    return *found;
}

golden::Image ImageOf(const platform::headless::Frame& frame) {
    return {frame.width, frame.height, frame.pixels};
}

// The classic view's keyboard: its A key, white or lit.
bool ShowsKeyboard(const platform::headless::Frame& frame) {
    const uint32_t key = KeyColour(frame, 0);
    return key == 0xFFFFFF || key == LitKey;
}

struct GoldenCase {
    const char* name;
    double hz;
    double noteSeconds;
    double frameAt;
};

class PreciseFrames : public testing::TestWithParam<GoldenCase> {};

TEST_P(PreciseFrames, MatchTheirGolden) {
    const GoldenCase& c = GetParam();
    platform::headless::HeadlessHost host;
    host.audio().SetSource(NoteThenSilence(c.hz, c.noteSeconds));
    host.SetEndTime(Seconds(c.frameAt + 0.1));
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    ASSERT_FALSE(host.Frames().empty());
    EXPECT_TRUE(golden::MatchesGolden(std::string("app/precise-") + c.name,
                                      ImageOf(FrameAt(host, Seconds(c.frameAt)))));
}

// In tune (+0.8 cents, green), out of tune (81.6 Hz is E2 17 cents flat, red), the reading dimmed half a
// second after the note, and cleared ("no pitch") two and a half seconds after it.
INSTANTIATE_TEST_SUITE_P(Cases, PreciseFrames,
                         testing::Values(GoldenCase{"in-tune", 440.2, 3.0, 1.5},
                                         GoldenCase{"flat", 81.6, 3.0, 1.5},
                                         GoldenCase{"dimmed", 196.0, 1.0, 1.5},
                                         GoldenCase{"no-pitch", 196.0, 1.0, 3.5}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });

TEST(PreciseView, RefreshesAtLeastThirtyTimesASecondWhileANoteSounds) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(NoteThenSilence(110.0, 3.0));
    host.SetEndTime(Seconds(3));
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    int frames = 0;
    for (const auto& frame : host.Frames()) {
        frames += frame.time >= Seconds(1) && frame.time < Seconds(2) ? 1 : 0;
    }
    EXPECT_GE(frames, 30);
}

// Ctrl+V at 2 s shows the precise view; File > Switch View at 4 s brings the classic one back, its
// keyboard lighting the note again.
TEST(ViewSwitch, ByKeyThenByMenu) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(440.0));
    host.PressKey(Seconds(2), 'V', true);
    host.Tap(Seconds(4), FileButtonX, MenuBarY);
    host.Tap(Seconds(4.5), SwitchItemX, SwitchItemY);
    host.SetEndTime(Seconds(7));
    SetStartView(TunerView::Classic);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_TRUE(DialogIds().empty());
    EXPECT_EQ(KeyColour(FrameAt(host, Seconds(1.9)), 0), LitKey);
    EXPECT_FALSE(ShowsKeyboard(FrameAt(host, Seconds(3.9))));
    EXPECT_EQ(KeyColour(FrameAt(host, Seconds(6.5)), 0), LitKey);
}

// Switches in quick succession, some before the buffers the last stop handed back have come in: no error
// dialog, and the view of an odd number of switches is the precise one, still reading the note.
TEST(ViewSwitch, ManySwitchesInARowLeaveNoErrorAndTheLastViewShown) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(440.0));
    for (int i = 0; i < 9; ++i) {
        host.PressKey(Seconds(1.0 + 0.01 * i * i), 'V', true);
    }
    host.SetEndTime(Seconds(4));
    SetStartView(TunerView::Classic);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_TRUE(DialogIds().empty());
    EXPECT_TRUE((CurrentView() == TunerView::Precise));
    EXPECT_FALSE(ShowsKeyboard(FrameAt(host, Seconds(3.9))));
    EXPECT_GE(host.Frames().back().time, Seconds(3.5)) << "still presenting frames";
}

// A stylus press in the precise view plays no tone: there is no keyboard to press.
TEST(PreciseView, APressPlaysNoTone) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(440.0));
    host.PressStylus(Seconds(1), 120, 200);
    host.ReleaseStylus(Seconds(2), 120, 200);
    host.SetEndTime(Seconds(3));
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    for (int16_t s : host.audio().PlaybackTrack()) {
        ASSERT_EQ(s, 0);
    }
}

}  // namespace
