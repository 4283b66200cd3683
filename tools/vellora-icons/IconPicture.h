// Turns a 16-colour icon picture into the RGBA pictures of other sizes that desktops look for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace vellora::icons {

// Non-premultiplied RGBA, 4 bytes a pixel, rows top to bottom.
struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The picture of `group` to draw a `size`-pixel icon from: the smallest one at least that large, or the
// largest one when none is. Null for an empty group.
const ICONIMAGEW* PickImage(const ICONGROUPW& group, int size);

// `image` scaled to size x size by nearest neighbour; see-through pixels get alpha 0.
RgbaPicture ScaleNearest(const ICONIMAGEW& image, int size);

// Writes `picture` as an 8-bit RGBA PNG; false with `error` set when the file cannot be written.
bool WritePng(const RgbaPicture& picture, const std::string& path, std::string& error);

}  // namespace vellora::icons
