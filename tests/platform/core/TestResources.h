// A small program's resources: strings, a menu with its menu-bar words, accelerators, a dialog, an icon.
#pragma once

#include <array>

#include "platform/Runtime.h"
#include "win32/windows.h"

namespace coretest {

// An id need only be unique within its resource type: kMenuId names both the menu and the menu-bar
// words in kResources.
inline constexpr WORD kMenuId = 102, kAccelId = 3, kDialogId = 103, kSmallDialogId = 104, kIconId = 101;
inline constexpr WORD kCmdFile = 40001, kCmdInfo = 40003, kCmdExit = 40012;

// The pop-up in kMenuItems points at this array and carries its length as a separate 1, so an item
// added here needs that count raised too.
inline const MENUITEMTEMPLATEW kFileItems[] = {{MF_STRING, kCmdExit, L"Exit", nullptr, 0}};
inline const MENUITEMTEMPLATEW kMenuItems[] = {{MF_POPUP, 0, L"File", kFileItems, 1},
                                               {MF_STRING, kCmdInfo, L"Info", nullptr, 0}};
// The 2 is the length of kMenuItems.
inline const MENUTEMPLATEW kMenu = {2, kMenuItems};
// Two leading words, then two records of seven words each, which makes the 16. The commands in
// them are kCmdFile and kCmdInfo, and 40041 and 40021 are the string ids that kResources gives as
// "File" and "Info".
inline const WORD kMenuBarWords[16] = {kMenuId, 2,      0xFFFE,   kCmdFile, 4,    0x18,  40041, 0,
                                       0,       0xFFFE, kCmdInfo, 4,        0x10, 40021, 0,     1};
// ACCEL_LASTENTRY ends the table, so it belongs on the last entry alone; an entry appended after
// it has to take the flag over.
inline const ACCEL kAccelerators[] = {{FVIRTKEY | FNOINVERT | FCONTROL, 'A', kCmdInfo},
                                      {FVIRTKEY | FNOINVERT | FCONTROL | ACCEL_LASTENTRY, 'Q', IDOK}};

// The 14 colours not listed are zero, which is black. Only index 1, red, is used by the pixels.
inline const COLORREF kIconPalette[16] = {RGB(0, 0, 0), RGB(255, 0, 0)};
// One palette index a byte, all of them 1, so the icon is a solid red square that a test can find
// in a frame by its colour.
inline const std::array<BYTE, 16 * 16> kIconPixels = [] {
    std::array<BYTE, 16 * 16> p{};
    p.fill(1);
    return p;
}();
inline const ICONIMAGEW kIconImages[] = {{16, 16, kIconPalette, kIconPixels.data(), nullptr}};
inline const ICONGROUPW kIcon = {1, kIconImages};

// The last item has no text and names its picture through kIconId, so the icon must be registered
// in the same module as the dialog.
inline const DLGITEMTEMPLATEW kDialogItems[] = {
    {0x50020080, 0, 28, 1, 70, 8, 0xFFFF, L"STATIC", L"Hello dialog", 0},
    {0x50820001, 0, 1, 40, 135, 41, 0xFFFF, L"STATIC",
     L"A boxed text that is long enough to wrap onto more lines", 0},
    {0x50000003, 0, 2, 1, 20, 20, 0xFFFF, L"STATIC", nullptr, kIconId},
};
// The 3 before the position is the number of entries in kDialogItems and must change with them.
inline const DLGTEMPLATEW kDialog = {0x80C00040, 0x80000000, 3, 0,         0,           140,
                                     156,        L"About",   8, L"System", kDialogItems};
// Small and in the corner, so that the window below it stays uncovered.
inline const DLGTEMPLATEW kSmallDialog = {0x80C00040, 0x80000000, 0, 0,         0,      20,
                                          10,         L"Small",   8, L"System", nullptr};

// Strings are listed with size 0, the other entries with the size of the object itself. For a
// menu, dialog or icon that is only the header, whose pointers lead to the arrays above.
inline const platform::ResourceEntry kResources[] = {
    {RT_STRING, 40041, L"File", 0},
    {RT_STRING, 40021, L"Info", 0},
    {RT_STRING, 3, L"Tuner", 0},
    {RT_MENU, kMenuId, &kMenu, sizeof kMenu},
    {RT_RCDATA, kMenuId, kMenuBarWords, sizeof kMenuBarWords},
    {RT_ACCELERATOR, kAccelId, kAccelerators, sizeof kAccelerators},
    {RT_DIALOG, kDialogId, &kDialog, sizeof kDialog},
    {RT_DIALOG, kSmallDialogId, &kSmallDialog, sizeof kSmallDialog},
    {RT_GROUP_ICON, kIconId, &kIcon, sizeof kIcon},
};

// The menu bar of kMenuId under `parent`, as a window makes it on WM_CREATE; null when that fails.
inline HWND CreateTestMenuBar(HWND parent, HINSTANCE instance) {
    // Zeroed first, so the fields not set here are 0 or null. `instance` must be the module under
    // which kResources was registered, since kMenuId is looked up there.
    SHMENUBARINFO info{};
    info.cbSize = 32;
    info.hwndParent = parent;
    info.nToolBarId = kMenuId;
    info.hInstRes = instance;
    return SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
}

}  // namespace coretest
