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
    std::vector<RECT> rects;  // each item's place in the pop-up; empty for an item scrolled out of view
    int pressed = -1;
    int highlighted = -1;  // the item the keys are on; -1 until an arrow key moves there
    HWND bar = nullptr;    // the menu bar it dropped down from
    int button = -1;       // and its button
    // A pop-up whose columns would not fit the screen's width shows one column of `pageRows` items from
    // `first`, between a row that pages up and one that pages down; 0: every item, in columns.
    int pageRows = 0;
    int first = 0;
    LONG width = 0;     // the one column's width, when it pages
    LONG checkGap = 0;  // room before the texts for the mark of a checked item; 0 when none is checked
};

// Where a tap or a press lands in a pop-up: an item's index, or one of these.
inline constexpr int kOutsideItems = -1;
inline constexpr int kPageUpRow = -2;
inline constexpr int kPageDownRow = -3;

// Makes the item at `index` visible in a paging pop-up (its page moves as little as it must).
void ScrollIntoView(PopupState& popup, int index);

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

// CheckMenuItem on the pop-up being prepared.
DWORD CheckPreparingItem(HMENU menu, UINT id, UINT check);
// ModifyMenuW on the pop-up being prepared.
bool ModifyPreparingItem(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text);

// A key for the menus (F10 or Alt, then arrows, Enter and Escape): true when the menus took it, so it
// goes no further. The menu bar hands it to user32's key delivery.
bool MenuKey(const InputEvent& event);

// The colours of the item or button the keys are on.
inline constexpr COLORREF kHighlightColour = RGB(10, 36, 106);
inline constexpr COLORREF kHighlightText = RGB(255, 255, 255);

}  // namespace platform::shell
