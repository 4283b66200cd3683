/*
 * Compares a rendered frame with its stored PNG pixel for pixel, or stores the frame as the new
 * PNG when rebaselining is switched on. The rebaseline check comes before any reading, so a golden
 * that does not exist yet can be created. Otherwise the golden is read, then its size compared,
 * then its pixels, because the pixel loops index both pictures alike. Any mismatch writes the
 * frame and a diff picture to the build folder before the failure text is put together.
 */
#include "GoldenImage.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "backends/headless/Png.h"

namespace golden {

namespace {

namespace fs = std::filesystem;

// Only the exact value "1" counts. The null test has to come first, as a string_view must not be
// built from a null pointer.
bool Rebaselining() {
    const char* flag = std::getenv("VELLORA_REBASELINE");
    return flag != nullptr && std::string_view(flag) == "1";
}

fs::path GoldenPath(const std::string& name) {
    return fs::path(VELLORA_SOURCE_DIR) / "tests" / "golden" / (name + ".png");
}

fs::path OutputPath(const std::string& name, const char* suffix) {
    return fs::path(VELLORA_BINARY_DIR) / "golden-out" / (name + suffix);
}

bool Write(const fs::path& path, const Image& image, std::string* error) {
    // Names may contain folders, so the parents are created first; this overload throws if that
    // fails instead of filling `error`.
    fs::create_directories(path.parent_path());
    return platform::headless::WritePng(path.string(), image.width, image.height, image.pixels.data(), error);
}

// Differing pixels red; equal ones at a quarter of their brightness, so the picture stays recognisable.
Image DiffOf(const Image& actual, const platform::headless::PngImage& expected) {
    Image diff{actual.width, actual.height, std::vector<uint32_t>(actual.pixels.size())};
    // Guards the indexing below: with different dimensions the golden's pixels are not touched and
    // the whole diff turns red.
    const bool sameSize = expected.width == actual.width && expected.height == actual.height;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        const uint32_t a = actual.pixels[i];
        // Shifting the whole word pushes low bits of one channel into the next, and the mask
        // removes them: 0xFF8040 becomes 0x3FE010, then 0x3F2010.
        diff.pixels[i] = (sameSize && expected.pixels[i] == a) ? (a >> 2) & 0x3F3F3F : 0xFF0000;
    }
    return diff;
}

// Both pictures must have the same dimensions, which the caller checks first. Whole 32-bit values
// are compared, so the unused top byte has to match too.
size_t CountDifferences(const Image& actual, const platform::headless::PngImage& expected) {
    size_t count = 0;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        count += expected.pixels[i] != actual.pixels[i];
    }
    return count;
}

}  // namespace

testing::AssertionResult MatchesGolden(const std::string& name, const Image& actual) {
    const fs::path goldenPath = GoldenPath(name);
    std::string error;
    if (Rebaselining()) {
        if (!Write(goldenPath, actual, &error)) {
            return testing::AssertionFailure() << "cannot write golden " << goldenPath << ": " << error;
        }
        return testing::AssertionSuccess() << "rebaselined " << goldenPath;
    }

    platform::headless::PngImage expected;
    const bool found = platform::headless::ReadPng(goldenPath.string(), expected, &error);
    const bool sameSize = found && expected.width == actual.width && expected.height == actual.height;
    // Without a golden of equal size this count is only a filler that the failure text does not
    // use. The test below therefore asks for sameSize as well: an empty frame would otherwise
    // count 0 differences and pass.
    const size_t differences = sameSize ? CountDifferences(actual, expected) : actual.pixels.size();
    if (sameSize && differences == 0) {
        return testing::AssertionSuccess();
    }

    const fs::path actualPath = OutputPath(name, ".actual.png");
    const fs::path diffPath = OutputPath(name, ".diff.png");
    Write(actualPath, actual, nullptr);
    Write(diffPath, DiffOf(actual, expected), nullptr);
    auto failure = testing::AssertionFailure();
    // A golden that could not be read also leaves sameSize false, so this case has to be told
    // apart before the size message.
    if (!found) {
        failure << "golden " << goldenPath << " unreadable (" << error << ")";
    } else if (!sameSize) {
        failure << "golden " << goldenPath << " is " << expected.width << "x" << expected.height
                << ", frame is " << actual.width << "x" << actual.height;
    } else {
        failure << differences << " pixels differ from " << goldenPath;
    }
    return failure << "; actual " << actualPath << ", diff " << diffPath
                   << " (VELLORA_REBASELINE=1 or scripts/rebaseline-goldens to accept)";
}

}  // namespace golden
