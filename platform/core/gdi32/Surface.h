// Pixel surfaces and the device contexts that draw on them. user32 makes window DCs on a window's backing
// store with CreateSurfaceDC; the shell and the tests read pixels back through SurfaceOf / SurfaceOfDC.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "win32/windows.h"

namespace platform::gdi {

struct Surface {  // 32-bit pixels 0x00RRGGBB, rows top to bottom
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // width * height
    // Rows [dirtyTop, dirtyBottom) may have changed since the compositor last took them (TakeDirtyRows), so
    // it compares only those. A new surface counts as changed everywhere; code that writes `pixels` outside
    // gdi32 marks what it wrote.
    int dirtyTop = 0, dirtyBottom = INT_MAX;
};

// Rows [top, bottom) of `surface` were written.
inline void MarkRows(Surface& surface, int64_t top, int64_t bottom) {
    if (top >= bottom)
        return;
    surface.dirtyTop =
        static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(surface.dirtyTop, top), 0, INT_MAX));
    surface.dirtyBottom =
        static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(surface.dirtyBottom, bottom), 0, INT_MAX));
}

// The rows written since the last take (empty: top >= bottom), and none from now on.
inline std::pair<int, int> TakeDirtyRows(Surface& surface) {
    const std::pair<int, int> rows{surface.dirtyTop, surface.dirtyBottom};
    surface.dirtyTop = INT_MAX;
    surface.dirtyBottom = 0;
    return rows;
}

// A device context that draws on `surface` with its origin at `origin` (surface coordinates) and every
// operation clipped to `clip` (surface coordinates) and to the surface. Used for window DCs.
// Returns null for a null surface.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip);
// Ends a DC made by CreateSurfaceDC; any other handle is left alone.
void DestroySurfaceDC(HDC dc);
// A bitmap's pixels (for tests and composition); null for anything that is not a bitmap.
std::shared_ptr<Surface> SurfaceOf(HBITMAP bitmap);
// The surface a DC draws on (a memory DC's selected bitmap); null for a bad handle.
std::shared_ptr<Surface> SurfaceOfDC(HDC dc);

// Surface pixels and COLORREF values hold their channels in opposite orders.
constexpr uint32_t PixelOf(COLORREF color) {
    return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}
constexpr COLORREF ColorOf(uint32_t pixel) {
    return ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

}  // namespace platform::gdi
