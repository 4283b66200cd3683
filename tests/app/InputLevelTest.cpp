// The precise view's input meter on blocks of samples: silence is zeros for more than a second, counted
// across blocks and ended by any sample other than zero; clipping lasts a second after the last sample
// at full scale; the level is the latest block's peak.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/InputLevel.h"

namespace {

struct Block {
    uint32_t samples;
    int16_t value;  // every sample of the block
};

struct LevelCase {
    const char* name;
    std::vector<Block> blocks;  // at 8000 samples a second
    bool silent;
    bool clipping;
    double dbfs;
};

class InputLevelCases : public testing::TestWithParam<LevelCase> {};

TEST_P(InputLevelCases, FollowTheBlocks) {
    const LevelCase& c = GetParam();
    InputLevel level = StartInputLevel(8000);
    for (const Block& b : c.blocks) {
        const std::vector<int16_t> samples(b.samples, b.value);
        MeasureBlock(level, samples);
    }
    EXPECT_EQ(IsSilent(level), c.silent);
    EXPECT_EQ(IsClipping(level), c.clipping);
    EXPECT_NEAR(level.peakDbfs, c.dbfs, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputLevelCases,
    testing::Values(
        LevelCase{"NothingYet", {}, false, false, SilentDbfs},
        LevelCase{"ASecondOfZerosIsNotYetSilence", {{8000, 0}}, false, false, SilentDbfs},
        LevelCase{"MoreThanASecondAcrossBlocks", {{4000, 0}, {4000, 0}, {1, 0}}, true, false, SilentDbfs},
        LevelCase{"OneQuietSampleEndsIt", {{9000, 0}, {1, 1}}, false, false, -90.31},
        LevelCase{"ZerosAfterSound", {{256, 100}, {8001, 0}}, true, false, SilentDbfs},
        LevelCase{"FullScalePositive", {{256, 32767}}, false, true, 0.0},
        LevelCase{"FullScaleNegative", {{256, -32768}}, false, true, 0.0},
        LevelCase{"JustBelowIsNoClip", {{256, 32766}}, false, false, -0.0003},
        LevelCase{"ClipForgottenAfterASecond", {{1, 32767}, {8000, 1000}}, false, false, -30.31},
        LevelCase{"ClipRemembered", {{1, 32767}, {7998, 1000}}, false, true, -30.31}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
