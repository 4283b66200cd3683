// FillRect, FrameRect, Polyline, pixels and BitBlt on tiny bitmaps, pixel by pixel.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "Canvas.h"

using gdi_test::Canvas;
using gdi_test::Rows;

namespace {

// Draws on surfaces of a few pixels and compares every pixel with a picture written as text, so an
// error of one pixel in an edge, a tie or a clip shows at once. Rectangles and lines run from
// tables, whose cases each get a fresh black Canvas. Random lines then check properties that no
// table could cover, such as clipping never moving a pixel. The last tests draw through a DC with
// an origin and a clip, and copy between and within surfaces.
HBRUSH White() {
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

// Shared by the FillRect and FrameRect tables; the expected picture must have the size of the
// canvas the test creates, 5 x 3 for the first and 5 x 4 for the second.
struct FillCase {
    const char* name;
    RECT rect;
    std::string expected;
};
// Makes a failure report name the case instead of dumping the bytes of the struct.
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

class FillRectTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillRectTest, FillsColumnsLeftToRightMinusOneAndClips) {
    Canvas c(5, 3);
    // The call succeeds even when the rectangle is inverted or wholly outside and nothing is
    // drawn; only a bad handle or argument gives 0.
    EXPECT_NE(FillRect(c.dc, &GetParam().rect, White()), 0);
    EXPECT_EQ(c.Picture(), GetParam().expected);
}

// Right and bottom are exclusive: {1, 0, 3, 2} fills columns 1 and 2 of rows 0 and 1. An inverted
// rectangle is empty, not swapped. In the extreme case right minus left is 2^32 - 1, which
// overflows an int, so the edges have to be clipped before a width is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillRectTest,
    testing::Values(FillCase{"inside", {1, 0, 3, 2}, Rows({".WW..", ".WW..", "....."})},
                    FillCase{"one_pixel", {4, 2, 5, 3}, Rows({".....", ".....", "....W"})},
                    FillCase{"partly_outside", {-3, -1, 2, 2}, Rows({"WW...", "WW...", "....."})},
                    FillCase{"beyond_right_bottom", {3, 1, 50, 50}, Rows({".....", "...WW", "...WW"})},
                    FillCase{"wholly_outside", {5, 0, 9, 3}, Rows({".....", ".....", "....."})},
                    FillCase{"above", {0, -5, 5, 0}, Rows({".....", ".....", "....."})},
                    FillCase{"inverted", {3, 2, 1, 0}, Rows({".....", ".....", "....."})},
                    FillCase{
                        "extreme", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Rows({"WWWWW", "WWWWW", "WWWWW"})}),
    [](const auto& info) { return info.param.name; });

class FrameRectTest : public testing::TestWithParam<FillCase> {};

TEST_P(FrameRectTest, DrawsTheBorderJustInsideAndClips) {
    Canvas c(5, 4);
    EXPECT_NE(FrameRect(c.dc, &GetParam().rect, White()), 0);
    EXPECT_EQ(c.Picture(), GetParam().expected);
}

// The border belongs to the unclipped rectangle. For {-2, -2, 3, 3} the left and top edges lie
// outside, so only column 2 and row 2 appear, and no new edge is drawn along the clip. A rectangle
// two wide has no interior, because its two borders touch.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameRectTest,
    testing::Values(FillCase{"whole", {0, 0, 5, 4}, Rows({"WWWWW", "W...W", "W...W", "WWWWW"})},
                    FillCase{"inside", {1, 1, 4, 4}, Rows({".....", ".WWW.", ".W.W.", ".WWW."})},
                    FillCase{"two_wide_is_solid", {1, 0, 3, 3}, Rows({".WW..", ".WW..", ".WW..", "....."})},
                    FillCase{"partly_outside", {-2, -2, 3, 3}, Rows({"..W..", "..W..", "WWW..", "....."})},
                    FillCase{"empty", {2, 2, 2, 2}, Rows({".....", ".....", ".....", "....."})}),
    [](const auto& info) { return info.param.name; });

