// Text: cell boxes in opaque and transparent mode, font sizes, DrawTextW placement and clipping.
#include <gtest/gtest.h>

#include <cwchar>

#include "Canvas.h"

using gdi_test::Canvas;

namespace {

// Draws short strings through GDI into small in-memory canvases and judges the result from the
// pixels read back. A test sets colours, background mode or font on the canvas's device context,
// draws with ExtTextOutW or DrawTextW, then compares what was painted with a box worked out from
// Extent, which measures in whichever font is selected at that moment. Glyph shapes are not pinned
// down, so ink checks use loose bounds while cell boxes and line heights must match exactly.
// FontOf supplies the non-stock fonts, and each has to be deselected before it is deleted.
constexpr uint32_t kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Starts from the stock system font's description, so the face and every other attribute carry
// over and only these three values change. The caller owns the returned font. A width of 0 leaves
// the width to the font's natural proportions.
HFONT FontOf(LONG height, LONG width, LONG weight) {
    LOGFONTW lf{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    return CreateFontIndirectW(&lf);
}

// A failed measurement is reported but the caller still gets a value, the zero size, so the test
// runs on.
SIZE Extent(HDC dc, const wchar_t* text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size));
    return size;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

TEST(ExtTextOut, OpaqueFillsTheCellBoxWithTheBackgroundColour) {
    Canvas c(80, 30);
    SetBkColor(c.dc, RGB(0, 0, 255));
    // With no options and no rectangle, only the cell box itself is filled, and (7, 5) is its
    // top-left corner under the default text alignment.
    ASSERT_TRUE(ExtTextOutW(c.dc, 7, 5, 0, nullptr, L"Hello", 5, nullptr));
    const SIZE size = Extent(c.dc, L"Hello");
    EXPECT_EQ(size.cy, 13);  // the system font's cell height
    // Right and bottom are exclusive: with a 13-pixel cell the box covers rows 5 to 17 and its
    // bottom is 18.
    const RECT box{7, 5, 7 + size.cx, 5 + size.cy};
    EXPECT_TRUE(SameRect(c.Bounds(), box)) << Describe(c.Bounds()) << " vs " << Describe(box);
    // Inside the box every pixel lies between the text colour (black) and the background (blue).
    int ink = 0;
    for (LONG y = box.top; y < box.bottom; ++y) {
        for (LONG x = box.left; x < box.right; ++x) {
            const uint32_t p = c.At(x, y);
            // A pixel is held as 0xRRGGBB, unlike a COLORREF, which has red in the low byte.
            // Mixing black with blue can only change the low byte, so red and green must stay
            // zero.
            EXPECT_EQ(p & 0xFFFF00u, 0u) << x << "," << y;
            // Counts partly covered edge pixels as well as solid ones, since both differ from the
            // pure background.
            ink += p != kBlue;
        }
    }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(c.At(7, 5), kBlue);  // the cell's top-left corner carries no ink
}

TEST(ExtTextOut, TransparentLeavesTheBackgroundAndBlendsTheTextColour) {
    Canvas c(80, 30);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(255, 255, 255));
    ExtTextOutW(c.dc, 7, 5, 0, nullptr, L"Hello", 5, nullptr);
    const SIZE size = Extent(c.dc, L"Hello");
    const RECT bounds = c.Bounds();
    // No box is painted here, so the bounds enclose ink alone and may only be compared with the
    // cell as limits, not for equality.
    EXPECT_GE(bounds.left, 7);
    EXPECT_LE(bounds.right, 7 + size.cx);
    EXPECT_GT(bounds.top, 5);  // the ascent leaves room above capitals
    EXPECT_LE(bounds.bottom, 5 + size.cy);
    bool full = false, partial = false;
    for (uint32_t p : c.surface->pixels) {
        const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
        EXPECT_TRUE(r == g && g == b) << std::hex << p;  // grey levels of white over black only
        full = full || p == kWhite;
        partial = partial || (p != 0 && p != kWhite);
    }
    EXPECT_TRUE(full);
    EXPECT_TRUE(partial);  // anti-aliased edges
}

TEST(ExtTextOut, SamePixelsEveryTime) {
    Canvas a(60, 20), b(60, 20);
    for (Canvas* c : {&a, &b}) {
        SetTextColor(c->dc, RGB(255, 255, 100));
        SetBkColor(c->dc, RGB(10, 20, 30));
        ExtTextOutW(c->dc, 2, 2, 0, nullptr, L"f=440.4Hz", 9, nullptr);
    }
    EXPECT_EQ(a.surface->pixels, b.surface->pixels);
}

