// The menu bar along the bottom of the screen, built from its description words and the menu of the same
// id: text buttons; a drop-down button opens its pop-up above the bar, and an item sends its command.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MenuState.h"
#include "core/runtime/Modules.h"
#include "core/user32/Input.h"
#include "core/user32/Screen.h"
#include "core/user32/WindowTable.h"

namespace platform::shell {
namespace {

constexpr COLORREF kBarColour = RGB(214, 211, 206);
constexpr COLORREF kBarText = RGB(0, 0, 0);
constexpr COLORREF kDisabledText = RGB(128, 128, 128);
constexpr COLORREF kMenuColour = RGB(255, 255, 255);
constexpr int kButtonPadding = 8;
constexpr int kItemHeight = 20;
constexpr int kItemPadding = 8;
constexpr size_t kWordsPerButton = 7;

short SignedX(LPARAM l) {
    return static_cast<short>(LOWORD(l));
}
short SignedY(LPARAM l) {
    return static_cast<short>(HIWORD(l));
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void PrepareText(HDC dc, COLORREF colour) {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
}

int ItemAt(const PopupState& popup, const RECT& client, int x, int y) {
    if (x < 0 || x >= client.right || y < 2)
        return -1;
    int index = (y - 2) / kItemHeight;
    return index < popup.count ? index : -1;
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto popup = StateOf<PopupState>(hwnd);
    if (!popup)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    RECT client{};
    GetClientRect(hwnd, &client);
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (dc == nullptr)
                return 0;
            Fill(dc, client, RGB(0, 0, 0));
            Fill(dc, RECT{1, 1, client.right - 1, client.bottom - 1}, kMenuColour);
            PrepareText(dc, kBarText);
            for (WORD i = 0; i < popup->count; ++i) {
                RECT item{kItemPadding, 2 + i * kItemHeight, client.right - kItemPadding,
                          2 + (i + 1) * kItemHeight};
                LPCWSTR text = popup->items[i].text != nullptr ? popup->items[i].text : L"";
                const bool lit = i == popup->highlighted;
                if (lit)
                    Fill(dc, RECT{1, item.top, client.right - 1, item.bottom}, kHighlightColour);
                SetTextColor(dc, lit ? kHighlightText : kBarText);
                DrawTextW(dc, text, -1, &item, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            popup->pressed = ItemAt(*popup, client, SignedX(lParam), SignedY(lParam));
            if (popup->pressed < 0)
                DestroyWindow(hwnd);  // a tap outside closes the menu
            return 0;
        case WM_LBUTTONUP: {
            int item = ItemAt(*popup, client, SignedX(lParam), SignedY(lParam));
            if (item < 0 || item != popup->pressed)
                return 0;
            const MENUITEMTEMPLATEW& chosen = popup->items[item];
            HWND owner = popup->owner;
            DestroyWindow(hwnd);
            if ((chosen.flags & MF_POPUP) == 0)
                PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen.id, 0), 0);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

HWND OpenPopup(HWND bar, const MenuBarState& state, int index) {
    const Button& button = state.buttons[static_cast<size_t>(index)];
    const MENUITEMTEMPLATEW* entry = button.menuItem;
    if (entry == nullptr || (entry->flags & MF_POPUP) == 0 || entry->items == nullptr ||
        entry->itemCount == 0)
        return nullptr;
    RECT barRect{};
    GetWindowRect(bar, &barRect);
    HDC dc = GetDC(bar);
    int width = 0;
    if (dc != nullptr) {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        for (WORD i = 0; i < entry->itemCount; ++i) {
            SIZE size{};
            LPCWSTR text = entry->items[i].text != nullptr ? entry->items[i].text : L"";
            GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
            width = std::max<int>(width, size.cx);
        }
        ReleaseDC(bar, dc);
    }
    width += 2 * kItemPadding + 2;
    int height = entry->itemCount * kItemHeight + 4;
    LONG left = std::min<LONG>(barRect.left + button.rect.left, std::max<LONG>(0, barRect.right - width));
    RECT rect{left, barRect.top - height, left + width, barRect.top};
    HWND popup =
        user32::CreateInternalWindow(user32::WindowKind::Popup, PopupProc, L"", rect, bar, WS_POPUP, 0);
    user32::Find(popup)->shellData = std::make_shared<PopupState>(
        PopupState{state.owner, entry->items, entry->itemCount, -1, -1, bar, index});
    user32::SetStylusCapture(popup);
    return popup;
}

namespace {

int ButtonAt(const MenuBarState& state, int x, int y) {
    for (size_t i = 0; i < state.buttons.size(); ++i) {
        const RECT& r = state.buttons[i].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void PaintBar(HWND hwnd, const MenuBarState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr)
        return;
    Fill(dc, ps.rcPaint, kBarColour);
    Fill(dc, RECT{0, 0, ps.rcPaint.right, 1}, RGB(128, 128, 128));
    for (size_t i = 0; i < state.buttons.size(); ++i) {
        const Button& button = state.buttons[i];
        const bool lit = static_cast<int>(i) == state.highlighted;
        if (lit)
            Fill(dc, RECT{button.rect.left, 2, button.rect.right, button.rect.bottom}, kHighlightColour);
        PrepareText(dc, lit ? kHighlightText : button.enabled ? kBarText : kDisabledText);
        RECT r = button.rect;
        DrawTextW(dc, button.caption.c_str(), static_cast<int>(button.caption.size()), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK MenuBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto state = StateOf<MenuBarState>(hwnd);
    if (!state)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    int at = ButtonAt(*state, SignedX(lParam), SignedY(lParam));
    switch (msg) {
        case WM_PAINT:
            PaintBar(hwnd, *state);
            return 0;
        case WM_LBUTTONDOWN:
            state->pressed = at >= 0 && state->buttons[at].enabled ? at : -1;
            if (state->pressed >= 0 && state->buttons[at].dropDown) {
                state->pressed = -1;
                OpenPopup(hwnd, *state, at);
            }
            return 0;
        case WM_LBUTTONUP:
            if (at >= 0 && at == state->pressed) {
                PostMessageW(state->owner, WM_COMMAND, MAKEWPARAM(state->buttons[at].command, 0), 0);
            }
            state->pressed = -1;
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// The buttons of a description: word 1 the menu id, word 2 the count, then 7 words a button (image,
// command, state, style, caption string, reserved, index in the menu). False when the words are short.
bool ReadButtons(HINSTANCE instance, const ResourceEntry& words, std::vector<Button>& buttons) {
    auto w = static_cast<const WORD*>(words.data);
    size_t count = words.size / sizeof(WORD);
    if (count < 2 || count < 2 + kWordsPerButton * w[1])
        return false;
    const ResourceEntry* menuEntry = FindModuleResource(instance, RT_MENU, w[0]);
    auto menu = menuEntry != nullptr ? static_cast<const MENUTEMPLATEW*>(menuEntry->data) : nullptr;
    for (WORD i = 0; i < w[1]; ++i) {
        const WORD* b = w + 2 + kWordsPerButton * i;
        wchar_t caption[64] = L"";
        LoadStringW(instance, b[4], caption, 64);
        const MENUITEMTEMPLATEW* item = menu != nullptr && menu->items != nullptr && b[6] < menu->itemCount
                                            ? &menu->items[b[6]]
                                            : nullptr;
        buttons.push_back(
            Button{b[1], (b[2] & TBSTATE_ENABLED) != 0, (b[3] & TBSTYLE_DROPDOWN) != 0, caption, item, {}});
    }
    return true;
}

void LayOutButtons(HWND bar, std::vector<Button>& buttons, int height) {
    HDC dc = GetDC(bar);
    if (dc != nullptr)
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    int x = 0;
    for (Button& button : buttons) {
        SIZE size{};
        if (dc != nullptr)
            GetTextExtentPoint32W(dc, button.caption.c_str(), static_cast<int>(button.caption.size()), &size);
        int width = static_cast<int>(size.cx) + 2 * kButtonPadding;
        button.rect = RECT{x, 0, x + width, height};
        x += width;
    }
    if (dc != nullptr)
        ReleaseDC(bar, dc);
}

}  // namespace
}  // namespace platform::shell

using namespace platform;

BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO* info) {
    if (info == nullptr || info->cbSize < 32)
        return FALSE;
    user32::Window* parent = user32::Find(info->hwndParent);
    if (parent == nullptr || info->nToolBarId > 0xFFFF)
        return FALSE;
    const ResourceEntry* words =
        FindModuleResource(info->hInstRes, RT_RCDATA, static_cast<WORD>(info->nToolBarId));
    std::vector<shell::Button> buttons;
    if (words == nullptr || words->data == nullptr || !shell::ReadButtons(info->hInstRes, *words, buttons))
        return FALSE;
    Host& host = CurrentHost();
    RECT rect{0, host.ScreenHeight() - SHELL_MENUBAR_HEIGHT, host.ScreenWidth(), host.ScreenHeight()};
    HWND bar = user32::CreateInternalWindow(user32::WindowKind::MenuBar, shell::MenuBarProc, L"", rect,
                                            parent->handle, WS_POPUP, 0);
    shell::LayOutButtons(bar, buttons, SHELL_MENUBAR_HEIGHT);
    user32::Find(bar)->shellData =
        std::make_shared<shell::MenuBarState>(shell::MenuBarState{parent->handle, std::move(buttons)});
    info->hwndMB = bar;
    user32::SetMenuKeyHandler(shell::MenuKey);
    return TRUE;
}
