// Rectangles, lines, pixels and block copies. Every operation clips first, then runs a tight loop.
#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/gdi32/GdiObjects.h"
#include "cpu/CpuFeatures.h"

using namespace platform::gdi;

namespace {

__extension__ typedef __int128 Wide;

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return r;
}

bool IsEmpty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// Logical (DC) coordinates to surface coordinates, saturating instead of overflowing.
LONG Shift(LONG value, LONG by) {
    const int64_t v = int64_t{value} + by;
    return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

#if defined(__x86_64__)
// Eight pixels a store, about twice as fast as the row copies below. Chosen at run time.
__attribute__((target("avx2"))) void FillRowsAvx2(uint32_t* first, size_t stride, size_t width, size_t rows,
                                                  uint32_t pixel) {
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(pixel));
    for (size_t y = 0; y < rows; ++y) {
        uint32_t* row = first + y * stride;
        size_t x = 0;
        for (; x + 8 <= width; x += 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), eight);
        }
        for (; x < width; ++x) {
            row[x] = pixel;
        }
    }
}
#endif

// Elsewhere the first row is filled pixel by pixel and the others are copies of it: libc's memcpy is
// vectorised at every optimisation level, a plain store loop is not.
void FillSurface(Surface& surface, const RECT& r, uint32_t pixel) {
    const size_t width = static_cast<size_t>(r.right - r.left);
    const size_t rows = static_cast<size_t>(r.bottom - r.top);
    uint32_t* first = surface.pixels.data() + static_cast<size_t>(r.top) * surface.width + r.left;
    MarkRows(surface, r.top, r.bottom);
#if defined(__x86_64__)
    if (cpu::HasAvx2()) {
        FillRowsAvx2(first, static_cast<size_t>(surface.width), width, rows, pixel);
        return;
    }
#endif
    std::fill_n(first, width, pixel);
    for (size_t y = 1; y < rows; ++y) {
        std::memcpy(first + y * surface.width, first, width * sizeof(uint32_t));
    }
}

// Quotient and remainder of a non-negative numerator; 64-bit division whenever the numerator fits.
struct Division {
    int64_t quotient, remainder;
};
Division Divide(Wide numerator, int64_t denominator) {
    if (numerator <= INT64_MAX) {
        const auto n = static_cast<int64_t>(numerator);
        return {n / denominator, n % denominator};
    }
    return {static_cast<int64_t>(numerator / denominator), static_cast<int64_t>(numerator % denominator)};
}

int64_t Narrow(Wide value) {
    return static_cast<int64_t>(std::clamp<Wide>(value, INT64_MIN, INT64_MAX));
}

// Narrows the step range [first, last] to the steps whose minor offset lies in [lo, hi]. The offset of step
// i is floor((2 i A + S) / 2S) with A = |minor| <= S = steps: it starts at 0, never decreases and ends at
// most at A, so a clip holding [0, A] costs no division.
void ClipMinor(int64_t absMinor, int64_t steps, int64_t lo, int64_t hi, int64_t& first, int64_t& last) {
    if (lo <= 0 && hi >= absMinor) {
        return;
    }
    if (hi < 0 || lo > absMinor) {
        last = first - 1;
        return;
    }
    const int64_t twoA = 2 * absMinor;  // > 0 here: A == 0 lies in one of the cases above
    if (lo > 0) {                       // offset(i) >= lo  <=>  i >= ceil((2 S lo - S) / 2A)
        const Wide n = Wide{2} * steps * lo - steps;
        first = std::max(first, Narrow((n + twoA - 1) / twoA));
    }
    if (hi < absMinor) {  // offset(i) <= hi  <=>  2 i A < 2 S hi + S  <=>  i <= (2 S hi + S - 1) / 2A
        last = std::min(last, Narrow((Wide{2} * steps * hi + steps - 1) / twoA));
    }
}

// The pixels of a clipped line from index `at`: each step moves along the major axis, and along the minor
// axis too whenever the remainder reaches the denominator. For lines close to the diagonal.
void StepPixels(uint32_t* pixels, ptrdiff_t at, ptrdiff_t majorStride, ptrdiff_t minorStride, int64_t count,
                int64_t remainder, int64_t increment, int64_t denominator, uint32_t pixel) {
    for (; count > 0; --count) {
        pixels[at] = pixel;
        at += majorStride;
        remainder += increment;
        if (remainder >= denominator) {
            remainder -= denominator;
            at += minorStride;
        }
    }
}

