// The headless device's clock, script and frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "backends/headless/HeadlessHost.h"
#include "backends/headless/Png.h"

namespace {

using platform::InputEvent;
using platform::kForever;
using platform::headless::HeadlessHost;

// Scripts input on a HeadlessHost, moves its virtual clock with WaitUntil, and checks what has
// become due through NextInput and TakeRaiseRequest. Nothing is delivered before its scripted
// time, so each check depends on the waits before it. The frame test presents small images and
// follows them through the callback, the kept list and a PNG file that is read back.
TEST(HeadlessClock, WaitingJumpsToTheDeadlineOrTheNextScriptedEventWhicheverComesFirst) {
    HeadlessHost host;
    host.PressKey(700, 'A');
    host.WaitUntil(500);
    EXPECT_EQ(host.Now(), 500) << "the deadline came first";
    EXPECT_FALSE(host.NextInput());
    host.WaitUntil(10'000);
    EXPECT_EQ(host.Now(), 700) << "the key came first";
    auto down = host.NextInput();
    auto up = host.NextInput();
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->kind, InputEvent::Kind::KeyDown);
    EXPECT_EQ(up->kind, InputEvent::Kind::KeyUp) << "events at one time keep their order";
    host.WaitUntil(300);
    EXPECT_EQ(host.Now(), 700) << "the clock never goes back";
}

TEST(HeadlessClock, TapsRaisesAndTheEndTimeArriveAtTheirTimes) {
    HeadlessHost host;
    // The last argument is how long the stylus stays down, so the release is due at 1000 + 200 =
    // 1200.
    host.Tap(1000, 12, 34, 200);
    host.RequestRaise(1500);
    host.SetEndTime(2000);
    host.WaitUntil(kForever);
    EXPECT_EQ(host.Now(), 1000);
    auto press = host.NextInput();
    ASSERT_TRUE(press);
    EXPECT_EQ((std::vector<int>{static_cast<int>(press->kind), press->x, press->y}),
              (std::vector<int>{static_cast<int>(InputEvent::Kind::StylusDown), 12, 34}));
    host.WaitUntil(kForever);
    EXPECT_EQ(host.Now(), 1200);
    EXPECT_EQ(host.NextInput()->kind, InputEvent::Kind::StylusUp);
    host.WaitUntil(kForever);
    EXPECT_EQ(host.Now(), 1500);
    EXPECT_TRUE(host.TakeRaiseRequest());
    // Taking a raise request clears it, so one request is reported once.
    EXPECT_FALSE(host.TakeRaiseRequest());
    host.WaitUntil(kForever);
    EXPECT_EQ(host.Now(), 2000);
    EXPECT_EQ(host.NextInput()->kind, InputEvent::Kind::Close);
    EXPECT_FALSE(host.Idle());
    // Reaching the end time does not make the host idle by itself; it takes a further endless wait
    // that finds nothing scheduled. Close is then reported again, although it was already taken
    // above.
    host.WaitUntil(kForever);
    EXPECT_TRUE(host.Idle()) << "nothing is left to happen";
    EXPECT_EQ(host.NextInput()->kind, InputEvent::Kind::Close);
}

TEST(HeadlessFrames, FramesAreKeptOrHandedOnAndSavedAsPng) {
    HeadlessHost host(3, 2);
    EXPECT_FALSE(host.SavePng("/nonexistent/never.png")) << "no frame yet";
    const uint32_t pixels[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x123456};
    int handed = 0;
    host.SetFrameCallback([&](const platform::headless::Frame& f) { handed += f.width * f.height; });
    host.Present({3, 2, pixels}, L"T");
    // Only the kept list stops growing here. The second frame is still counted, still becomes the
    // last frame and still reaches the callback, which is why the total is 2 * (3 * 2) = 12.
    host.SetKeepFrames(false);
    host.Present({3, 2, pixels}, L"U");
    EXPECT_EQ(host.Frames().size(), 1u);
    EXPECT_EQ(host.FrameCount(), 2u);
    EXPECT_EQ(handed, 12);
    EXPECT_EQ(host.LastFrame()->title, L"U");
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    std::string path =
        std::filesystem::temp_directory_path() / ("headless-frame-" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(host.SavePng(path));
    platform::headless::PngImage image;
    ASSERT_TRUE(platform::headless::ReadPng(path, image));
    std::filesystem::remove(path);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, std::vector<uint32_t>(pixels, pixels + 6));
    EXPECT_FALSE(host.SavePng("/nonexistent/dir/frame.png"));
    std::string error;
    EXPECT_FALSE(platform::headless::ReadPng("/nonexistent.png", image, &error));
    EXPECT_NE(error.find("/nonexistent.png"), std::string::npos);
}

}  // namespace

namespace {

TEST(HeadlessClock, WaitsThatNeverLetTimePassAreNudgedOn) {
    HeadlessHost host;
    // The limit of 5000 turns a clock that stays at 0 into a failed expectation instead of a hang.
    for (int i = 0; i < 5000 && host.Now() == 0; ++i) host.WaitUntil(0);
    EXPECT_EQ(host.Now(), 1) << "a loop whose deadline is always now would otherwise never end";
}

}  // namespace
