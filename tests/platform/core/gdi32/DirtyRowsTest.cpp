// Every drawing operation marks the rows it wrote on its surface, so the compositor, which compares only
// marked rows, never shows a stale row; a block copy of pixels that are already there marks nothing.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "Canvas.h"
#include "core/gdi32/Surface.h"

namespace {

using platform::gdi::TakeDirtyRows;

// `bottom` is exclusive: a fill of rows 5, 6 and 7 is written as 5, 8.
struct Case {
    const char* what;
    std::function<void(HDC)> draw;
    int top, bottom;  // the rows marked; top >= bottom: none
};

// The brush and pen are shared by the cases, whose lambdas hold them by reference, while each case
// draws on a canvas of its own, 16 wide and 32 high.
TEST(DirtyRows, EachOperationMarksTheRowsItWrote) {
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    const Case cases[] = {
        {"FillRect",
         [&](HDC dc) {
             RECT r{2, 5, 9, 8};
             FillRect(dc, &r, red);
         },
         5, 8},
        {"FillRect clipped by the surface",
         [&](HDC dc) {
             // The rectangle runs to row 90 but the surface ends at 32, so the mark must stop
             // there too.
             RECT r{0, 28, 4, 90};
             FillRect(dc, &r, red);
         },
         28, 32},
        {"FillRect outside",
         [&](HDC dc) {
             // Starts below the last row, 31, so nothing is written and nothing may be marked.
             RECT r{0, 40, 4, 50};
             FillRect(dc, &r, red);
         },
         0, 0},
        {"a line upwards",
         [&](HDC dc) {
             SelectObject(dc, pen);
             // Drawn from row 20 up to row 11; the mark still has the smaller row first, and row
             // 20 itself makes the bottom 21.
             const POINT line[] = {{1, 20}, {12, 11}};
             Polyline(dc, line, 2);
         },
         11, 21},
        {"SetPixel", [](HDC dc) { SetPixel(dc, 3, 17, RGB(1, 2, 3)); }, 17, 18},
        {"text",
         [](HDC dc) {
             SetBkMode(dc, TRANSPARENT);
             SetTextColor(dc, RGB(255, 255, 255));
             ExtTextOutW(dc, 0, 10, 0, nullptr, L"Hg", 2, nullptr);
         },
         10, 23},
    };
    for (const Case& c : cases) {
        gdi_test::Canvas canvas(16, 32);
        // A new surface counts as changed everywhere. Without this take the result below would
        // cover all 32 rows whatever was drawn.
        TakeDirtyRows(*canvas.surface);
        c.draw(canvas.dc);
        const auto [top, bottom] = TakeDirtyRows(*canvas.surface);
        if (c.bottom <= c.top) {
            // Any empty range will do; its exact values are left open.
            EXPECT_GE(top, bottom) << c.what;
        } else if (std::string(c.what) == "text") {
            EXPECT_GE(top, c.top) << c.what;  // the glyphs' rows, within the line's cell
            EXPECT_LE(bottom, c.bottom) << c.what;
            EXPECT_LT(top, bottom) << c.what;
        } else {
            EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(c.top, c.bottom)) << c.what;
        }
    }
    // Only now, after the loop: each canvas has deleted its DC by then, so the pen is no longer
    // selected anywhere.
    DeleteObject(red);
    DeleteObject(pen);
}

// The first range may reach beyond the surface, so it is only required to cover rows 0 to 5. The
// second take has nothing drawn before it and must be empty.
TEST(DirtyRows, ANewSurfaceIsNewEverywhereAndATakeEmptiesIt) {
    gdi_test::Canvas canvas(4, 6);
    const auto [top, bottom] = TakeDirtyRows(*canvas.surface);
    EXPECT_LE(top, 0);
    EXPECT_GE(bottom, 6);
    const auto [again, end] = TakeDirtyRows(*canvas.surface);
    EXPECT_GE(again, end);
}

// Both canvases start alike, and only rows 3 and 4 of the source are then painted red. The copy
// spans all ten rows, yet the mark must be 3, 5.
TEST(DirtyRows, ABlockCopyMarksOnlyTheRowsThatCameOutDifferent) {
    gdi_test::Canvas from(8, 10), to(8, 10);
    RECT band{0, 3, 8, 5};
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(from.dc, &band, red);
    // Drops the mark of the new surface, which would hide what the copy itself marks.
    TakeDirtyRows(*to.surface);
    BitBlt(to.dc, 0, 0, 8, 10, from.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(TakeDirtyRows(*to.surface), std::make_pair(3, 5));
    EXPECT_EQ(to.Picture(), from.Picture());
    // The target now equals the source, so this copy changes no pixel.
    BitBlt(to.dc, 0, 0, 8, 10, from.dc, 0, 0, SRCCOPY);
    const auto [top, bottom] = TakeDirtyRows(*to.surface);
    EXPECT_GE(top, bottom) << "the same pixels again: nothing new";
    DeleteObject(red);
}

}  // namespace