TEST(Fonts, HeightsAndWidthsFollowTheLogfont) {
    Canvas c(4, 4);
    const struct {
        LONG height, width, weight;
    } cases[] = {{9, 5, FW_NORMAL}, {13, 0, FW_NORMAL}, {80, 50, FW_EXTRABOLD}, {80, 0, FW_NORMAL}};
    for (const auto& k : cases) {
        // The font that was selected before is kept so that it can go back in before the new one
        // is deleted.
        HGDIOBJ old = SelectObject(c.dc, FontOf(k.height, k.width, k.weight));
        EXPECT_EQ(Extent(c.dc, L"A").cy, k.height) << k.height;  // a positive height is the cell height
        // SelectObject returns the font it replaces, which is the one made in this pass, so a
        // single line deselects and deletes it.
        DeleteObject(SelectObject(c.dc, old));
    }
    SelectObject(c.dc, FontOf(-20, 0, FW_NORMAL));  // a negative height is the character height
    EXPECT_GT(Extent(c.dc, L"A").cy, 20);
    // Each call swaps in a new font and deletes the one before it, the first call removing the -20
    // font. Every call measures with its own font, so the order in which a comparison evaluates
    // its two sides does not matter.
    const auto width = [&](LONG w, LONG weight) {
        DeleteObject(SelectObject(c.dc, FontOf(80, w, weight)));
        return Extent(c.dc, L"abcdefghijklmnopqrstuvwxyz").cx;
    };
    EXPECT_GT(width(50, FW_NORMAL), width(0, FW_NORMAL));  // 50 px average is wider than the natural ~44
    EXPECT_GT(width(0, FW_BOLD), width(0, FW_NORMAL));     // bold glyphs are wider
    // Over 26 letters the tolerance allows a total between 1040 and 1560 pixels.
    EXPECT_NEAR(width(50, FW_NORMAL) / 26.0, 50.0, 10.0);  // lfWidth is the average character width
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
}

// One set of DrawTextW flags with the place it should give; column and row index the left and top
// tables in the test.
struct PlaceCase {
    const char* name;
    UINT flags;
    int column;  // 0 left, 1 centre, 2 right
    int row;     // 0 top, 1 centre, 2 bottom
};
// GoogleTest finds this by argument lookup and prints the case's name rather than its raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawTextPlacement : public testing::TestWithParam<PlaceCase> {};

// The opaque cell box shows where the text went: it must sit where the flags ask, multi-line or not.
TEST_P(DrawTextPlacement, PlacesTheBoxAsTheFlagsAsk) {
    Canvas c(100, 50);
    SetBkColor(c.dc, RGB(0, 0, 255));
    RECT r{5, 4, 95, 45};
    const int height = DrawTextW(c.dc, L"Ab", 2, &r, GetParam().flags);
    const SIZE size = Extent(c.dc, L"Ab");
    const LONG left[] = {5, 5 + (90 - size.cx) / 2, 95 - size.cx};
    // Halves round down: with a 13-pixel cell the tops are 4, 4 + 28 / 2 = 18 and 45 - 13 = 32.
    const LONG top[] = {4, 4 + (41 - size.cy) / 2, 45 - size.cy};
    const RECT box{left[GetParam().column], top[GetParam().row], left[GetParam().column] + size.cx,
                   top[GetParam().row] + size.cy};
    EXPECT_TRUE(SameRect(c.Bounds(), box)) << Describe(c.Bounds()) << " vs " << Describe(box);
    // Top-aligned text returns its own height; otherwise the result runs from the rectangle's top
    // to the text's bottom. With a 13-pixel cell that is 13, 27 and 41.
    EXPECT_EQ(height, GetParam().row == 0 ? size.cy : box.bottom - 4);
}

// Only the last case sets DT_SINGLELINE; the vertical flags are expected to act without it too.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawTextPlacement,
    testing::Values(PlaceCase{"top_left", 0, 0, 0}, PlaceCase{"centre", DT_CENTER, 1, 0},
                    PlaceCase{"right", DT_RIGHT, 2, 0}, PlaceCase{"vcentre", DT_VCENTER, 0, 1},
                    PlaceCase{"bottom", DT_BOTTOM, 0, 2},
                    PlaceCase{"note_name", DT_CENTER | DT_VCENTER, 1, 1},
                    PlaceCase{"waiting_text", DT_BOTTOM | DT_CENTER, 1, 2},
                    PlaceCase{"bar_label", DT_VCENTER | DT_RIGHT, 2, 1},
                    PlaceCase{"single_line", DT_SINGLELINE | DT_VCENTER | DT_CENTER, 1, 1}),
    [](const auto& info) { return info.param.name; });

