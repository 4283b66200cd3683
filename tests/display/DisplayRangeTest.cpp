// The range update: sequences of ticks from the start values, the dead band, and the 32-bit differences
// that keep a bound from jumping to the wrong side.
#include <gtest/gtest.h>

#include <vector>

#include "display/WaveformTrace.h"
#include "records/SharedTypes.h"

namespace {

// A whole block whose extremes are `high` and `low`, the rest silence.
std::vector<int16_t> BlockWithExtremes(int16_t high, int16_t low) {
    std::vector<int16_t> block(FrameSamples, 0);
    block[100] = high;
    block[5000] = low;
    return block;
}

std::vector<int16_t> ConstantBlock(int16_t value) {
    return std::vector<int16_t>(FrameSamples, value);
}

// A whole block lying between `low` and `high`: every sample `low` but one.
std::vector<int16_t> BlockBetween(int16_t high, int16_t low) {
    std::vector<int16_t> block(FrameSamples, low);
    block[4321] = high;
    return block;
}

struct Sequence {
    const char* name;
    DisplayRangeRecord start;
    std::vector<int16_t> block;
    std::vector<std::pair<int, DisplayRangeRecord>> expected;  // after n ticks of the same block
};

void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name << " from (" << s.start.DisplayMax << ", " << s.start.DisplayMin << ")";
}

class RangeSequences : public testing::TestWithParam<Sequence> {};

TEST_P(RangeSequences, RangeAfterTicks) {
    const Sequence& s = GetParam();
    DisplayRange = s.start;
    int ticks = 0;
    for (const auto& [after, range] : s.expected) {
        for (; ticks < after; ++ticks) {
            UpdateDisplayRange(s.block.data());
        }
        EXPECT_EQ(DisplayRange.DisplayMax, range.DisplayMax) << "after " << after << " ticks";
        EXPECT_EQ(DisplayRange.DisplayMin, range.DisplayMin) << "after " << after << " ticks";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, RangeSequences,
    testing::Values(
        // Silence shrinks the start range to the dead band and stops at tick 49.
        Sequence{"Silence",
                 DisplayRangeStart,
                 ConstantBlock(0),
                 {{1, {29491, -29492}}, {48, {213, -213}}, {49, {192, -192}}, {60, {192, -192}}}},
        Sequence{"PlusMinus1000",
                 DisplayRangeStart,
                 BlockWithExtremes(1000, -1000),
                 {{1, {29591, -29592}}, {200, {1187, -1187}}, {201, {1187, -1187}}}},
        Sequence{"InsideDeadBand", {1000, -1000}, BlockWithExtremes(1009, -1009), {{1, {1000, -1000}}}},
        Sequence{"JustOutsideDeadBand", {1000, -1000}, BlockWithExtremes(1010, -1010), {{1, {1001, -1001}}}},
        Sequence{"LoudBlockGrows",
                 {300, -300},
                 BlockWithExtremes(5000, -5000),
                 {{1, {770, -770}}, {2, {1193, -1193}}, {3, {1573, -1573}}}},
        // A block wholly below zero, far from the upper bound: the 32767 - (-2) difference does not fit
        // 16 bits and once sent the upper bound below the lower one.
        Sequence{"BlockFarBelow", DisplayRangeStart, BlockBetween(-2, -300), {{1, {29491, -29522}}}},
        Sequence{"BlockFarAbove", DisplayRangeStart, BlockBetween(300, 2), {{1, {29521, -29491}}}},
        // Step 4 with the upper bound at the bottom of the 16-bit range: no room below it, so the range
        // becomes (-32767, -32768) instead of wrapping the lower bound to 32767.
        Sequence{"FloorMeetsFloor", {-32768, -32768}, ConstantBlock(-32768), {{1, {-32767, -32768}}}},
        Sequence{"LowerBoundOvertakesFloor", {-32768, 0}, ConstantBlock(-32768), {{1, {-32767, -32768}}}},
        // Ordinary step 4: the lower bound is put one below the upper.
        Sequence{"LowerBoundOvertakes", {0, 50}, ConstantBlock(0), {{1, {0, -1}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The update is a function of the range and the block alone; the process-wide range is untouched.
TEST(NextDisplayRange, IsPure) {
    DisplayRange = {1, 0};
    const std::vector<int16_t> block = BlockWithExtremes(1000, -1000);
    const DisplayRangeRecord next = NextDisplayRange(DisplayRangeStart, block);
    EXPECT_EQ(next.DisplayMax, 29591);
    EXPECT_EQ(next.DisplayMin, -29592);
    EXPECT_EQ(DisplayRange.DisplayMax, 1);
    EXPECT_EQ(DisplayRange.DisplayMin, 0);
}

// Both extremes are tested for every sample: a block that only falls still has its first sample as max.
TEST(NextDisplayRange, OneSampleIsBothExtremes) {
    const std::vector<int16_t> block{500};
    const DisplayRangeRecord next = NextDisplayRange({1000, -1000}, block);
    EXPECT_EQ(next.DisplayMax, 950);   // 1000 - trunc(500 x 0.1)
    EXPECT_EQ(next.DisplayMin, -850);  // -1000 - trunc(-1500 x 0.1)
}

}  // namespace
