// Scaling the device screen into the window: every pixel equals the plain nearest-neighbour rule, for
// whole redraws and for the partial ones a changed area asks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backends/sdl2/ScreenScale.h"

namespace {

using platform::sdl2::ChangedArea;
using platform::sdl2::FitViewport;
using platform::sdl2::PixelArea;
using platform::sdl2::ScaleScreen;
using platform::sdl2::Viewport;
using platform::sdl2::WindowAreaOf;

// Checks ScaleScreen against a slow per-pixel reference over window sizes that fit exactly, leave
// letterbox bars or crop the screen. FitViewport supplies the scale and offsets, and Expected
// computes each window pixel from them. For partial redraws, ChangedArea finds the differing
// device pixels, WindowAreaOf turns them into window pixels, and ScaleScreen redraws just that
// part. Buffers are filled with a marker value where a test must notice stray writes.
constexpr int kW = 24, kH = 32;
// Has bits above the low 24, which neither the patterns nor the black letterbox use, so an
// unwritten pixel cannot pass for a drawn one.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// The multiplier is odd, so the products stay distinct in the low 24 bits and no two pixels of a
// frame share a colour. Reading from a wrong row or column therefore shows up.
std::vector<uint32_t> Pattern(uint32_t seed) {
    std::vector<uint32_t> frame(kW * kH);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (static_cast<uint32_t>(i) * 2654435761u + seed) & 0xFFFFFF;
    return frame;
}

// The rule itself, pixel by pixel.
uint32_t Expected(const std::vector<uint32_t>& frame, const Viewport& v, int x, int y) {
    // The sign has to be tested before dividing, because integer division rounds toward zero: at
    // scale 2, sx = -1 would give column 0 and paint the letterbox with the screen's edge.
    const int sx = x - v.left, sy = y - v.top;
    if (frame.empty() || sx < 0 || sy < 0 || sx >= v.width * v.scale || sy >= v.height * v.scale)
        return 0;
    // The viewport's width is in device pixels, so it is also the frame's row length. At scale 2,
    // sx = 7 and sy = 5 give column 3 of row 2, index 2 * 24 + 3 = 51.
    return frame[static_cast<size_t>(sy / v.scale) * v.width + sx / v.scale];
}

// The pitch is the row length in pixels and may exceed w.
struct Window {
    int w, h, pitch;
};

TEST(ScreenScale, WholeWindowMatchesNearestNeighbourWithLetterbox) {
    const Window windows[] = {
        {24, 32, 24},   // scale 1, exact
        {48, 64, 50},   // scale 2, padded pitch
        {61, 64, 61},   // scale 2, odd letterbox left and right
        {72, 107, 72},  // scale 3, letterbox above and below
        {20, 30, 20},   // smaller than the screen: cropped on every side
        {130, 170, 130},
    };
    const std::vector<uint32_t> frame = Pattern(7), none;
    for (const Window& win : windows) {
        const Viewport v = FitViewport(win.w, win.h, kW, kH);
        // The empty frame is passed as a null pointer, for which the whole window must come out
        // black.
        for (const auto* f : {&frame, &none}) {
            std::vector<uint32_t> out(static_cast<size_t>(win.pitch) * win.h, kUntouched);
            ScaleScreen(f->empty() ? nullptr : f->data(), v, out.data(), win.w, win.h, win.pitch,
                        PixelArea{0, 0, win.w, win.h});
            for (int y = 0; y < win.h; ++y) {
                // Runs to the pitch rather than the width, so that writes into the row padding are
                // caught too.
                for (int x = 0; x < win.pitch; ++x) {
                    const uint32_t want = x < win.w ? Expected(*f, v, x, y) : kUntouched;
                    ASSERT_EQ(out[static_cast<size_t>(y) * win.pitch + x], want)
                        << win.w << "x" << win.h << " at " << x << "," << y
                        << (f->empty() ? " no frame" : "");
                }
            }
        }
    }
}

TEST(ScreenScale, AnyAreaIsDrawnInsideAndNothingOutside) {
    const Viewport v = FitViewport(75, 100, kW, kH);  // scale 3, letterbox 1 px left, 2 px top
    // The first area starts inside a scaled pixel: (5 - 1) % 3 = 1. The others cover a bar plus
    // one drawn column, reach past the bottom right corner, start at negative positions, and are
    // empty, which must draw nothing.
    const PixelArea areas[] = {
        {5, 7, 40, 50}, {0, 0, 2, 100}, {73, 98, 200, 200}, {-4, -4, 8, 3}, {10, 10, 10, 20}};
    const std::vector<uint32_t> frame = Pattern(11);
    for (const PixelArea& a : areas) {
        std::vector<uint32_t> out(75 * 100, kUntouched);
        ScaleScreen(frame.data(), v, out.data(), 75, 100, 75, a);
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 75; ++x) {
                const bool inside = x >= a.left && x < a.right && y >= a.top && y < a.bottom;
                ASSERT_EQ(out[static_cast<size_t>(y) * 75 + x],
                          inside ? Expected(frame, v, x, y) : kUntouched)
                    << "area " << a.left << "," << a.top << " at " << x << "," << y;
            }
        }
    }
}

