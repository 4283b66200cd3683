// Stock objects, object creation and deletion, SelectObject's results, DC state and bad handles.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

#include "Canvas.h"

using gdi_test::Canvas;

namespace {

// Pins down the life of GDI handles: who owns an object, when it can be deleted, and what a call
// returns for a handle that is no longer valid. Most tests select objects into a memory DC and
// read the state back through the return values, since SelectObject and the DC setters hand back
// what they replaced. Where a refused call could have drawn something, the Canvas picture shows
// that the bitmap is still black.
TEST(StockObjects, AreSharedAndSurviveDeletion) {
    const int ids[] = {SYSTEM_FONT, BLACK_BRUSH, WHITE_BRUSH, NULL_BRUSH, BLACK_PEN, WHITE_PEN};
    for (int id : ids) {
        HGDIOBJ object = GetStockObject(id);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(GetStockObject(id), object) << id;
        // Deleting a stock object reports success but does nothing: the next GetStockObject
        // returns the same handle, and the white brush still paints below.
        EXPECT_TRUE(DeleteObject(object)) << id;
        EXPECT_EQ(GetStockObject(id), object) << id;
    }
    Canvas c(1, 1);
    const RECT r{0, 0, 1, 1};
    EXPECT_NE(FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    EXPECT_EQ(c.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(999), nullptr);
}

TEST(StockObjects, SystemFontDescribesDejaVuSans) {
    LOGFONTW font{};
    // GetObjectW returns the number of bytes it copied, so the full size means the whole record
    // was filled.
    ASSERT_EQ(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_GT(font.lfHeight, 0);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_STREQ(font.lfFaceName, L"DejaVu Sans");
}

TEST(Fonts, GetObjectCopiesTheLogfontOut) {
    LOGFONTW in{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof in, &in);
    // These values are set apart from the system font's, so the copy read back can only come from
    // the new font.
    in.lfHeight = 80;
    in.lfWidth = 50;
    in.lfWeight = FW_EXTRABOLD;
    HFONT font = CreateFontIndirectW(&in);
    LOGFONTW out{};
    ASSERT_EQ(GetObjectW(font, sizeof out, &out), static_cast<int>(sizeof out));
    // The comparison of raw bytes also covers the unused end of the face name, so the record has
    // to be stored and returned whole.
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    // One byte short copies nothing and returns 0, whereas a null buffer asks for the size needed.
    EXPECT_EQ(GetObjectW(font, sizeof out - 1, &out), 0);  // too small a record
    EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof out));
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

TEST(SelectObject, ReturnsWhatItReplaced) {
    Canvas c(2, 2);
    HDC dc = CreateCompatibleDC(c.dc);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    LOGFONTW lf{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    HFONT font = CreateFontIndirectW(&lf);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 3);
    // The first selection of each kind reveals the defaults of a new DC: the stock black pen,
    // white brush and system font.
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    HGDIOBJ firstBitmap = SelectObject(dc, bitmap);
    EXPECT_NE(firstBitmap, nullptr);  // the DC's own 1 x 1 bitmap
    // Selecting a stock pen is how the DC lets go of the created one, whose handle comes back
    // here.
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, firstBitmap), bitmap);
    // The surface follows the selected bitmap: with the first one back in place the width is 1
    // again, not 3.
    EXPECT_EQ(platform::gdi::SurfaceOfDC(dc)->width, 1);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(DeleteObject, RefusesObjectsInUseAndInvalidatesDeletedOnes) {
    Canvas c(2, 2);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(c.dc, brush);
    // A selected object cannot be deleted, or the DC would be left holding a dead handle. Once the
    // white brush replaces it, the same call succeeds.
    EXPECT_FALSE(DeleteObject(brush));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
    const RECT r{0, 0, 2, 2};
    // The deleted handle now fails for painting, selecting and deleting alike. The picture at the
    // end stays black, so no red was painted through it.
    EXPECT_EQ(FillRect(c.dc, &r, brush), 0);
    EXPECT_EQ(SelectObject(c.dc, brush), nullptr);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(c.bitmap));  // still selected
    EXPECT_EQ(c.Picture(), "..\n..\n");
}

