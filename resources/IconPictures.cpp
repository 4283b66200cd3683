// Icon 101: a tuning fork sending out sound waves, on a dark blue disc. One character per pixel:
// '.' see-through, N navy, S silver, W white, G grey, Y yellow.
#include <array>
#include <cstddef>

#include "resources/ResourceTables.h"

namespace {

// The 16 colours of the handheld's standard palette.
constexpr COLORREF Palette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// Turns a picture letter into its position in Palette, so the two must change together: 'S' gives
// 7, which is RGB(192, 192, 192), and 'Y' gives 11, which is RGB(255, 255, 0).
constexpr BYTE IndexOf(char c) {
    switch (c) {
        case 'N':
            return 4;
        case 'S':
            return 7;
        case 'G':
            return 8;
        case 'Y':
            return 11;
        case 'W':
            return 15;
        default:
            return 0;  // see-through pixels keep black underneath the mask
    }
}

// One picture of N by N pixels, stored row by row from the top: a palette index and a see-through
// flag for each pixel.
template <size_t N>
struct Picture {
    std::array<BYTE, N * N> pixels{};
    std::array<BYTE, N * N> transparent{};
};

// Runs at compile time for both pictures. Each row needs N characters: in a row one short, the
// closing null would become an opaque black pixel, and a still shorter row would not compile.
template <size_t N>
constexpr Picture<N> Draw(const char* const (&rows)[N]) {
    Picture<N> p;
    for (size_t y = 0; y < N; ++y) {
        for (size_t x = 0; x < N; ++x) {
            char c = rows[y][x];
            // In row 3 of Large, column 9 is 'W', so element 3 * 32 + 9 = 105 becomes 15.
            p.pixels[y * N + x] = IndexOf(c);
            // Only '.' is see-through; a letter unknown to IndexOf would show as black.
            p.transparent[y * N + x] = c == '.' ? 1 : 0;
        }
    }
    return p;
}

constexpr const char* Large[32] = {
    "................................", "...........NNNNNNNNNN...........",
    "........NNNNNNNNNNNNNNNN........", ".......NNWSSGNNNNNNWSSGNN.......",
    "....Y.NNNWSSGNNNNNNWSSGNNN.Y....", "....YNNNNWSSGNNNNNNWSSGNNNNY....",
    "....YNYNNWSSGNNNNNNWSSGNNYNY....", "...NYNYNNWSSGNNNNNNWSSGNNYNYN...",
    "..NNYNYNNWSSGNNNNNNWSSGNNYNYNN..", "..NNYNYNNWSSGNNNNNNWSSGNNYNYNN..",
    "..NNYNYNNWSSGNNNNNNWSSGNNYNYNN..", ".NNNYNYNNWSSGNNNNNNWSSGNNYNYNNN.",
    ".NNNYNYNNWSSGNNNNNNWSSGNNYNYNNN.", ".NNNYNYNNWSSGNNNNNNWSSGNNYNYNNN.",
    ".NNNYNNNNWSSGNNNNNNWSSGNNNNYNNN.", ".NNNYNNNNWSSGNNNNNNWSSGNNNNYNNN.",
    ".NNNNNNNNWSSGNNNNNNWSSGNNNNNNNN.", ".NNNNNNNNWSSGNNNNNNWSSGNNNNNNNN.",
    ".NNNNNNNNWSSGNNNNNNWSSGNNNNNNNN.", ".NNNNNNNNSSSSSSSSSSSSSSNNNNNNNN.",
    ".NNNNNNNNSSSSSSSSSSSSSSNNNNNNNN.", "..NNNNNNNGGGGGGGGGGGGGGNNNNNNN..",
    "..NNNNNNNNGGGGGGGGGGGGNNNNNNNN..", "..NNNNNNNNNNNNWSSGNNNNNNNNNNNN..",
    "...NNNNNNNNNNNWSSGNNNNNNNNNNN...", "....NNNNNNNNNNWSSGNNNNNNNNNN....",
    ".....NNNNNNNNNWSSGNNNNNNNNN.....", "......NNNNNNNNWSSGNNNNNNNN......",
    ".......NNNNNNGGGGGGNNNNNN.......", "........NNNNNGGGGGGNNNNN........",
    "...........NNNNNNNNNN...........", "................................",
};

// Drawn separately rather than scaled down from Large, so a change to the motif has to be made in
// both.
constexpr const char* Small[16] = {
    "......NNNN......", "....NNNNNNNN....", "..YNWSGNNWSGNY..", ".NYNWSGNNWSGNYN.",
    ".NYNWSGNNWSGNYN.", "NNYNWSGNNWSGNYNN", "NNNNWSGNNWSGNNNN", "NNNNWSGNNWSGNNNN",
    "NNNNWSSSSSSGNNNN", "NNNNNGGGGGGNNNNN", ".NNNNNNWSNNNNNN.", ".NNNNNNWSNNNNNN.",
    "..NNNNNWSNNNNN..", "...NNNGGGGNNN...", "....NNNNNNNN....", "......NNNN......",
};

// These need static storage, because Images keeps pointers into their arrays.
constexpr Picture<32> LargePicture = Draw(Large);
constexpr Picture<16> SmallPicture = Draw(Small);

// Width and height must equal the N of the picture beside them, since the pointers carry no size.
constexpr ICONIMAGEW Images[] = {
    {32, 32, Palette, LargePicture.pixels.data(), LargePicture.transparent.data()},
    {16, 16, Palette, SmallPicture.pixels.data(), SmallPicture.transparent.data()},
};

}  // namespace

// The 2 is the number of entries in Images.
const ICONGROUPW AppIconPictures = {2, Images};
