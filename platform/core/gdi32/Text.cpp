// Glyph drawing: anti-aliased coverage blended onto the surface in integer arithmetic.
#include <algorithm>
#include <cwchar>

#include "core/gdi32/FontEngine.h"
#include "core/gdi32/TextLayout.h"

namespace platform::gdi {
namespace {

// (fg * a + bg * (255 - a)) / 255, rounded, per channel. Red and blue share one word in two 16-bit lanes
// (255 * 255 + 128 still fits a lane); (t + (t >> 8)) >> 8 with t = x + 128 is (x + 127) / 255 exactly for
// every x up to 255 * 255.
uint32_t Blend(uint32_t bg, uint32_t fg, uint32_t a) {
    constexpr uint32_t RedBlue = 0x00FF00FF;
    // With a = 128, a channel going from 0 to 255 sums to 32640 + 128 = 32768; the next steps give
    // (32768 + 128) >> 8 = 128. The top byte of both pixels is masked away, so the result keeps it
    // zero.
    const uint32_t rb = (fg & RedBlue) * a + (bg & RedBlue) * (255 - a) + 0x00800080;
    const uint32_t g = ((fg >> 8) & 0xFF) * a + ((bg >> 8) & 0xFF) * (255 - a) + 128;
    // The inner mask drops the low byte of the red lane, which the shift moves into the upper half
    // of the blue lane.
    return (((rb + ((rb >> 8) & RedBlue)) >> 8) & RedBlue) | (((g + (g >> 8)) >> 8) << 8);
}

// `clip` must already lie within the surface, because the writes below have no other bounds check.
void FillBox(Surface& s, const RECT& clip, int64_t left, int64_t top, int64_t right, int64_t bottom,
             uint32_t pixel) {
    left = std::max<int64_t>(left, clip.left);
    top = std::max<int64_t>(top, clip.top);
    right = std::min<int64_t>(right, clip.right);
    bottom = std::min<int64_t>(bottom, clip.bottom);
    if (left < right)
        MarkRows(s, top, bottom);
    for (int64_t y = top; y < bottom; ++y) {
        std::fill(s.pixels.begin() + y * s.width + left, s.pixels.begin() + y * s.width + right, pixel);
    }
}

void DrawGlyph(Surface& s, const RECT& clip, const GlyphImage& g, int64_t x, int64_t y, uint32_t pixel) {
    const int64_t left = std::max<int64_t>(x, clip.left), right = std::min<int64_t>(x + g.width, clip.right);
    const int64_t top = std::max<int64_t>(y, clip.top), bottom = std::min<int64_t>(y + g.rows, clip.bottom);
    // MarkRows ignores an empty row range but knows nothing of columns, so a glyph clipped away
    // sideways is filtered out here.
    if (left < right)
        MarkRows(s, top, bottom);
    for (const GlyphSpan& span : g.spans) {
        const int64_t row = y + span.row;
        const int64_t begin = std::max(x + span.begin, left), end = std::min(x + span.end, right);
        if (row < top || row >= bottom || begin >= end) {
            continue;
        }
        uint32_t* out = s.pixels.data() + row * s.width;
        if (span.opaque) {
            std::fill(out + begin, out + end, pixel);
            continue;
        }
        // Biased by x so that one surface column indexes both `out` and `cover`: with x = 10,
        // width 8 and span row 1, column 12 reads coverage[8 + 12 - 10], entry 10.
        const uint8_t* cover = g.coverage.data() + static_cast<ptrdiff_t>(span.row) * g.width - x;
        for (int64_t col = begin; col < end; ++col) {
            out[col] = Blend(out[col], pixel, cover[col]);
        }
    }
}

RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

}  // namespace

// The face is cached in the Font object, not in the DC, so later calls that reach the same Font
// skip the lookup.
FontFace& FaceOf(DeviceContext& dc) {
    Font& font = SelectedFont(dc);
    if (!font.face) {
        font.face = FaceFor(font.logfont);
    }
    return *font.face;
}

// Sums the same advances DrawRun uses when it is given none, so measured and drawn widths agree.
int RunWidth(FontFace& face, const std::wstring& text) {
    int width = 0;
    for (wchar_t c : text) {
        width += face.Glyph(static_cast<char32_t>(c)).advance;
    }
    return width;
}

void DrawRun(DeviceContext& dc, FontFace& face, const TextRun& run, int64_t x, int64_t y, const RECT& clip,
             const INT* advances) {
    // DeviceClip is cut to the surface, which makes `box` a valid bound for the unchecked pixel
    // writes in FillBox and DrawGlyph.
    const RECT box = Intersect(clip, DeviceClip(dc));
    if (box.left >= box.right || box.top >= box.bottom) {
        return;
    }
    Surface& s = *dc.surface;
    int64_t width = 0;
    // The whole run is measured first so that the background goes down before any glyph; filling
    // cell by cell would erase parts of a glyph that reach into the next cell. `advances` needs
    // one entry per character.
    for (size_t i = 0; i < run.text.size(); ++i) {
        width += advances ? advances[i] : face.Glyph(static_cast<char32_t>(run.text[i])).advance;
    }
    if (dc.bkMode == OPAQUE) {
        FillBox(s, box, x, y, x + width, y + face.CellHeight(), PixelOf(dc.bkColor));
    }
    const uint32_t pixel = PixelOf(dc.textColor);
    // With y = 20, an ascent of 12 and g.top = 9, the baseline is 32 and the glyph's first row is
    // 23; an underline would take row 33.
    const int64_t baseline = y + face.Ascent();
    int64_t pen = x;
    for (size_t i = 0; i < run.text.size(); ++i) {
        const GlyphImage& g = face.Glyph(static_cast<char32_t>(run.text[i]));
        DrawGlyph(s, box, g, pen + g.left, baseline - g.top, pixel);
        const int64_t advance = advances ? advances[i] : g.advance;
        // The size test lets an empty flag vector mean no underlines.
        if (i < run.underlined.size() && run.underlined[i]) {
            FillBox(s, box, pen, baseline + 1, pen + advance, baseline + 2, pixel);
        }
        pen += advance;
    }
}

}  // namespace platform::gdi

using namespace platform::gdi;

BOOL WINAPI ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* clip, LPCWSTR text, UINT count,
                        const INT* dx) {
    (void)options;
    (void)clip;  // the program passes neither options nor a clipping rectangle
    DeviceContext* dc = Find<DeviceContext>(handle);
    if (dc == nullptr || (text == nullptr && count > 0)) {
        return FALSE;
    }
    // An empty string succeeds without painting anything, even in OPAQUE mode.
    if (count == 0) {
        return TRUE;
    }
    const TextRun run{std::wstring(text, count), {}};
    // Leaves the DC's own clip as the only limit in DrawRun.
    const RECT all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    DrawRun(*dc, FaceOf(*dc), run, int64_t{x} + dc->origin.x, int64_t{y} + dc->origin.y, all, dx);
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC handle, LPCWSTR text, int count, SIZE* size) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    // A negative count must be refused before the cast to size_t below, which would turn it into a
    // huge length.
    if (dc == nullptr || size == nullptr || count < 0 || (text == nullptr && count > 0)) {
        return FALSE;
    }
    FontFace& face = FaceOf(*dc);
    size->cx = RunWidth(face, std::wstring(text ? text : L"", static_cast<size_t>(count)));
    size->cy = face.CellHeight();
    return TRUE;
}
