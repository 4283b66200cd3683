// The reference tone on the simulated output: which presses play, what the buffer holds, and what the
// device actually plays while the stylus is held and after it is lifted.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AudioRig.h"
#include "core/winmm/WaveFaults.h"
#include "display/ScreenLayout.h"

namespace {

using platform::winmm::WaveFaults;

constexpr double Pi = 3.14159265358979323846;

LPARAM At(int x, int y) {
    return static_cast<LPARAM>((static_cast<DWORD>(y) << 16) | static_cast<WORD>(x));
}

// The layout of a 240 x 294 client area, as the first tick leaves it: keyboard (0, 121, 240, 200).
void LayoutAsAfterFirstTick() {
    ScreenLayout = ComputeScreenLayout(RECT{0, 0, 240, 294});
}

std::vector<int16_t> ToneBuffer() {
    return {AudioLink.OutputData, AudioLink.OutputData + AudioLink.BufferSamples};
}

bool AllZero(const int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (samples[i] != 0)
            return false;
    return true;
}

// Power of `samples` at `hz` (Goertzel), for telling the played pitch from its neighbours.
double PowerAt(const int16_t* samples, size_t count, double hz, double rate = 8000.0) {
    const double w = 2.0 * Pi * hz / rate;
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        const double s0 = samples[i] + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
}

class ToneTest : public AudioRig {
  protected:
    void SetUp() override {
        LayoutAsAfterFirstTick();
        ASSERT_EQ(OpenAsStart(), 1);
    }
};

struct BorderCase {
    const char* name;
    int x;
    int y;
};

void PrintTo(const BorderCase& c, std::ostream* os) {
    *os << c.name << " (press at " << c.x << "," << c.y << ")";
}

class ToneBorderTest : public ToneTest, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(ToneBorderTest, PressOnOrOutsideTheBorderPlaysNothingButClearsTheFlag) {
    TonePlaying = true;
    EXPECT_EQ(OnStylusDown(At(GetParam().x, GetParam().y)), 0);
    EXPECT_FALSE(TonePlaying);
    EXPECT_TRUE(AllZero(AudioLink.OutputData, AudioLink.BufferSamples)) << "the buffer was not filled";
    RunFor(500);
    EXPECT_EQ(Got().outputDone, 0);
    const auto& track = Audio().PlaybackTrack();
    EXPECT_TRUE(AllZero(track.data(), track.size()));
}

INSTANTIATE_TEST_SUITE_P(Borders, ToneBorderTest,
                         ::testing::Values(BorderCase{"Left", 0, 160}, BorderCase{"Right", 240, 160},
                                           BorderCase{"Top", 120, 121}, BorderCase{"Bottom", 120, 200},
                                           BorderCase{"Above", 120, 60}, BorderCase{"FarRight", 300, 160}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioRig, BeforeTheFirstTickNoPressPlays) {
    ASSERT_EQ(OpenAsStart(), 1);
    for (LPARAM press : {At(0, 0), At(120, 160), At(1, 1)}) {
        OnStylusDown(press);
        EXPECT_FALSE(TonePlaying);
    }
    EXPECT_TRUE(AllZero(AudioLink.OutputData, AudioLink.BufferSamples));
}

TEST_F(ToneTest, PressFillsTheBufferWithTheMappedTone) {
    OnStylusDown(At(120, 160));
    EXPECT_TRUE(TonePlaying);
    const std::vector<int16_t> buffer = ToneBuffer();
    EXPECT_EQ(buffer[0], 0);
    // 560 periods of 546.875 Hz in 8192 samples.
    const double at = PowerAt(buffer.data(), buffer.size(), 546.875);
    EXPECT_GT(at, 1000 * PowerAt(buffer.data(), buffer.size(), 545.8984375));
    EXPECT_GT(at, 1000 * PowerAt(buffer.data(), buffer.size(), 547.8515625));
    EXPECT_EQ(CurrentOutputHeader()->dwFlags & (WHDR_PREPARED | WHDR_BEGINLOOP | WHDR_ENDLOOP),
              static_cast<DWORD>(WHDR_PREPARED | WHDR_BEGINLOOP | WHDR_ENDLOOP));
}

TEST_F(ToneTest, TwoPressesAtOneXGiveTheSameBufferFromPhaseZero) {
    OnStylusDown(At(120, 160));
    const std::vector<int16_t> first = ToneBuffer();
    RunFor(300);
    OnStylusUp();
    OnStylusDown(At(60, 160));
    EXPECT_NE(ToneBuffer(), first);
    OnStylusUp();
    OnStylusDown(At(120, 150));  // y does not matter
    EXPECT_EQ(ToneBuffer(), first);
}

// The played track's index of virtual time `at`: the simulated output writes sample i at i / 8000 s.
size_t TrackIndexAt(platform::Micros at) {
    return static_cast<size_t>(at * 8000 / 1'000'000);
}

TEST_F(ToneTest, HeldPressPlaysTheToneAndReleaseSilencesIt) {
    RunFor(200);
    const size_t pressAt = TrackIndexAt(host.Now());
    OnStylusDown(At(120, 160));
    RunFor(2000);
    OnStylusUp();
    EXPECT_FALSE(TonePlaying);
    const size_t releaseAt = TrackIndexAt(host.Now());
    RunFor(1000);
    const std::vector<int16_t> track = Audio().PlaybackTrack();

    ASSERT_GE(track.size(), pressAt + 8192 + 1024);
    EXPECT_TRUE(AllZero(track.data(), pressAt)) << "paused until the press";
    // A whole buffer's worth of what played: the tone's pitch, not its neighbours on the grid.
    const int16_t* played = track.data() + pressAt + 1024;
    const double at = PowerAt(played, 8192, 546.875);
    EXPECT_GT(at, 100 * PowerAt(played, 8192, 540.0));
    EXPECT_GT(at, 100 * PowerAt(played, 8192, 553.0));
    // Nothing plays from the release on.
    if (track.size() > releaseAt) {
        EXPECT_TRUE(AllZero(track.data() + releaseAt, track.size() - releaseAt));
    }
    EXPECT_GT(Got().outputDone, 0) << "the reset handed the buffer back";
}

TEST_F(ToneTest, ANewPressWhileATonePlaysRestartsWithTheNewTone) {
    OnStylusDown(At(120, 160));
    RunFor(700);
    // The release never arrived; the next press cuts the old tone.
    const size_t secondAt = TrackIndexAt(host.Now());
    OnStylusDown(At(60, 160));
    RunFor(2000);
    const std::vector<int16_t> track = Audio().PlaybackTrack();
    ASSERT_GE(track.size(), secondAt + 8192);
    const int16_t* played = track.data() + secondAt;
    EXPECT_GT(PowerAt(played, 8192, 73.2421875), 100 * PowerAt(played, 8192, 546.875))
        << "nothing of the first tone is left";
    // The new tone starts from its first sample, within one chunk of the press.
    const std::vector<int16_t> buffer = ToneBuffer();
    const auto start = std::search(played, played + 8192, buffer.begin() + 1, buffer.begin() + 4096);
    ASSERT_NE(start, played + 8192) << "the new buffer is played from its start";
    EXPECT_LE(start - played, 1024 + 1);
    EXPECT_TRUE(AllZero(played, static_cast<size_t>(start - played))) << "nothing of the old tone before it";
}

TEST_F(ToneTest, FailedWriteLeavesNoBufferToPlayButStillSetsTheFlag) {
    platform::winmm::SetWaveFaults(FailingCall(&WaveFaults::outWrite, 1));
    OnStylusDown(At(120, 160));
    platform::winmm::ClearWaveFaults();
    EXPECT_TRUE(TonePlaying);
    EXPECT_EQ(AudioLink.OutputCount, 0);
    EXPECT_EQ(PlayToneBuffer(), 1) << "from now on nothing can be played";
    RunFor(500);
    const auto& track = Audio().PlaybackTrack();
    EXPECT_TRUE(AllZero(track.data(), track.size()));
}

TEST_F(AudioRig, WithoutAnOpenLinkAPressPlaysNothing) {
    LayoutAsAfterFirstTick();
    OnStylusDown(At(120, 160));
    EXPECT_TRUE(TonePlaying) << "the press counts, though nothing can play";
    EXPECT_EQ(PlayToneBuffer(), 0) << "playback was never asked for";
    OnStylusUp();
    EXPECT_FALSE(TonePlaying);
}

}  // namespace
