/*
 * Turns a packed device frame into window pixels by whole-number enlargement, one window row at a
 * time, and works out how little has to be redrawn. The difference of two frames gives a rectangle
 * in device pixels, the viewport maps it to window pixels, and the scaler then writes only that
 * area. Nothing is kept between calls, so the caller owns both frames and the output.
 */
#include "backends/sdl2/ScreenScale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform::sdl2 {
namespace {

// One window row [x0, x1) from one device row: each device pixel `scale` times, black outside the image.
void ScaleRow(const uint32_t* src, const Viewport& v, uint32_t* row, int x0, int x1) {
    const int imageLeft = v.left, imageRight = v.left + v.width * v.scale;
    // Clamping both image edges into [x0, x1) lets the two fills cover the whole span when the
    // image lies outside it, as a then equals b.
    const int a = std::clamp(imageLeft, x0, x1), b = std::clamp(imageRight, x0, x1);
    std::fill(row + x0, row + a, 0u);
    std::fill(row + b, row + x1, 0u);
    if (a >= b)
        return;
    if (v.scale == 1) {
        std::memcpy(row + a, src + (a - imageLeft), static_cast<size_t>(b - a) * sizeof(uint32_t));
        return;
    }
    int sx = (a - imageLeft) / v.scale;
    // With scale 3, imageLeft 10 and a = 14, the offset is 4: sx is 1 and run is 2, so pixels 14
    // and 15 finish device pixel 1.
    int run = v.scale - (a - imageLeft) % v.scale;  // the first device pixel may be cut by the window edge
    for (int x = a; x < b; ++sx, run = v.scale) {
        const int n = std::min(run, b - x);
        std::fill_n(row + x, n, src[sx]);
        x += n;
    }
}

}  // namespace

void ScaleScreen(const uint32_t* frame, const Viewport& v, uint32_t* out, int outWidth, int outHeight,
                 int pitchPixels, PixelArea area) {
    const int x0 = std::max(area.left, 0), x1 = std::min(area.right, outWidth);
    const int y0 = std::max(area.top, 0), y1 = std::min(area.bottom, outHeight);
    // Also keeps x0 below x1, which the byte count and the clamps in ScaleRow rely on.
    if (x0 >= x1 || y0 >= y1)
        return;
    const int imageTop = v.top, imageBottom = v.top + v.height * v.scale;
    const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(uint32_t);
    const uint32_t* previous = nullptr;  // the window row built from the same device row, if any
    int previousSource = -1;
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = out + static_cast<ptrdiff_t>(y) * pitchPixels;
        if (frame == nullptr || y < imageTop || y >= imageBottom) {
            std::fill(row + x0, row + x1, 0u);
            // No source row is negative, so -1 forces the next image row to be scaled afresh.
            previousSource = -1;
            continue;
        }
        const int source = (y - imageTop) / v.scale;
        if (source == previousSource) {
            std::memcpy(row + x0, previous + x0, bytes);  // the same device row again: one copy
            continue;
        }
        ScaleRow(frame + static_cast<ptrdiff_t>(source) * v.width, v, row, x0, x1);
        previous = row;
        previousSource = source;
    }
}

std::optional<PixelArea> ChangedArea(const uint32_t* before, const uint32_t* after, int width, int height) {
    std::optional<PixelArea> changed;
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    for (int y = 0; y < height; ++y) {
        const uint32_t* a = before + static_cast<ptrdiff_t>(y) * width;
        const uint32_t* b = after + static_cast<ptrdiff_t>(y) * width;
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        // The rows are known to differ, so both scans stop inside the row without a bounds check.
        int first = 0, last = width;
        while (a[first] == b[first]) ++first;
        while (a[last - 1] == b[last - 1]) --last;
        if (!changed) {
            changed = PixelArea{first, y, last, y + 1};
        } else {
            changed->left = std::min(changed->left, first);
            changed->right = std::max(changed->right, last);
            // Rows come in ascending order, so top stays at the first differing row and bottom
            // simply follows the latest.
            changed->bottom = y + 1;
        }
    }
    return changed;
}

PixelArea WindowAreaOf(const Viewport& v, PixelArea screenArea, int outWidth, int outHeight) {
    // Exclusive edges scale like inclusive ones: with left 10 and scale 3, device columns 2 to 5
    // become window columns 16 to 25.
    return PixelArea{std::clamp(v.left + screenArea.left * v.scale, 0, outWidth),
                     std::clamp(v.top + screenArea.top * v.scale, 0, outHeight),
                     std::clamp(v.left + screenArea.right * v.scale, 0, outWidth),
                     std::clamp(v.top + screenArea.bottom * v.scale, 0, outHeight)};
}

}  // namespace platform::sdl2