TEST(FrameRect, RefusesAMissingRectangleOrBrush) {
    Canvas c(2, 2);
    const RECT r{0, 0, 2, 2};
    EXPECT_EQ(FrameRect(c.dc, nullptr, White()), 0);
    EXPECT_EQ(FrameRect(c.dc, &r, nullptr), 0);
    EXPECT_EQ(c.Picture(), Rows({"..", ".."}));
}

TEST(Bitmap, StartsBlackAndColoursKeepTheirChannels) {
    Canvas c(3, 2);
    EXPECT_EQ(c.Picture(), Rows({"...", "..."}));
    // A COLORREF keeps red in its low byte and a surface pixel keeps it in the high one: RGB(1, 2,
    // 3) is 0x030201 as a COLORREF and 0x010203 in the surface. GetPixel has to swap back.
    EXPECT_EQ(SetPixel(c.dc, 1, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(c.At(1, 1), 0x010203u);
    EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(1, 2, 3));
    // Column 3 is the first one outside a width of 3. Reading or writing outside reports
    // CLR_INVALID.
    EXPECT_EQ(GetPixel(c.dc, 3, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.dc, -1, 0, RGB(1, 2, 3)), CLR_INVALID);
}

struct LineCase {
    const char* name;
    std::vector<POINT> points;
    std::string expected;
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class PolylineTest : public testing::TestWithParam<LineCase> {};

// The end of a segment is not drawn by that segment; inside a polyline the next segment draws it
// as its start, so only the very last point is missing.
TEST_P(PolylineTest, JoinsPointsAndLeavesTheLastOneOut) {
    Canvas c(5, 4);
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    const auto& p = GetParam().points;
    ASSERT_TRUE(Polyline(c.dc, p.data(), static_cast<int>(p.size())));
    EXPECT_EQ(c.Picture(), GetParam().expected);
}

// In "shallow", from (0,0) to (4,2), y is 0.5 at x = 1 and rounds to 1, and 1.5 at x = 3 rounds to
// 2. The same line backwards starts at 2, so 1.5 rounds to 1 and 0.5 to 0, which gives other
// pixels. "closed_frame" has no gap, since its last point was already drawn as the first.
// "far_outside_crossing" is 4,000,000,000 long, more than a signed 32-bit int holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolylineTest,
    testing::Values(
        LineCase{"horizontal", {{0, 1}, {4, 1}}, Rows({".....", "WWWW.", ".....", "....."})},
        LineCase{"leftwards", {{4, 1}, {0, 1}}, Rows({".....", ".WWWW", ".....", "....."})},
        LineCase{"vertical", {{2, 0}, {2, 3}}, Rows({"..W..", "..W..", "..W..", "....."})},
        LineCase{"diagonal", {{0, 0}, {3, 3}}, Rows({"W....", ".W...", "..W..", "....."})},
        LineCase{"shallow", {{0, 0}, {4, 2}}, Rows({"W....", ".WW..", "...W.", "....."})},
        // Halves round away from the start, in every direction and for long runs too.
        LineCase{"shallow_backwards", {{4, 2}, {0, 0}}, Rows({".W...", "..WW.", "....W", "....."})},
        LineCase{"steep_tie", {{0, 0}, {1, 4}}, Rows({"W....", "W....", ".W...", ".W..."})},
        LineCase{"steep_upwards", {{1, 3}, {0, -1}}, Rows({"W....", "W....", ".W...", ".W..."})},
        LineCase{"steep_clipped_above", {{1, -2}, {2, 6}}, Rows({".W...", ".W...", "..W..", "..W.."})},
        LineCase{"corner", {{0, 3}, {0, 0}, {4, 0}}, Rows({"WWWW.", "W....", "W....", "W...."})},
        LineCase{"closed_frame",
                 {{0, 3}, {0, 0}, {4, 0}, {4, 3}, {0, 3}},
                 Rows({"WWWWW", "W...W", "W...W", "WWWWW"})},
        LineCase{"zero_length", {{2, 2}, {2, 2}}, Rows({".....", ".....", ".....", "....."})},
        LineCase{"far_outside_crossing",
                 {{-2000000000, 2}, {2000000000, 2}},
                 Rows({".....", ".....", "WWWWW", "....."})},
        LineCase{"wholly_outside", {{-5, -1}, {10, -1}}, Rows({".....", ".....", ".....", "....."})}),
    [](const auto& info) { return info.param.name; });

TEST(Polyline, RefusesFewerThanTwoPoints) {
    Canvas c(2, 2);
    const POINT p{0, 0};
    EXPECT_FALSE(Polyline(c.dc, &p, 1));
    EXPECT_FALSE(Polyline(c.dc, nullptr, 2));
}

// A clipped line must hit exactly the pixels the same line hits on a surface large enough to hold it.
TEST(Polyline, ClippingKeepsThePixelsOfTheUnclippedLine) {
    auto big =
        std::make_shared<platform::gdi::Surface>(platform::gdi::Surface{80, 80, std::vector<uint32_t>(6400)});
    auto small =
        std::make_shared<platform::gdi::Surface>(platform::gdi::Surface{10, 8, std::vector<uint32_t>(80)});
    // The origin moves coordinates from -30 ... 40 to 5 ... 75, so no line is clipped by the 80 x
    // 80 surface. Both DCs receive the same logical points.
    HDC bigDc = platform::gdi::CreateSurfaceDC(big, POINT{35, 35}, RECT{0, 0, 80, 80});
    HDC smallDc = platform::gdi::CreateSurfaceDC(small, POINT{0, 0}, RECT{0, 0, 10, 8});
    SelectObject(bigDc, GetStockObject(WHITE_PEN));
    SelectObject(smallDc, GetStockObject(WHITE_PEN));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-30, 40);
    for (int trial = 0; trial < 400; ++trial) {
        // Both surfaces are cleared before each trial, or pixels of earlier lines would hide a
        // missing one.
        std::fill(big->pixels.begin(), big->pixels.end(), 0u);
        std::fill(small->pixels.begin(), small->pixels.end(), 0u);
        const POINT line[2] = {{coordinate(random), coordinate(random)},
                               {coordinate(random), coordinate(random)}};
        Polyline(bigDc, line, 2);
        Polyline(smallDc, line, 2);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                // Pixel (x, y) of the small surface is (x + 35, y + 35) of the big one. Restarting
                // the line at the clip edge would lose the rounding it had built up and shift
                // pixels here.
                ASSERT_EQ(small->pixels[y * 10 + x], big->pixels[(y + 35) * 80 + x + 35])
                    << "line (" << line[0].x << "," << line[0].y << ")-(" << line[1].x << "," << line[1].y
                    << ") at " << x << "," << y;
            }
        }
    }
    // Surface DCs end with DestroySurfaceDC; DeleteDC refuses them, as the WindowDc test shows.
    platform::gdi::DestroySurfaceDC(bigDc);
    platform::gdi::DestroySurfaceDC(smallDc);
}

