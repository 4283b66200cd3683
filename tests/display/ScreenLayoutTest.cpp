// The screen layout for client rectangles: the handheld's own, shifted origins, and degenerate sizes.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

#include "display/ScreenLayout.h"

namespace {

void PrintTo(const RECT& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// RECT has no operator==, so the edges are compared one by one.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Reports a mismatch as one failure with all four edges of both rectangles, and lets the test go
// on to the remaining regions.
void ExpectRect(const char* field, const RECT& actual, const RECT& expected) {
    std::ostringstream a, e;
    PrintTo(actual, &a);
    PrintTo(expected, &e);
    EXPECT_TRUE(Same(actual, expected)) << field << ": expected " << e.str() << ", got " << a.str();
}

// Taking the arrays by reference keeps their length of five in the type. The fifth point repeats
// the first, which closes the outline.
void ExpectFrame(const char* field, const POINT (&actual)[5], const POINT (&expected)[5]) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << field << " point " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << field << " point " << i;
    }
}

struct LayoutCase {
    const char* name;
    RECT client;
    RECT traceRect;
    POINT traceFrame[5];
    // Hangs from the trace: it starts 80 rows above TraceRect.top and ends one above it, so a
    // trace top of 201 gives 121 and 200.
    RECT keyboardRect;
    // A seventh of the client width, truncated: 240 / 7 gives 34.
    int32_t keyWidth;
    // Two thirds of the key width, doubled before the division: 68 / 3 gives 22. For a key width
    // of -1 the doubled value wraps to 4294967294, and a third of that is 1431655764.
    int32_t blackKeyWidth;
    RECT noteRect;
    RECT barRect;
    // The right side runs on the last column inside NoteRect, but the bottom lies on
    // NoteRect.bottom itself, one row below the area. TraceFrame stays inside on both sides.
    POINT noteFrame[5];
};

// GoogleTest finds this overload through the type's namespace and names the case in a failure
// instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name << " (client ";
    PrintTo(c.client, os);
    *os << ")";
}

// The shifted clients keep the handheld's size, which shows what follows an edge and what follows
// the size: moving the left edge by 20 leaves the key width at 34 but takes NoteRect.right from
// 160 to 173.
const LayoutCase kLayouts[] = {
    {"handheld 240x294",
     {0, 0, 240, 294},
     {0, 201, 240, 268},
     {{0, 267}, {0, 201}, {239, 201}, {239, 267}, {0, 267}},
     {0, 121, 240, 200},
     34,
     22,
     {0, 0, 160, 120},
     {161, 0, 240, 120},
     {{0, 120}, {0, 0}, {159, 0}, {159, 120}, {0, 120}}},
    // NoteRect.right is two thirds of R itself, not of the width.
    {"left edge at 20",
     {20, 0, 260, 294},
     {20, 201, 260, 268},
     {{20, 267}, {20, 201}, {259, 201}, {259, 267}, {20, 267}},
     {20, 121, 260, 200},
     34,
     22,
     {20, 0, 173, 120},
     {174, 0, 260, 120},
     {{20, 120}, {20, 0}, {172, 0}, {172, 120}, {20, 120}}},
    {"top edge at 30",
     {0, 30, 240, 324},
     {0, 231, 240, 298},
     {{0, 297}, {0, 231}, {239, 231}, {239, 297}, {0, 297}},
     {0, 151, 240, 230},
     34,
     22,
     {0, 30, 160, 150},
     {161, 30, 240, 150},
     {{0, 150}, {0, 30}, {159, 30}, {159, 150}, {0, 150}}},
    // Too small: the divisions truncate toward zero and the regions come out inverted, as drawn.
    {"empty client",
     {0, 0, 0, 0},
     {0, -20, 0, -26},
     {{0, -27}, {0, -20}, {-1, -20}, {-1, -27}, {0, -27}},
     {0, -100, 0, -21},
     0,
     0,
     {0, 0, 0, -101},
     {1, 0, 0, -101},
     {{0, -101}, {0, 0}, {-1, 0}, {-1, -101}, {0, -101}}},
    // The black key width is an unsigned division: a negative key width wraps.
    {"inverted width",
     {0, 0, -7, 294},
     {0, 201, -7, 268},
     {{0, 267}, {0, 201}, {-8, 201}, {-8, 267}, {0, 267}},
     {0, 121, -7, 200},
     -1,
     1431655764,
     {0, 0, -4, 120},
     {-3, 0, -7, 120},
     {{0, 120}, {0, 0}, {-5, 0}, {-5, 120}, {0, 120}}},
};

class ScreenLayoutCases : public testing::TestWithParam<LayoutCase> {};

TEST_P(ScreenLayoutCases, RegionsMatch) {
    const LayoutCase& c = GetParam();
    const ScreenLayoutRecord layout = ComputeScreenLayout(c.client);
    ExpectRect("TraceRect", layout.TraceRect, c.traceRect);
    ExpectFrame("TraceFrame", layout.TraceFrame, c.traceFrame);
    ExpectRect("KeyboardRect", layout.KeyboardRect, c.keyboardRect);
    EXPECT_EQ(layout.KeyWidth, c.keyWidth);
    EXPECT_EQ(layout.BlackKeyWidth, c.blackKeyWidth);
    ExpectRect("NoteRect", layout.NoteRect, c.noteRect);
    ExpectRect("BarRect", layout.BarRect, c.barRect);
    ExpectFrame("NoteFrame", layout.NoteFrame, c.noteFrame);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScreenLayoutCases, testing::ValuesIn(kLayouts), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        // GoogleTest accepts only letters, digits and underscores here, so "handheld 240x294"
        // becomes handheld_240x294. The cast matters because isalnum is undefined for negative
        // char values.
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
});

// Comparing bits demands the very same float, where a tolerance would hide a change in the order
// or precision of the calculation.
uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The tap-to-play scale: float difference of double logarithms, divided by the width R - L as a float.
TEST(ToneScaleStep, HandheldWidthGivesTheExactFloat) {
    const float step = ComputeScreenLayout({0, 0, 240, 294}).ToneScaleStep;
    EXPECT_EQ(BitsOf(step), BitsOf(0.014488006f)) << step;
    EXPECT_EQ(BitsOf(ComputeScreenLayout({20, 0, 260, 294}).ToneScaleStep), BitsOf(step));
}

TEST(ToneScaleStep, ZeroWidthIsInfiniteNotACrash) {
    // Dividing a nonzero float by zero gives infinity; a NaN would fail here.
    EXPECT_TRUE(std::isinf(ComputeScreenLayout({5, 0, 5, 294}).ToneScaleStep));
}

}  // namespace
