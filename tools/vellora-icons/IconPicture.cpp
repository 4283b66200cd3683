/*
 * Picks the source image best suited to a wanted icon size, resamples it to RGBA and saves it as a
 * PNG. PickImage returns a pointer into the group it was given, and ScaleNearest copies the
 * colours into a picture of its own, so the group is no longer needed once the scaling is done.
 */
#include "IconPicture.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace vellora::icons {

namespace {

// The smallest image at least `size` wide is best; without one, the largest.
bool Better(const ICONIMAGEW& image, const ICONIMAGEW& best, int size) {
    // For size 32 and widths 16, 48 and 64, 48 beats 16 by being big enough and 64 loses to 48 by
    // being larger than needed. Equal widths keep the earlier image.
    const bool bigEnough = image.width >= size;
    if (bigEnough != (best.width >= size)) {
        return bigEnough;
    }
    return bigEnough ? image.width < best.width : image.width > best.width;
}

}  // namespace

const ICONIMAGEW* PickImage(const ICONGROUPW& group, int size) {
    const ICONIMAGEW* best = nullptr;
    for (WORD i = 0; i < group.imageCount; ++i) {
        const ICONIMAGEW* image = &group.images[i];
        if (best == nullptr || Better(*image, *best, size)) {
            best = image;
        }
    }
    return best;
}

RgbaPicture ScaleNearest(const ICONIMAGEW& image, int size) {
    RgbaPicture out{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
    for (int y = 0; y < size; ++y) {
        // The division rounds down, so the source row stays below the image height: from 16 rows
        // to 48, y = 47 gives 752 / 48 = 15.
        int sy = y * image.height / size;
        for (int x = 0; x < size; ++x) {
            int sx = x * image.width / size;
            size_t from = static_cast<size_t>(sy) * image.width + sx;
            // The mask keeps the index within sixteen palette entries.
            COLORREF colour = image.palette[image.pixels[from] & 0x0F];
            uint8_t* px = &out.rgba[(static_cast<size_t>(y) * size + x) * 4];
            px[0] = GetRValue(colour);
            px[1] = GetGValue(colour);
            px[2] = GetBValue(colour);
            px[3] = (image.transparent != nullptr && image.transparent[from] != 0) ? 0 : 255;
        }
    }
    return out;
}

bool WritePng(const RgbaPicture& picture, const std::string& path, std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(picture.width);
    png.height = static_cast<png_uint_32>(picture.height);
    png.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_stdio(&png, file.get(), 0, picture.rgba.data(), 0, nullptr) == 0) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    // Closed by hand because fclose writes out what is still buffered, and a full disk may show
    // only here; release keeps the pointer from closing the file twice.
    if (std::fclose(file.release()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace vellora::icons