TEST(Polyline, DrawsOnePixelPerStepWithinHalfAPixelOfTheTrueLine) {
    Canvas c(40, 40);
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(0, 39);
    for (int trial = 0; trial < 200; ++trial) {
        std::fill(c.surface->pixels.begin(), c.surface->pixels.end(), 0u);
        const POINT a{coordinate(random), coordinate(random)}, b{coordinate(random), coordinate(random)};
        const POINT line[2] = {a, b};
        Polyline(c.dc, line, 2);
        // The longer axis sets the number of steps, and the line advances one pixel along it at
        // each step.
        const long dx = b.x - a.x, dy = b.y - a.y, steps = std::max(std::labs(dx), std::labs(dy));
        long drawn = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (c.At(x, y) == 0) {
                    continue;
                }
                ++drawn;
                // |cross| / steps is the distance along the minor axis from the true line: at most half a
                // pixel.
                const long cross = std::labs(dx * (y - a.y) - dy * (x - a.x));
                // For (0,0) to (4,2) the pixel (1,1) gives |4 * 1 - 2 * 1| = 2, and 2 * 2 equals
                // the 4 steps: exactly half a pixel away, which is still allowed.
                EXPECT_LE(2 * cross, steps) << x << "," << y;
            }
        }
        // One pixel a step with the end left out makes the count equal to the steps; a line from a
        // point to itself draws nothing.
        EXPECT_EQ(drawn, steps);
        if (steps > 0) {
            EXPECT_NE(c.At(a.x, a.y), 0u);
            EXPECT_EQ(c.At(b.x, b.y), 0u);
        }
    }
}