// The same pixels as StepPixels, drawn as runs along the major axis between two minor steps: for steep and
// shallow lines, whose runs are long. A run from remainder r has ceil((D - r) / I) pixels; after the first
// run r < I, and the length is D / I or one more.
void StepRuns(uint32_t* pixels, ptrdiff_t at, ptrdiff_t majorStride, ptrdiff_t minorStride, int64_t count,
              int64_t remainder, int64_t increment, int64_t denominator, uint32_t pixel) {
    const int64_t shortRun = increment == 0 ? count : denominator / increment;
    int64_t run = increment == 0 ? count : (denominator - remainder + increment - 1) / increment;
    while (count > 0) {
        const int64_t drawn = std::min(run, count);
        for (int64_t k = 0; k < drawn; ++k) {
            pixels[at] = pixel;
            at += majorStride;
        }
        count -= drawn;
        remainder += drawn * increment - denominator;
        at += minorStride;
        run = remainder + shortRun * increment >= denominator ? shortRun : shortRun + 1;
    }
}

// One line from (x0, y0) towards (x1, y1) in surface coordinates; the end point is not drawn. The minor
// coordinate of step i is i * minor / major rounded to nearest, halves away from the start. The line is
// clipped once to the steps whose pixels lie inside the clip on both axes; the loop then steps an index.
void DrawLine(Surface& surface, const RECT& clip, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
              uint32_t pixel) {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const int64_t steps = major < 0 ? -major : major;
    if (steps == 0) {
        return;
    }
    const int64_t majorStart = xMajor ? x0 : y0, minorStart = xMajor ? y0 : x0;
    const int64_t majorStep = major < 0 ? -1 : 1, minorStep = minor < 0 ? -1 : 1;
    const int64_t lo = xMajor ? clip.left : clip.top, hi = xMajor ? clip.right : clip.bottom;
    const int64_t minorLo = xMajor ? clip.top : clip.left, minorHi = xMajor ? clip.bottom : clip.right;
    // Step range whose major coordinate lies in [lo, hi).
    int64_t first, last;  // inclusive
    if (majorStep > 0) {
        first = std::max<int64_t>(0, lo - majorStart);
        last = std::min<int64_t>(steps - 1, hi - 1 - majorStart);
    } else {
        first = std::max<int64_t>(0, majorStart - (hi - 1));
        last = std::min<int64_t>(steps - 1, majorStart - lo);
    }
    const int64_t absMinor = minor < 0 ? -minor : minor;
    // ... and whose minor coordinate lies in [minorLo, minorHi).
    if (minorStep > 0) {
        ClipMinor(absMinor, steps, minorLo - minorStart, minorHi - 1 - minorStart, first, last);
    } else {
        ClipMinor(absMinor, steps, minorStart - (minorHi - 1), minorStart - minorLo, first, last);
    }
    if (first > last) {
        return;
    }
    MarkRows(surface, std::max<int64_t>(std::min(y0, y1), clip.top),
             std::min<int64_t>(std::max(y0, y1) + 1, clip.bottom));
    const int64_t denominator = 2 * steps;
    // numerator(i) = 2 * i * |minor| + steps; offset = numerator / denominator.
    const Division start =
        first == 0 ? Division{0, steps} : Divide(Wide{2} * first * absMinor + steps, denominator);
    const int64_t m = majorStart + majorStep * first, n = minorStart + minorStep * start.quotient;
    const int64_t width = surface.width;
    uint32_t* const pixels = surface.pixels.data();
    ptrdiff_t at = xMajor ? n * width + m : m * width + n;
    const ptrdiff_t majorStride = xMajor ? majorStep : majorStep * width;
    const ptrdiff_t minorStride = xMajor ? minorStep * width : minorStep;
    const int64_t increment = 2 * absMinor;
    if (4 * increment > denominator) {
        StepPixels(pixels, at, majorStride, minorStride, last - first + 1, start.remainder, increment,
                   denominator, pixel);
    } else {
        StepRuns(pixels, at, majorStride, minorStride, last - first + 1, start.remainder, increment,
                 denominator, pixel);
    }
}

bool ValidRop(DWORD rop) {
    return rop == SRCCOPY;
}

}  // namespace

int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    Brush* brush = Find<Brush>(brushHandle);
    if (dc == nullptr || rect == nullptr || brush == nullptr) {
        return 0;
    }
    if (brush->null) {
        return 1;
    }
    const RECT target{Shift(rect->left, dc->origin.x), Shift(rect->top, dc->origin.y),
                      Shift(rect->right, dc->origin.x), Shift(rect->bottom, dc->origin.y)};
    const RECT r = Intersect(target, DeviceClip(*dc));
    if (!IsEmpty(r)) {
        FillSurface(*dc->surface, r, PixelOf(brush->color));
    }
    return 1;
}

int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (rect == nullptr) {
        return 0;
    }
    const RECT& r = *rect;
    const RECT edges[4] = {{r.left, r.top, r.right, r.top + 1},
                           {r.left, r.bottom - 1, r.right, r.bottom},
                           {r.left, r.top, r.left + 1, r.bottom},
                           {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& edge : edges) {
        if (FillRect(dc, &edge, brush) == 0) {
            return 0;
        }
    }
    return 1;
}

