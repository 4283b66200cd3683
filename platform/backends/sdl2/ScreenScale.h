// Enlarging the device screen into the window's pixels: pure pixel work, no SDL, so it is tested without a
// display. A present only touches the window area whose device pixels changed.
#pragma once

#include <cstdint>
#include <optional>

#include "backends/sdl2/Sdl2Input.h"

namespace platform::sdl2 {

// A rectangle of pixels, right and bottom exclusive.
struct PixelArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Writes the window pixels inside `area` (clipped to the window): the device screen `frame`
// (v.width x v.height pixels, or null for none yet) enlarged by nearest neighbour, the letterbox black.
void ScaleScreen(const uint32_t* frame, const Viewport& v, uint32_t* out, int outWidth, int outHeight,
                 int pitchPixels, PixelArea area);

// The smallest rectangle of device pixels where `before` and `after` (both width x height) differ;
// nothing when they are equal.
std::optional<PixelArea> ChangedArea(const uint32_t* before, const uint32_t* after, int width, int height);

// The window pixels that show the device pixels of `screenArea`, clipped to the window.
PixelArea WindowAreaOf(const Viewport& v, PixelArea screenArea, int outWidth, int outHeight);

}  // namespace platform::sdl2
