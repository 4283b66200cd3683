// The precise view draws at the window's own size through the whole WinMain on a headless host with a
// simulated window: the frames are the window's size and follow a resize; the note stands at least 0.11
// of the window high; the classic view keeps its 240 x 320 screen, pixel for pixel, in the same window.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TunerHarness.h"
#include "app/ViewSwitch.h"
#include "signals/SignalSource.h"

using namespace tuner_test;

namespace {

const platform::headless::Frame& FrameAt(const platform::headless::HeadlessHost& host, Micros at) {
    const platform::headless::Frame* found = &host.Frames().front();
    for (const auto& frame : host.Frames()) {
        if (frame.time <= at) {
            found = &frame;
        }
    }
    return *found;
}

// The rows of the upper half of the window that hold the in-tune green of the note.
int NoteRows(const platform::headless::Frame& frame) {
    constexpr uint32_t Green = 0x00E63C;
    int top = -1, bottom = -1;
    for (int y = 26; y < frame.height / 2; ++y) {
        const uint32_t* row = &frame.pixels[static_cast<size_t>(y) * frame.width];
        if (std::find(row, row + frame.width, Green) != row + frame.width) {
            top = top < 0 ? y : top;
            bottom = y + 1;
        }
    }
    return top < 0 ? 0 : bottom - top;
}

TEST(PreciseWindowSize, FramesAreTheWindowsSizeAndFollowAResize) {
    platform::headless::HeadlessHost host;
    host.SetWindowSize(1000, 700);
    host.ResizeWindow(Seconds(2), 360, 780);
    host.audio().SetSource(signals::MakeTone(440.0));
    host.SetEndTime(Seconds(3.5));
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_TRUE(DialogIds().empty());
    const auto& wide = FrameAt(host, Seconds(1.9));
    ASSERT_EQ(wide.width, 1000);
    ASSERT_EQ(wide.height, 700);
    EXPECT_GE(NoteRows(wide), 0.11 * 700);
    const auto& tall = FrameAt(host, Seconds(3.4));
    ASSERT_EQ(tall.width, 360);
    ASSERT_EQ(tall.height, 780);
    EXPECT_GE(NoteRows(tall), 0.11 * 780);
}

// vellora-render --screen 1000x700 (a screen of that size) and a live window of 1000 x 700 (a 240 x 320
// screen that follows its window) present the same precise frames.
TEST(PreciseWindowSize, ARenderedScreenOfASizeIsTheLiveWindowOfThatSize) {
    std::vector<std::vector<uint32_t>> frames[2];
    for (int live = 0; live < 2; ++live) {
        platform::headless::HeadlessHost host =
            live == 1 ? platform::headless::HeadlessHost() : platform::headless::HeadlessHost(1000, 700);
        if (live == 1) {
            host.SetWindowSize(1000, 700);
        }
        host.audio().SetSource(signals::MakeTone(196.0));
        host.SetEndTime(Seconds(1.5));
        SetStartView(TunerView::Precise);
        EXPECT_EQ(RunTuner(host), 0);
        for (const auto& frame : host.Frames()) {
            EXPECT_EQ(frame.width, 1000);
            frames[live].push_back(frame.pixels);
        }
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    for (size_t i = 0; i < frames[0].size(); ++i) {
        EXPECT_TRUE(frames[0][i] == frames[1][i]) << "frame " << i;
    }
}

// The same classic run with and without a window of another size: the same frames; switched to the
// precise view the screen takes the window's size, and back in the classic view its 240 x 320 again.
TEST(PreciseWindowSize, TheClassicViewKeepsItsScreenInAnyWindow) {
    // Each test runs in a process of its own (as CTest runs them): a classic run after a precise one in
    // the same process starts from state the precise run left, its first readings differ (seen before the
    // window followed its size too), which would fail this comparison for a reason that is not the window's.
    std::vector<std::vector<uint32_t>> frames[2];
    for (int windowed = 0; windowed < 2; ++windowed) {
        platform::headless::HeadlessHost host;
        if (windowed == 1) {
            host.SetWindowSize(1000, 700);
        }
        host.audio().SetSource(signals::MakeTone(440.0));
        host.SetEndTime(Seconds(2));
        SetStartView(TunerView::Classic);
        EXPECT_EQ(RunTuner(host), 0);
        for (const auto& frame : host.Frames()) {
            EXPECT_EQ(frame.width, 240);
            frames[windowed].push_back(frame.pixels);
        }
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    for (size_t i = 0; i < frames[0].size(); ++i) {
        EXPECT_TRUE(frames[0][i] == frames[1][i]) << "frame " << i;
    }

    platform::headless::HeadlessHost host;
    host.SetWindowSize(1000, 700);
    host.audio().SetSource(signals::MakeTone(440.0));
    host.PressKey(Seconds(2), 'V', true);
    host.PressKey(Seconds(4), 'V', true);
    host.SetEndTime(Seconds(6));
    SetStartView(TunerView::Classic);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_EQ(FrameAt(host, Seconds(3.9)).width, 1000);
    const auto& back = FrameAt(host, Seconds(5.9));
    EXPECT_EQ(back.width, 240);
    EXPECT_EQ(back.height, 320);
    EXPECT_EQ(KeyColour(back, 0), LitKey);
}

}  // namespace