TEST(ScreenScale, PartialRedrawAfterAChangeEqualsAWholeOne) {
    const Window windows[] = {{24, 32, 24}, {61, 64, 64}, {72, 107, 72}, {20, 30, 20}};
    const PixelArea changes[] = {
        {0, 0, kW, kH}, {3, 5, 4, 6}, {0, 31, 24, 32}, {23, 0, 24, 1}, {5, 2, 19, 30}};
    const std::vector<uint32_t> before = Pattern(1);
    for (const Window& win : windows) {
        const Viewport v = FitViewport(win.w, win.h, kW, kH);
        for (const PixelArea& change : changes) {
            std::vector<uint32_t> after = before;
            // XOR with a nonzero value changes each pixel it touches, so the bounding box found
            // must equal the change exactly.
            for (int y = change.top; y < change.bottom; ++y)
                for (int x = change.left; x < change.right; ++x)
                    after[static_cast<size_t>(y) * kW + x] ^= 0x10101;
            const auto changed = ChangedArea(before.data(), after.data(), kW, kH);
            ASSERT_TRUE(changed);
            EXPECT_EQ(changed->left, change.left);
            EXPECT_EQ(changed->top, change.top);
            EXPECT_EQ(changed->right, change.right);
            EXPECT_EQ(changed->bottom, change.bottom);

            // Both buffers start as zeros, so row padding compares equal without being drawn.
            std::vector<uint32_t> partial(static_cast<size_t>(win.pitch) * win.h), whole = partial;
            const PixelArea all{0, 0, win.w, win.h};
            ScaleScreen(before.data(), v, partial.data(), win.w, win.h, win.pitch, all);
            // Relies on the full drawing of the old screen just above, since only the changed part
            // is replaced. In the 61x64 window (scale 2, left bar 6), a change at device pixel 3,5
            // must redraw at least columns 12 to 13 and rows 10 to 11. In the 20x30 window a
            // change may fall entirely in the cropped border, and nothing visible changes.
            ScaleScreen(after.data(), v, partial.data(), win.w, win.h, win.pitch,
                        WindowAreaOf(v, *changed, win.w, win.h));
            ScaleScreen(after.data(), v, whole.data(), win.w, win.h, win.pitch, all);
            EXPECT_EQ(partial, whole)
                << win.w << "x" << win.h << " change at " << change.left << "," << change.top;
        }
    }
}

TEST(ScreenScale, EqualScreensHaveNoChangedArea) {
    const std::vector<uint32_t> a = Pattern(3), b = a;
    EXPECT_FALSE(ChangedArea(a.data(), b.data(), kW, kH));
    std::vector<uint32_t> c = a;
    // Neither pixel alone gives the box: 0,5 sets left and top, while 23,9 sets right and bottom.
    // Right and bottom are exclusive, hence 24 and 10.
    c[5 * kW + 0] ^= 1;  // a corner of the bounding box at each edge
    c[9 * kW + kW - 1] ^= 1;
    const auto changed = ChangedArea(a.data(), c.data(), kW, kH);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->left, 0);
    EXPECT_EQ(changed->right, kW);
    EXPECT_EQ(changed->top, 5);
    EXPECT_EQ(changed->bottom, 10);
}

}  // namespace
