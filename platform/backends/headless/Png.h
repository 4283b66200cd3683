// PNG files of device screens: 0x00RRGGBB pixels, rows top to bottom, written as 8-bit RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::headless {

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// False (with `error` set) when the file cannot be written; what was at the path before stays as it
// was (signals/OutputFile), and a file this call made and could not finish is removed.
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels,
              std::string* error = nullptr);
// False (with `error` set) when the file is missing or not a PNG.
bool ReadPng(const std::string& path, PngImage& image, std::string* error = nullptr);

}  // namespace platform::headless
