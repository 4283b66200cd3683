// The pitch pipe's tone on its own: the exact frequency whatever the buffer sizes, the phase carried
// across buffers, ramps without clicks at the start, the stop, a new pitch and a new volume, and the
// frequencies it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/PipeTone.h"
#include "tests/support/ToneMeasure.h"

namespace {

constexpr uint32_t Rate = 8000;
constexpr size_t RampSamples = 160;  // PipeRampSeconds at 8000/s

// `seconds` of the tone, filled in pieces of `piece` samples.
std::vector<int16_t> Take(PipeTone& tone, double seconds, size_t piece) {
    std::vector<int16_t> out(static_cast<size_t>(seconds * Rate));
    for (size_t at = 0; at < out.size(); at += piece) {
        tone.Fill(std::span<int16_t>(out).subspan(at, std::min(piece, out.size() - at)));
    }
    return out;
}

struct FrequencyCase {
    const char* name;
    double hz;
    size_t piece;
};

class PipeToneFrequency : public testing::TestWithParam<FrequencyCase> {};

// The frequency measured from the samples is the one asked for, to a thousandth of a cent (the crossings
// alone are good to a few thousandths), and the samples do not depend on how the buffers cut them.
TEST_P(PipeToneFrequency, IsExactInAnyBuffers) {
    const FrequencyCase& c = GetParam();
    PipeTone whole(Rate);
    PipeTone pieces(Rate);
    ASSERT_TRUE(whole.Play(c.hz, 0.5));
    ASSERT_TRUE(pieces.Play(c.hz, 0.5));
    const std::vector<int16_t> one = Take(whole, 3.0, size_t{3} * Rate);
    const std::vector<int16_t> cut = Take(pieces, 3.0, c.piece);
    EXPECT_EQ(one, cut) << "the phase runs on from one buffer to the next";
    const double measured = tonemeasure::Frequency(cut, Rate, RampSamples, cut.size());
    EXPECT_NEAR(1200.0 * std::log2(measured / c.hz), 0.0, 0.001) << measured << " Hz for " << c.hz;
    EXPECT_NEAR(tonemeasure::Peak(cut, RampSamples, cut.size()), 0.5 * PipeFullScale, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PipeToneFrequency,
                         testing::Values(FrequencyCase{"LowE_41Hz", 41.2034, 256},
                                         FrequencyCase{"A4_440", 440.0, 256},
                                         FrequencyCase{"A4_at_415_3", 415.3, 1},
                                         FrequencyCase{"NotAGridTone", 82.4068892282175, 7},
                                         FrequencyCase{"HighC7", 2093.0045, 1000},
                                         FrequencyCase{"AboveTheKeyboard", 3000.0, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

// Start, a new pitch, a new volume and the stop: the largest step between samples stays that of the
// sine itself, and the start and the end are ramps from and to silence.
TEST(PipeTone, RampsEveryChangeWithoutAClick) {
    PipeTone tone(Rate);
    ASSERT_TRUE(tone.Play(440.0, 1.0));
    std::vector<int16_t> all = Take(tone, 0.5, 256);
    tone.Play(466.16, 1.0);
    auto more = Take(tone, 0.5, 256);
    all.insert(all.end(), more.begin(), more.end());
    tone.Play(466.16, 0.1);
    more = Take(tone, 0.5, 256);
    all.insert(all.end(), more.begin(), more.end());
    tone.Release();
    more = Take(tone, 0.5, 256);
    all.insert(all.end(), more.begin(), more.end());

    EXPECT_LE(tonemeasure::LargestStep(all), tonemeasure::SineStep(PipeFullScale, 466.16, Rate));
    EXPECT_EQ(all[0], 0) << "phase 0 at gain 0";
    EXPECT_LT(std::abs(all[4]), 100) << "a ramp, not a jump";
    EXPECT_FALSE(tone.Sounding());
    const tonemeasure::Span sounding = tonemeasure::Sounding(all);
    EXPECT_LE(sounding.end, static_cast<size_t>(1.5 * Rate) + RampSamples) << "the fade lasts one ramp";
    EXPECT_NEAR(tonemeasure::Peak(all, static_cast<size_t>(1.1 * Rate), static_cast<size_t>(1.5 * Rate)),
                0.1 * PipeFullScale, 1.0);
}

// Playing again while the fade-out runs keeps the phase: no restart from 0, no click.
TEST(PipeTone, PlayDuringTheFadeCarriesOn) {
    PipeTone tone(Rate);
    ASSERT_TRUE(tone.Play(440.0, 0.8));
    std::vector<int16_t> all = Take(tone, 0.2, 256);
    tone.Release();
    auto more = Take(tone, 0.01, 80);
    all.insert(all.end(), more.begin(), more.end());
    ASSERT_TRUE(tone.Sounding());
    tone.Play(440.0, 0.8);
    more = Take(tone, 0.2, 256);
    all.insert(all.end(), more.begin(), more.end());
    EXPECT_LE(tonemeasure::LargestStep(all), tonemeasure::SineStep(0.8 * PipeFullScale, 440.0, Rate));
    EXPECT_NEAR(tonemeasure::Frequency(all, Rate, 0, all.size()), 440.0, 0.01);
}

struct RefusedCase {
    const char* name;
    double hz;
};

class PipeToneRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(PipeToneRefuses, AFrequencyItCannotPlay) {
    PipeTone tone(Rate);
    EXPECT_FALSE(tone.Play(GetParam().hz, 0.5));
    EXPECT_FALSE(tone.Sounding());
    EXPECT_EQ(tonemeasure::Sounding(Take(tone, 0.1, 256)).end, 0U);
    ASSERT_TRUE(tone.Play(220.0, 0.5));
    EXPECT_FALSE(tone.Play(GetParam().hz, 0.5));
    EXPECT_EQ(tone.Frequency(), 220.0) << "a refused change leaves the tone as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, PipeToneRefuses,
                         testing::Values(RefusedCase{"Zero", 0.0}, RefusedCase{"Negative", -440.0},
                                         RefusedCase{"NaN", std::nan("")}, RefusedCase{"Infinite", INFINITY},
                                         RefusedCase{"HalfTheRate", 4000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A level outside 0 to 1 is held inside it; silence at once leaves nothing to play.
TEST(PipeTone, LevelIsClampedAndSilenceIsImmediate) {
    PipeTone tone(Rate);
    ASSERT_TRUE(tone.Play(440.0, 7.0));
    EXPECT_NEAR(tonemeasure::Peak(Take(tone, 0.2, 256), 0, 1600), PipeFullScale, 1.0);
    tone.Silence();
    EXPECT_EQ(tonemeasure::Sounding(Take(tone, 0.1, 256)).end, 0U);
    ASSERT_TRUE(tone.Play(440.0, std::nan("")));
    EXPECT_EQ(tonemeasure::Peak(Take(tone, 0.2, 256), 0, 1600), 0);
}

}  // namespace
