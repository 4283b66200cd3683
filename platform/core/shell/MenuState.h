// The menu bar's and its pop-up's state, shared by the stylus handling (MenuBar.cpp) and the keys
// (MenuKeys.cpp). Internal to the shell.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/user32/WindowTable.h"
#include "platform/Host.h"
#include "win32/windows.h"

namespace platform::shell {

struct Button {
    WORD command;
    bool enabled;
    bool dropDown;
    std::wstring caption;
    const MENUITEMTEMPLATEW* menuItem;  // the entry of the menu this button stands for; may be null
    RECT rect;
};

struct MenuBarState {
    HWND owner;
    std::vector<Button> buttons;
    int pressed = -1;
    int highlighted = -1;  // the button the keys are on; -1 outside the keyboard's menu mode
};

// An item of an open pop-up: its template's, or one its owner added when it opened.
struct PopupItem {
    WORD flags;
    WORD id;
    std::wstring text;
};

struct PopupState {
    HWND owner;
    std::vector<PopupItem> items;
    std::vector<RECT> rects;  // each item's place in the pop-up
    int pressed = -1;
    int highlighted = -1;  // the item the keys are on; -1 until an arrow key moves there
    HWND bar = nullptr;    // the menu bar it dropped down from
    int button = -1;       // and its button
};

template <typename T>
std::shared_ptr<T> StateOf(HWND hwnd) {
    user32::Window* w = user32::Find(hwnd);
    return w != nullptr ? std::static_pointer_cast<T>(w->shellData) : nullptr;
}

// Opens the pop-up of a drop-down button above the bar, with the stylus captured; null when the button
// has no pop-up.
HWND OpenPopup(HWND bar, const MenuBarState& state, int button);

// The pop-up that `menu` names while its owner answers WM_INITMENUPOPUP and it has room for another
// item, else null.
PopupState* PreparingPopup(HMENU menu);

// A key for the menus (F10 or Alt, then arrows, Enter and Escape): true when the menus took it, so it
// goes no further. The menu bar hands it to user32's key delivery.
bool MenuKey(const InputEvent& event);

// The colours of the item or button the keys are on.
inline constexpr COLORREF kHighlightColour = RGB(10, 36, 106);
inline constexpr COLORREF kHighlightText = RGB(255, 255, 255);

}  // namespace platform::shell
