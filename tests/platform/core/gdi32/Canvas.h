// A small memory DC with its own bitmap, and its pixels as text for readable pixel-by-pixel comparisons.
#pragma once

#include <string>

#include "core/gdi32/Surface.h"
#include "win32/windows.h"

namespace gdi_test {

class Canvas {
  public:
    Canvas(int width, int height) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, width, height);
        SelectObject(dc, bitmap);
        surface = platform::gdi::SurfaceOf(bitmap).get();
    }
    ~Canvas() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    uint32_t At(int x, int y) const { return surface->pixels[static_cast<size_t>(y) * surface->width + x]; }

    // One character a pixel: '.' black, 'W' white, 'R' red, 'G' green, 'B' blue, '?' anything else.
    std::string Picture() const {
        std::string out;
        for (int y = 0; y < surface->height; ++y) {
            for (int x = 0; x < surface->width; ++x) {
                switch (At(x, y)) {
                    case 0x000000:
                        out += '.';
                        break;
                    case 0xFFFFFF:
                        out += 'W';
                        break;
                    case 0xFF0000:
                        out += 'R';
                        break;
                    case 0x00FF00:
                        out += 'G';
                        break;
                    case 0x0000FF:
                        out += 'B';
                        break;
                    default:
                        out += '?';
                        break;
                }
            }
            out += '\n';
        }
        return out;
    }

    // The smallest rectangle holding every pixel that is not `background`; empty when there is none.
    RECT Bounds(uint32_t background = 0) const {
        RECT r{surface->width, surface->height, 0, 0};
        for (int y = 0; y < surface->height; ++y) {
            for (int x = 0; x < surface->width; ++x) {
                if (At(x, y) != background) {
                    r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y),
                             std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
                }
            }
        }
        return r.left < r.right ? r : RECT{0, 0, 0, 0};
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    platform::gdi::Surface* surface = nullptr;
};

// Rows of a picture joined with newlines, for literal expectations.
inline std::string Rows(std::initializer_list<const char*> rows) {
    std::string out;
    for (const char* r : rows) {
        out += r;
        out += '\n';
    }
    return out;
}

}  // namespace gdi_test