TEST(DrawText, ClipsToTheRectangleUnlessNoClip) {
    Canvas c(60, 40);
    SetTextColor(c.dc, RGB(255, 255, 255));
    SetBkMode(c.dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(c.dc, FontOf(30, 0, FW_BOLD));
    RECT r{20, 10, 40, 20};  // smaller than the text in both directions
    DrawTextW(c.dc, L"WW", 2, &r, DT_CENTER | DT_VCENTER);
    const RECT clipped = c.Bounds();
    // Equality needs ink to reach all four edges as well as none to pass them.
    EXPECT_TRUE(SameRect(clipped, r)) << Describe(clipped);
    // Wiped so that the next bounds come from the second drawing alone.
    std::fill(c.surface->pixels.begin(), c.surface->pixels.end(), 0u);
    DrawTextW(c.dc, L"WW", 2, &r, DT_CENTER | DT_VCENTER | DT_NOCLIP);
    const RECT free = c.Bounds();
    // Centred text wider than its rectangle sticks out on both sides.
    EXPECT_LT(free.left, r.left);
    EXPECT_GT(free.right, r.right);
    DeleteObject(SelectObject(c.dc, old));
}

TEST(DrawText, BreaksLinesAndWrapsWords) {
    Canvas c(60, 60);
    SetBkColor(c.dc, RGB(0, 0, 255));
    const SIZE word = Extent(c.dc, L"three");
    // Wide enough for any one word but meant to be too narrow for two, so each word takes a line.
    RECT r{0, 0, word.cx + 2, 60};
    EXPECT_EQ(DrawTextW(c.dc, L"one two three", -1, &r, DT_WORDBREAK), 3 * word.cy);
    EXPECT_EQ(c.Bounds().bottom, 3 * word.cy);
    std::fill(c.surface->pixels.begin(), c.surface->pixels.end(), 0u);
    EXPECT_EQ(DrawTextW(c.dc, L"one two three", -1, &r, 0), word.cy);  // no wrapping without DT_WORDBREAK
    // A carriage return with its line feed is one break and a lone line feed is another, giving
    // three lines, not four.
    EXPECT_EQ(DrawTextW(c.dc, L"a\r\nb\nc", -1, &r, 0), 3 * word.cy);
    EXPECT_EQ(DrawTextW(c.dc, L"a\r\nb\nc", -1, &r, DT_SINGLELINE), word.cy);
}

TEST(DrawText, AmpersandsMarkMnemonicsUnlessNoPrefix) {
    Canvas plain(40, 20), prefixed(40, 20);
    RECT r{0, 0, 40, 20};
    DrawTextW(plain.dc, L"A&B", -1, &r, DT_NOPREFIX);
    DrawTextW(prefixed.dc, L"A&&&B", -1, &r, 0);  // "&&" is one ampersand, "&B" underlines B
    const SIZE a = Extent(plain.dc, L"A&");
    const SIZE all = Extent(plain.dc, L"A&B");
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The two drawings may differ only in the columns of the B, between the widths of "A&"
            // and "A&B", and never in the top row. Extent counts an ampersand as an ordinary
            // character, so both widths match what is drawn.
            const bool underline = x >= a.cx && x < all.cx && y > 0 && plain.At(x, y) != prefixed.At(x, y);
            if (!underline) {
                EXPECT_EQ(plain.At(x, y), prefixed.At(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_NE(plain.surface->pixels, prefixed.surface->pixels);  // the underline
}

TEST(DeviceContext, TextStatePersistsAcrossCalls) {
    Canvas c(80, 40);
    const RECT all{0, 0, 80, 40};
    SetTextColor(c.dc, RGB(0, 255, 0));
    SetBkMode(c.dc, TRANSPARENT);
    HFONT big = FontOf(30, 0, FW_BOLD);
    SelectObject(c.dc, big);
    // The fill and the line below come between setting the text state and using it, so a call that
    // disturbed the colour, mode or font would show up.
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const POINT line[2] = {{0, 39}, {80, 39}};
    Polyline(c.dc, line, 2);
    ExtTextOutW(c.dc, 0, 0, 0, nullptr, L"Q", 1, nullptr);
    // Green ink on black, no background box, and the big font's cell.
    bool green = false;
    // Stops short of row 39, where the line was drawn.
    for (int y = 0; y < 39; ++y) {
        for (int x = 0; x < 80; ++x) {
            const uint32_t p = c.At(x, y);
            EXPECT_EQ(p & 0xFF00FFu, 0u);
            green = green || p == 0x00FF00u;
        }
    }
    EXPECT_TRUE(green);
    EXPECT_EQ(Extent(c.dc, L"Q").cy, 30);
    // The font must leave the device context before it can be deleted.
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(big);
}

}  // namespace
