// The desktop icon's pictures: the right source image per size, nearest-neighbour blocks, the palette's
// colour order and the see-through mask.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "tools/vellora-icons/IconPicture.h"

using vellora::icons::PickImage;
using vellora::icons::ScaleNearest;

namespace {

// A 2 x 2 picture: red, green / blue, see-through white.
const std::array<COLORREF, 16> kPalette{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
// Palette indices row by row from the top: red, green, then blue, white.
const std::array<BYTE, 4> kPixels{0, 1, 2, 3};
// One marks a see-through pixel, which comes out with alpha 0; zero gives alpha 255.
const std::array<BYTE, 4> kMask{0, 0, 0, 1};
const ICONIMAGEW kTiny{2, 2, kPalette.data(), kPixels.data(), kMask.data()};

std::array<uint8_t, 4> PixelAt(const vellora::icons::RgbaPicture& p, int x, int y) {
    // Four bytes a pixel, row after row: in a picture 6 wide, x 3 and y 0 start at byte 12.
    const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    return {px[0], px[1], px[2], px[3]};
}

}  // namespace

TEST(IconPicture, PicksTheSmallPictureOnlyForTheSmallSizes) {
    // The large image comes first, so taking the first in the group would fail for size 8. The
    // null pointers are enough because only the dimensions matter to the choice.
    const std::array<ICONIMAGEW, 2> images{ICONIMAGEW{32, 32, nullptr, nullptr, nullptr},
                                           ICONIMAGEW{16, 16, nullptr, nullptr, nullptr}};
    const ICONGROUPW group{2, images.data()};
    struct Case {
        int size, width;
    };
    // The border lies between 16 and 17: a larger size takes the 32 image, even at 256, where it
    // has to be enlarged.
    for (Case c : {Case{8, 16}, Case{16, 16}, Case{17, 32}, Case{32, 32}, Case{48, 32}, Case{256, 32}}) {
        ASSERT_NE(PickImage(group, c.size), nullptr);
        EXPECT_EQ(PickImage(group, c.size)->width, c.width) << "size " << c.size;
    }
    EXPECT_EQ(PickImage(ICONGROUPW{0, nullptr}, 16), nullptr);
}

TEST(IconPicture, ScalesByWholeBlocksWithColoursAndMask) {
    // Two pixels scaled to 6 make blocks of 3, so x 0 to 2 shows the left column and 3 to 5 the
    // right. The points below lie at the blocks' edges.
    auto big = ScaleNearest(kTiny, 6);
    ASSERT_EQ(big.width, 6);
    ASSERT_EQ(big.rgba.size(), 6u * 6u * 4u);
    struct Case {
        int x, y;
        std::array<uint8_t, 4> rgba;
    };
    for (Case c : {Case{0, 0, {255, 0, 0, 255}}, Case{2, 2, {255, 0, 0, 255}}, Case{3, 0, {0, 255, 0, 255}},
                   Case{5, 2, {0, 255, 0, 255}}, Case{0, 3, {0, 0, 255, 255}}, Case{2, 5, {0, 0, 255, 255}},
                   Case{3, 3, {255, 255, 255, 0}}, Case{5, 5, {255, 255, 255, 0}}}) {
        EXPECT_EQ(PixelAt(big, c.x, c.y), c.rgba) << "at " << c.x << "," << c.y;
    }
}

TEST(IconPicture, WritesAPngAndReportsAnUnwritablePath) {
    // The process number keeps test runs at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("icon-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    auto path = (dir / "icon.png").string();
    ASSERT_TRUE(vellora::icons::WritePng(ScaleNearest(kTiny, 4), path, error)) << error;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[8] = {};
    EXPECT_EQ(std::fread(head, 1, 8, f), 8u);
    std::fclose(f);
    // A PNG begins with the byte 0x89 followed by the letters PNG.
    EXPECT_EQ(head[1], 'P');
    // The folder no/such was not created, so writing must fail and the error must name the path.
    EXPECT_FALSE(vellora::icons::WritePng(ScaleNearest(kTiny, 4), (dir / "no/such/dir.png").string(), error));
    EXPECT_NE(error.find("no/such/dir.png"), std::string::npos);
    std::filesystem::remove_all(dir);
}
