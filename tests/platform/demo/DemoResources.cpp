/*
 * Holds the demo's menu, accelerators, icon and dialog as static tables and offers them through
 * one list of type, id and data. The tables point at one another, from the list down to menu items
 * and pixels, so they have to live as long as the program. The ids must agree with those the
 * demo's window code loads by number, and the command ids with those it handles.
 */
#include <array>

#include "Demo.h"

namespace demo {
namespace {

const MENUITEMTEMPLATEW kFileItems[] = {{MF_STRING, kCmdExit, L"Exit", nullptr, 0}};
const MENUITEMTEMPLATEW kMenuItems[] = {{MF_POPUP, 0, L"File", kFileItems, 1},
                                        {MF_STRING, kCmdInfo, L"Info", nullptr, 0}};
const MENUTEMPLATEW kMenu = {2, kMenuItems};
const WORD kMenuBarWords[16] = {102, 2,      0xFFFE,   kCmdFile, 4,    0x18,  40041, 0,
                                0,   0xFFFE, kCmdInfo, 4,        0x10, 40021, 0,     1};
// The table carries no count, so ACCEL_LASTENTRY has to stay on its last entry. Ctrl+Q sends IDOK,
// which the main window treats as exit.
const ACCEL kAccelerators[] = {{FVIRTKEY | FNOINVERT | FCONTROL, 'A', kCmdInfo},
                               {FVIRTKEY | FNOINVERT | FCONTROL | ACCEL_LASTENTRY, 'Q', IDOK}};

// A 16-colour picture: a blue disc with a white ring on a see-through square.
const COLORREF kPalette[16] = {RGB(0, 0, 0), RGB(0, 0, 200), RGB(255, 255, 255)};
// One byte per pixel in both arrays: a palette index, and a mask in which 1 marks a see-through
// pixel.
struct Picture {
    std::array<BYTE, 32 * 32> pixels{};
    std::array<BYTE, 32 * 32> transparent{};
};
const Picture kPicture = [] {
    Picture p;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Squared distance from the centre (16, 16), which saves a square root. Below 100
            // (radius 10) is blue, from 100 to 195 is the white ring, and from 196 (radius 14) on
            // is see-through. Pixel (28, 16) gives 144, so it is white; the corner (0, 0) gives
            // 512, so it is masked out.
            int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            p.pixels[y * 32 + x] = d < 100 ? 1 : 2;
            p.transparent[y * 32 + x] = d >= 196 ? 1 : 0;
        }
    }
    return p;
}();
const ICONIMAGEW kImages[] = {{32, 32, kPalette, kPicture.pixels.data(), kPicture.transparent.data()}};
const ICONGROUPW kIcon = {1, kImages};

const DLGITEMTEMPLATEW kInfoItems[] = {
    {0x50020080, 0, 28, 1, 90, 8, 0xFFFF, L"STATIC", L"Platform demo 1.0", 0},
    {0x50020000, 0, 29, 11, 107, 30, 0xFFFF, L"STATIC",
     L"Windows, messages, timers, drawing and dialogs of our own.", 0},
    {0x50820001, 0, 1, 67, 135, 41, 0xFFFF, L"STATIC",
     L"A boxed and centred text that is long enough to be wrapped over several lines.", 0},
    {0x50000003, 0, 2, 1, 20, 20, 0xFFFF, L"STATIC", nullptr, 101},
};
// The 4 is the number of entries in kInfoItems and must change with them. The last item has no
// text and names icon group 101 instead.
const DLGTEMPLATEW kInfoDialog = {0x80C00040, 0x80000000,        4, 0,         0,         140,
                                  156,        L"About the demo", 8, L"System", kInfoItems};

const platform::ResourceEntry kResources[] = {
    {RT_STRING, 40041, L"File", 0},
    {RT_STRING, 40021, L"Info", 0},
    {RT_MENU, 102, &kMenu, sizeof kMenu},
    {RT_RCDATA, 102, kMenuBarWords, sizeof kMenuBarWords},
    {RT_ACCELERATOR, 3, kAccelerators, sizeof kAccelerators},
    {RT_DIALOG, 103, &kInfoDialog, sizeof kInfoDialog},
    {RT_GROUP_ICON, 101, &kIcon, sizeof kIcon},
};

}  // namespace

std::span<const platform::ResourceEntry> Resources() {
    return kResources;
}

}  // namespace demo