TEST(DeviceContext, StartsWithBlackTextOnOpaqueWhiteAndKeepsChanges) {
    Canvas c(2, 2);
    // Each setter returns the previous value, so this first round reads the defaults while it
    // changes them, and the second round reads the changes back.
    EXPECT_EQ(SetTextColor(c.dc, RGB(255, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(c.dc, RGB(0, 0, 255)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    // Other calls in between leave the state alone.
    const RECT r{0, 0, 2, 2};
    FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ExtTextOutW(c.dc, 0, 0, 0, nullptr, L"x", 1, nullptr);
    EXPECT_EQ(SetTextColor(c.dc, 0), RGB(255, 0, 0));
    EXPECT_EQ(SetBkColor(c.dc, 0), RGB(0, 0, 255));
    EXPECT_EQ(SetBkMode(c.dc, OPAQUE), TRANSPARENT);
    // A refused mode must leave the old one in place; the next call shows this by returning
    // OPAQUE.
    EXPECT_EQ(SetBkMode(c.dc, 7), 0);  // no such mode
    EXPECT_EQ(SetBkMode(c.dc, OPAQUE), OPAQUE);
}

TEST(Bitmaps, SizesAndRefusals) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAP info{};
    // Odd sizes show that the width and height are reported as requested, without rounding up to
    // an alignment.
    HBITMAP b = CreateCompatibleBitmap(dc, 241, 295);
    ASSERT_EQ(GetObjectW(b, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 241);
    EXPECT_EQ(info.bmHeight, 295);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(CreateCompatibleBitmap(dc, -1, 5), nullptr);
    // 100000 * 100000 is 10^10 pixels, more than 32 bits can count, so the size has to be checked
    // before it is multiplied in an int.
    EXPECT_EQ(CreateCompatibleBitmap(dc, 100000, 100000), nullptr);
    DeleteObject(b);
    DeleteDC(dc);
}

// Every call with a handle that is null, made up, stale or of another kind fails without touching memory.
TEST(BadHandles, GetTheFailureValue) {
    HDC staleDc = CreateCompatibleDC(nullptr);
    DeleteDC(staleDc);
    HBRUSH brush = CreateSolidBrush(0);
    // One handle for each way to be wrong: null, made up, already deleted, and valid but naming a
    // brush.
    const HDC badDcs[] = {nullptr, reinterpret_cast<HDC>(0x1234), staleDc, reinterpret_cast<HDC>(brush)};
    const RECT r{0, 0, 1, 1};
    RECT rw = r;
    const POINT line[2] = {{0, 0}, {1, 1}};
    SIZE size{};
    for (HDC dc : badDcs) {
        EXPECT_EQ(FillRect(dc, &r, brush), 0);
        EXPECT_FALSE(Polyline(dc, line, 2));
        EXPECT_EQ(SelectObject(dc, brush), nullptr);
        EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
        EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
        EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 0);
        EXPECT_FALSE(ExtTextOutW(dc, 0, 0, 0, nullptr, L"a", 1, nullptr));
        EXPECT_EQ(DrawTextW(dc, L"a", 1, &rw, 0), 0);
        EXPECT_FALSE(GetTextExtentPoint32W(dc, L"a", 1, &size));
        EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
        EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
        EXPECT_FALSE(DeleteDC(dc));
        // Null is a valid argument here and means a DC compatible with the screen, so a made-up
        // handle takes its place in the null round.
        EXPECT_EQ(CreateCompatibleDC(dc == nullptr ? reinterpret_cast<HDC>(0x99) : dc), nullptr);
        EXPECT_EQ(CreateCompatibleBitmap(dc == nullptr ? reinterpret_cast<HDC>(0x99) : dc, 1, 1), nullptr);
        EXPECT_EQ(platform::gdi::SurfaceOfDC(dc), nullptr);
    }
    // From here the DC is good and the other argument is bad: a DC passed as a brush, a missing
    // rectangle, an unknown object.
    Canvas c(1, 1);
    EXPECT_EQ(FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(c.dc)), 0);
    EXPECT_EQ(FillRect(c.dc, nullptr, brush), 0);
    EXPECT_EQ(SelectObject(c.dc, reinterpret_cast<HGDIOBJ>(0x42)), nullptr);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(0x42)));
    EXPECT_FALSE(DeleteObject(c.dc));  // DCs go with DeleteDC
    EXPECT_EQ(GetObjectW(c.dc, 100, &size), 0);
    EXPECT_EQ(platform::gdi::SurfaceOf(reinterpret_cast<HBITMAP>(brush)), nullptr);
    // A surface DC needs a surface to draw on; an empty pointer gives no DC.
    EXPECT_EQ(platform::gdi::CreateSurfaceDC(nullptr, POINT{}, RECT{}), nullptr);
    EXPECT_EQ(c.Picture(), ".\n");
}

}  // namespace
