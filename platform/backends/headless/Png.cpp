/*
 * Converts screen pixels to and from PNG with libpng's simplified API, going through a packed
 * three-byte RGB buffer both ways. Writing goes to the stream of a signals::OutputFile, and an
 * empty reason text at the end is what counts as success. Reading fills the caller's image only
 * after the decode has succeeded. Both report failure by returning false and, when the caller
 * passed one, filling an error string.
 */
#include "backends/headless/Png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "signals/OutputFile.h"

namespace platform::headless {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr)
        *error = text;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels, std::string* error) {
    signals::OutputFile file;
    std::string reason;
    if (!file.Open(path, reason)) {
        SetError(error, "cannot create " + path + ": " + reason);
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        // The casts keep the low byte, so 0x00123456 becomes 0x12, 0x34, 0x56 and the top byte is
        // lost.
        rgb[i * 3 + 0] = static_cast<png_byte>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<png_byte>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<png_byte>(pixels[i]);
    }
    // Cleared first, so that a nonzero value after a failed write is from this write; with errno
    // still 0 the text comes from libpng.
    errno = 0;
    if (png_image_write_to_stdio(&image, file.Stream(), 0, rgb.data(), 0, nullptr) == 0) {
        reason = errno != 0 ? std::strerror(errno) : image.message;
    } else {
        file.Finish(reason);
    }
    // A failed picture leaves what was there before: the file this run made goes, an older one stays.
    if (!reason.empty()) {
        SetError(error, "cannot write " + path + ": " + reason);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, PngImage& out, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        SetError(error, "cannot read " + path + ": " + image.message);
        return false;
    }
    // Set between the two read calls: PNG_IMAGE_SIZE depends on it, and libpng converts grey or
    // palette files to it.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        SetError(error, "cannot decode " + path + ": " + image.message);
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(rgb.size() / 3);
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        out.pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    }
    return true;
}

}  // namespace platform::headless
