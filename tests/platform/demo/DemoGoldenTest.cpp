// The demo on the headless device in virtual time: its frames against PNG goldens, and its end.
#include <gtest/gtest.h>

#include "Demo.h"
#include "backends/headless/HeadlessHost.h"
#include "tests/support/GoldenImage.h"

namespace {

using platform::Micros;
using platform::headless::Frame;

// The last frame presented before `t`.
const Frame* Before(const std::vector<Frame>& frames, Micros t) {
    const Frame* found = nullptr;
    for (const Frame& frame : frames) {
        // The scan doesn't stop at the first match, so the last earlier frame in list order wins.
        // The comparison is strict: a frame stamped exactly `t` is left out, which lets a test
        // pass an input's own time and get the picture from before that input.
        if (frame.time < t)
            found = &frame;
    }
    return found;
}

testing::AssertionResult Matches(const Frame* frame, const std::string& name) {
    if (frame == nullptr)
        return testing::AssertionFailure() << "no frame for " << name;
    return golden::MatchesGolden("platform/" + name, {frame->width, frame->height, frame->pixels});
}

TEST(DemoGolden, WindowMenuAndDialogFrames) {
    platform::headless::HeadlessHost host;
    // The whole script is queued before the run starts. Times are in microseconds, so this tap
    // comes at 0.6 s of virtual time.
    host.Tap(600'000, 10, 310);    // File: its menu opens above the bar
    host.Tap(900'000, 200, 100);   // a tap outside closes it
    host.Tap(1'100'000, 60, 310);  // Info: the dialog
    host.Tap(1'600'000, 220, 12);  // its OK button
    host.PressKey(2'000'000, 'Q', true);
    int exitCode = platform::RunWinMain(host, demo::Resources(), demo::DemoWinMain);
    EXPECT_EQ(exitCode, 0);
    const auto& frames = host.Frames();
    // Each lookup uses the time of the next scripted input: the menu opened at 600'000 is read
    // just before the tap at 900'000 closes it.
    EXPECT_TRUE(Matches(Before(frames, 600'000), "demo-window"));
    EXPECT_TRUE(Matches(Before(frames, 900'000), "demo-menu"));
    EXPECT_TRUE(Matches(Before(frames, 1'600'000), "demo-dialog"));
    EXPECT_EQ(Before(frames, 1'600'000)->title, L"About the demo");
    EXPECT_EQ(Before(frames, 2'000'000)->title, L"Demo") << "back to the window after OK";
    EXPECT_LT(host.Now(), Micros{2'100'000}) << "Ctrl+Q ended the run";
}

TEST(DemoGolden, TheSameScriptGivesTheSameFrames) {
    std::vector<std::vector<uint32_t>> runs[2];
    for (auto& run : runs) {
        platform::headless::HeadlessHost host;
        host.SetKeepFrames(false);
        host.SetFrameCallback([&run](const Frame& frame) { run.push_back(frame.pixels); });
        host.Tap(300'000, 10, 310);
        // This script has no exit key, so the end time is what bounds the run.
        host.SetEndTime(1'000'000);
        EXPECT_EQ(platform::RunWinMain(host, demo::Resources(), demo::DemoWinMain), 0);
        EXPECT_TRUE(host.Frames().empty());
    }
    // Without this, two runs that presented nothing would compare equal and pass.
    EXPECT_GT(runs[0].size(), 3u);
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
