// Exact comparison of whole frames with PNG goldens under tests/golden/.
//
// On a mismatch the actual frame and a diff image (differing pixels red, equal ones dimmed) are written
// to <build>/golden-out/<name>.actual.png and <name>.diff.png, and the assertion names them. With the
// environment variable VELLORA_REBASELINE=1 the frame is written as the new golden instead and the
// assertion passes; scripts/rebaseline-goldens runs the golden tests that way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
};

// `name` is a path below tests/golden without the extension, e.g. "display/waiting".
testing::AssertionResult MatchesGolden(const std::string& name, const Image& actual);

}  // namespace golden
