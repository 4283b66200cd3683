// Whole device screens compared exactly with PNG goldens: the first tick, a waiting frame after a note,
// and the frames of A 440 and G#. The readings come from the detection of synthetic blocks.
#include <string>

#include "SurfaceFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/Signals.h"

namespace displaytest {
namespace {

class GoldenFrames : public SurfaceFixture {
  protected:
    // One tick's drawing of `block` as the measurement does it: range, trace, detection, readout.
    void Tick(const std::vector<int16_t>& block) {
        UpdateDisplayRange(block.data());
        const TunerReading reading = DetectNoteIn(block.data(), hann_.data(), spectrum_.data());
        DrawFrame(reading, block);
    }

    void ExpectScreen(const std::string& name) {
        const platform::headless::Frame& frame = PresentedScreen();
        EXPECT_TRUE(golden::MatchesGolden("display/" + name, {frame.width, frame.height, frame.pixels}));
    }

    void SetUp() override {
        SurfaceFixture::SetUp();
        BuildHannTable(hann_.data(), FrameSamples);
    }

    std::vector<double> hann_ = std::vector<double>(FrameSamples);
    std::vector<ComplexValue> spectrum_ = std::vector<ComplexValue>(FrameSamples);
};

// The very first tick over silence: the quality line black on white, the note and bar areas as the
// surface was created.
TEST_F(GoldenFrames, FirstTick) {
    Tick(silence_);
    ExpectScreen("first-tick");
}

TEST_F(GoldenFrames, A440Lit) {
    for (int i = 0; i < 3; ++i) {
        Tick(testsignals::Sine(440.0));
    }
    ExpectScreen("a440");
}

TEST_F(GoldenFrames, GSharpLit) {
    for (int i = 0; i < 3; ++i) {
        Tick(testsignals::Sine(830.61, 6000.0));
    }
    ExpectScreen("gsharp");
}

// Waiting after a note: the last note's name, frequency and bars stay next to the unlit keyboard.
TEST_F(GoldenFrames, WaitingAfterANote) {
    Tick(testsignals::Sine(440.0));
    Tick(silence_);
    Tick(silence_);
    ExpectScreen("waiting");
}

}  // namespace
}  // namespace displaytest
