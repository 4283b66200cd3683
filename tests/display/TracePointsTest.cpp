// The trace's points: scale, clamping to the band, the sample of each column, and any width.
#include <gtest/gtest.h>

#include <vector>

#include "display/WaveformTrace.h"
#include "records/SharedTypes.h"

namespace {

const ScreenLayoutRecord kHandheld = ComputeScreenLayout({0, 0, 240, 294});  // TraceRect (0, 201, 240, 268)

struct RowCase {
    int16_t sample;
    LONG y;
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << "sample " << c.sample << " -> y " << c.y;
}

class TraceRows : public testing::TestWithParam<RowCase> {};

// DisplayRange (1000, -1000) over 67 rows: TraceScale 0.0335; -1000 maps to the top row, 1000 would map to
// 268 and is clamped to the last row of the band.
TEST_P(TraceRows, SampleLandsOnRow) {
    std::vector<int16_t> block(FrameSamples, 0);
    block[33] = GetParam().sample;  // column 1 reads sample 1 x SampleStep
    std::vector<POINT> points;
    ComputeTracePoints(block.data(), {1000, -1000}, kHandheld, 241, points);
    EXPECT_EQ(points[1].y, GetParam().y) << "sample " << GetParam().sample;
    EXPECT_EQ(points[0].y, 234) << "silence";
}

INSTANTIATE_TEST_SUITE_P(Handheld, TraceRows,
                         testing::Values(RowCase{0, 234}, RowCase{500, 251}, RowCase{-1000, 201},
                                         RowCase{1000, 267}, RowCase{-32768, 201}, RowCase{32767, 267}));

TEST(TracePoints, HandheldWidthUsesEvery33rdSampleUpToTheExtraColumn) {
    EXPECT_EQ(SampleStepFor(kHandheld.TraceRect), 33u);
    // Each sample value encodes its index, so the row says which sample a column read.
    std::vector<int16_t> block(FrameSamples, -1000);
    for (uint32_t k = 0; k <= 240; ++k) {
        block[size_t{k} * 33] = static_cast<int16_t>(-1000 + 2000 * (k % 2));
    }
    std::vector<POINT> points;
    ComputeTracePoints(block.data(), {1000, -1000}, kHandheld, 241, points);
    ASSERT_EQ(points.size(), 241u);
    for (uint32_t k = 0; k <= 240; ++k) {
        EXPECT_EQ(points[k].x, static_cast<LONG>(k));
        EXPECT_EQ(points[k].y, k % 2 ? 267 : 201) << "column " << k;
    }
}

// A client that became narrower after the start keeps the start's column count with a larger step: the
// columns past the end of the block read its last sample.
TEST(TracePoints, NarrowerClientHoldsTheLastSample) {
    const ScreenLayoutRecord narrow = ComputeScreenLayout({0, 0, 200, 294});
    ASSERT_EQ(SampleStepFor(narrow.TraceRect), 40u);  // 8192 / 201
    std::vector<int16_t> block(FrameSamples, 0);
    block[FrameSamples - 1] = 1000;
    block[size_t{204} * 40] = -1000;
    std::vector<POINT> points;
    ComputeTracePoints(block.data(), {1000, -1000}, narrow, 241, points);
    ASSERT_EQ(points.size(), 241u);
    EXPECT_EQ(points[204].y, 201);
    for (uint32_t k = 205; k < 241; ++k) {
        EXPECT_EQ(points[k].y, 267) << "column " << k;
    }
    EXPECT_EQ(points[240].x, 240);
}

// The store grows to any number of columns, and shrinks back, a wide client included.
TEST(TracePoints, StoreHoldsEveryColumn) {
    const ScreenLayoutRecord wide = ComputeScreenLayout({0, 0, 480, 640});
    std::vector<int16_t> block(FrameSamples, 0);
    std::vector<POINT> points;
    for (uint32_t columns : {481u, 241u, 1u}) {
        ComputeTracePoints(block.data(), DisplayRangeStart, wide, columns, points);
        ASSERT_EQ(points.size(), columns);
        EXPECT_EQ(points.back().x, static_cast<LONG>(columns - 1));
    }
}

// Every point, the first included, stays inside the band whatever the range.
TEST(TracePoints, PointsStayInTheBand) {
    std::vector<int16_t> block(FrameSamples);
    for (uint32_t i = 0; i < FrameSamples; ++i) {
        block[i] = static_cast<int16_t>(i * 2654435761u >> 16);
    }
    for (const DisplayRangeRecord range : {DisplayRangeRecord{1, 0}, DisplayRangeRecord{-32767, -32768},
                                           DisplayRangeStart, DisplayRangeRecord{5, 4}}) {
        std::vector<POINT> points;
        ComputeTracePoints(block.data(), range, kHandheld, 241, points);
        for (const POINT& p : points) {
            ASSERT_GE(p.y, 201);
            ASSERT_LE(p.y, 267);
        }
    }
}

}  // namespace