TEST(WindowDc, DrawsAtItsOriginAndInsideItsClipOnly) {
    auto s =
        std::make_shared<platform::gdi::Surface>(platform::gdi::Surface{6, 4, std::vector<uint32_t>(24)});
    // The origin shifts what is drawn, while the clip is given in surface coordinates: columns 2
    // to 4 and rows 1 to 2 can be written.
    HDC dc = platform::gdi::CreateSurfaceDC(s, POINT{2, 1}, RECT{2, 1, 5, 3});
    const RECT all{-10, -10, 10, 10};
    FillRect(dc, &all, White());
    const RECT dot{0, 0, 1, 1};
    // Logical (1, 0) lands on surface (3, 1), the R in the picture. The black dot at logical (0,
    // 0) lands on (2, 1), which leaves a '.' in front of it.
    SetPixel(dc, 1, 0, RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 3, 0), CLR_INVALID);  // column 5 is outside the clip
    EXPECT_EQ(platform::gdi::SurfaceOfDC(dc), s);
    FillRect(dc, &dot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    std::string picture;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const uint32_t p = s->pixels[y * 6 + x];
            picture += p == 0 ? '.' : p == 0xFFFFFF ? 'W' : 'R';
        }
        picture += '\n';
    }
    EXPECT_EQ(picture, Rows({"......", "...RW.", "..WWW.", "......"}));
    EXPECT_FALSE(SelectObject(dc, CreateCompatibleBitmap(dc, 2, 2)));  // no bitmap goes into a window DC
    // The DC belongs to whoever created it for the surface, so DeleteDC leaves it alone and only
    // DestroySurfaceDC ends it.
    EXPECT_FALSE(DeleteDC(dc));
    platform::gdi::DestroySurfaceDC(dc);
    EXPECT_EQ(platform::gdi::SurfaceOfDC(dc), nullptr);
}

TEST(BitBlt, CopiesPixelsUnchangedAndOnlyFromInsideTheSource) {
    Canvas from(3, 2), to(4, 3);
    for (int i = 0; i < 6; ++i) {
        // The six pixels get the distinct values 0x010101 to 0x060606, so each copied pixel tells
        // where it came from.
        from.surface->pixels[i] = 0x010101u * (i + 1);
    }
    // From source column 1 only 2 x 2 pixels exist, though 5 x 5 are asked for. They land at (1,
    // 1), and the last column of the target keeps its 0 instead of being filled from outside the
    // source.
    ASSERT_TRUE(BitBlt(to.dc, 1, 1, 5, 5, from.dc, 1, 0, SRCCOPY));
    const std::vector<uint32_t> expected = {0, 0,        0,        0,  //
                                            0, 0x020202, 0x030303, 0,  //
                                            0, 0x050505, 0x060606, 0};
    EXPECT_EQ(to.surface->pixels, expected);
    EXPECT_FALSE(BitBlt(to.dc, 0, 0, 1, 1, from.dc, 0, 0, 0x00EE0086));  // only SRCCOPY
}

TEST(BitBlt, OverlappingCopyWithinOneSurface) {
    Canvas c(1, 4);
    for (int i = 0; i < 4; ++i) {
        c.surface->pixels[i] = static_cast<uint32_t>(i + 1);
    }
    // Moving 1, 2, 3 down by one row must start at the bottom, or the first value would be copied
    // over and over and give 1, 1, 1, 1.
    ASSERT_TRUE(BitBlt(c.dc, 0, 1, 1, 3, c.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(c.surface->pixels, (std::vector<uint32_t>{1, 1, 2, 3}));
    // Moving up needs the opposite order: starting at the bottom would spread the final 3 over all
    // four rows.
    ASSERT_TRUE(BitBlt(c.dc, 0, 0, 1, 3, c.dc, 0, 1, SRCCOPY));
    EXPECT_EQ(c.surface->pixels, (std::vector<uint32_t>{1, 2, 3, 3}));
}

}  // namespace