BOOL WINAPI Polyline(HDC handle, const POINT* points, int count) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    if (dc == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    const Pen* pen = Find<Pen>(dc->pen);
    if (pen == nullptr || pen->style == PS_NULL) {
        return TRUE;
    }
    const RECT clip = DeviceClip(*dc);
    if (IsEmpty(clip)) {
        return TRUE;
    }
    const uint32_t pixel = PixelOf(pen->color);
    const int64_t ox = dc->origin.x, oy = dc->origin.y;
    for (int i = 0; i + 1 < count; ++i) {
        DrawLine(*dc->surface, clip, points[i].x + ox, points[i].y + oy, points[i + 1].x + ox,
                 points[i + 1].y + oy, pixel);
    }
    return TRUE;
}

namespace {

// The pixel of a device context at (x, y), or null for a bad handle or a point outside its clip.
uint32_t* PixelAt(HDC handle, int x, int y) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    if (dc == nullptr) {
        return nullptr;
    }
    const int64_t sx = int64_t{x} + dc->origin.x, sy = int64_t{y} + dc->origin.y;
    const RECT clip = DeviceClip(*dc);
    if (sx < clip.left || sx >= clip.right || sy < clip.top || sy >= clip.bottom) {
        return nullptr;
    }
    return &dc->surface->pixels[static_cast<size_t>(sy) * dc->surface->width + static_cast<size_t>(sx)];
}

}  // namespace

COLORREF WINAPI GetPixel(HDC handle, int x, int y) {
    const uint32_t* pixel = PixelAt(handle, x, y);
    return pixel == nullptr ? CLR_INVALID : ColorOf(*pixel);
}

COLORREF WINAPI SetPixel(HDC handle, int x, int y, COLORREF color) {
    uint32_t* pixel = PixelAt(handle, x, y);
    if (pixel == nullptr) {
        return CLR_INVALID;
    }
    *pixel = PixelOf(color);
    DeviceContext& dc = *Find<DeviceContext>(handle);
    const int64_t row = int64_t{y} + dc.origin.y;
    MarkRows(*dc.surface, row, row + 1);
    return color & 0xFFFFFF;
}

BOOL WINAPI BitBlt(HDC destHandle, int x, int y, int width, int height, HDC srcHandle, int srcX, int srcY,
                   DWORD rop) {
    DeviceContext* dest = Find<DeviceContext>(destHandle);
    DeviceContext* src = Find<DeviceContext>(srcHandle);
    if (dest == nullptr || src == nullptr || !ValidRop(rop) || width < 0 || height < 0) {
        return FALSE;
    }
    // The destination rectangle in destination-surface coordinates, and the offset to the source.
    const int64_t dx = int64_t{x} + dest->origin.x, dy = int64_t{y} + dest->origin.y;
    const int64_t sx = int64_t{srcX} + src->origin.x, sy = int64_t{srcY} + src->origin.y;
    const int64_t shiftX = sx - dx, shiftY = sy - dy;
    const RECT dclip = DeviceClip(*dest), sclip = DeviceClip(*src);
    // Pixels come only from inside the source; the rest of the destination stays as it was.
    const int64_t left = std::max({dx, int64_t{dclip.left}, sclip.left - shiftX});
    const int64_t top = std::max({dy, int64_t{dclip.top}, sclip.top - shiftY});
    const int64_t right = std::min({dx + width, int64_t{dclip.right}, sclip.right - shiftX});
    const int64_t bottom = std::min({dy + height, int64_t{dclip.bottom}, sclip.bottom - shiftY});
    if (left >= right || top >= bottom) {
        return TRUE;
    }
    Surface& d = *dest->surface;
    const Surface& s = *src->surface;
    const size_t count = static_cast<size_t>(right - left);
    // Rows are copied in an order that stays correct when source and destination overlap.
    const bool upwards = &d == &s && shiftY < 0;
    for (int64_t i = 0; i < bottom - top; ++i) {
        const int64_t row = upwards ? bottom - 1 - i : top + i;
        uint32_t* to = d.pixels.data() + static_cast<size_t>(row) * d.width + static_cast<size_t>(left);
        const uint32_t* from = s.pixels.data() + static_cast<size_t>(row + shiftY) * s.width +
                               static_cast<size_t>(left + shiftX);
        if (std::memcmp(to, from, count * sizeof(uint32_t)) == 0) {
            continue;  // the row is already there: it is no news to the compositor either
        }
        std::memmove(to, from, count * sizeof(uint32_t));
        MarkRows(d, row, row + 1);
    }
    return TRUE;
}
