// The menu bar along the bottom of the screen, built from its description words and the menu of the same
// id: text buttons; a drop-down button opens its pop-up above the bar, and an item sends its command.
#include <algorithm>
#include <cstddef>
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

// Coordinates left of or above a window are negative, and LOWORD alone is unsigned: 0xFFFB has to
// read as -5, not 65531.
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

// The same font that LayOutItems and LayOutButtons measure with, so text fits its cell.
// TRANSPARENT keeps text drawing from filling its background over the highlight.
void PrepareText(HDC dc, COLORREF colour) {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
}

// Limits what the owner may add, not the template: a template that already has 64 items or more is
// shown whole but accepts no additions.
constexpr size_t kMaxPopupItems = 64;

PopupState* g_preparing = nullptr;  // the pop-up whose owner is answering WM_INITMENUPOPUP

// rects[i] belongs to items[i]. Right and bottom are exclusive, so a point on a shared edge hits
// one item only; -1 means the border, a gap or outside.
int ItemAt(const PopupState& popup, int x, int y) {
    for (size_t i = 0; i < popup.rects.size(); ++i) {
        const RECT& r = popup.rects[i];
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void PaintPopup(HWND hwnd, const PopupState& popup, const RECT& client) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr)
        return;
    // Black first, then the menu colour one pixel further in, which leaves a one-pixel frame.
    Fill(dc, client, RGB(0, 0, 0));
    Fill(dc, RECT{1, 1, client.right - 1, client.bottom - 1}, kMenuColour);
    PrepareText(dc, kBarText);
    for (size_t i = 0; i < popup.items.size(); ++i) {
        const RECT& cell = popup.rects[i];
        RECT text{cell.left + kItemPadding, cell.top, cell.right - kItemPadding, cell.bottom};
        const bool lit = static_cast<int>(i) == popup.highlighted;
        // Inset at both sides so that the highlight does not cover the frame.
        if (lit)
            Fill(dc, RECT{std::max<LONG>(cell.left, 1), cell.top, cell.right - 1, cell.bottom},
                 kHighlightColour);
        SetTextColor(dc, lit ? kHighlightText : kBarText);
        DrawTextW(dc, popup.items[i].text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto popup = StateOf<PopupState>(hwnd);
    // Messages that arrive while the window is being created come before OpenPopup attaches the
    // state, and take the default path.
    if (!popup)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    RECT client{};
    GetClientRect(hwnd, &client);
    switch (msg) {
        case WM_PAINT:
            PaintPopup(hwnd, *popup, client);
            return 0;
        case WM_LBUTTONDOWN:
            popup->pressed = ItemAt(*popup, SignedX(lParam), SignedY(lParam));
            if (popup->pressed < 0)
                DestroyWindow(hwnd);  // a tap outside closes the menu
            return 0;
        case WM_LBUTTONUP: {
            int item = ItemAt(*popup, SignedX(lParam), SignedY(lParam));
            // An item is chosen only when press and release hit the same one. If the release of
            // the tap that opened the menu lands here, `pressed` is still -1, so the menu stays
            // open.
            if (item < 0 || item != popup->pressed)
                return 0;
            // The item and owner are copied first because destroying the window may release the
            // pop-up's state.
            const PopupItem chosen = popup->items[static_cast<size_t>(item)];
            HWND owner = popup->owner;
            DestroyWindow(hwnd);
            // Posted rather than sent, so the owner handles the command after this procedure has
            // returned and the pop-up is gone. An item that is itself a pop-up sends no command.
            if ((chosen.flags & MF_POPUP) == 0)
                PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen.id, 0), 0);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// The template's items, then those the owner adds while it answers WM_INITMENUPOPUP.
void FillItems(PopupState& popup, const MENUITEMTEMPLATEW& entry, int index) {
    for (WORD i = 0; i < entry.itemCount; ++i) {
        const MENUITEMTEMPLATEW& item = entry.items[i];
        popup.items.push_back(PopupItem{item.flags, item.id, item.text != nullptr ? item.text : L""});
    }
    // The pop-up's own address serves as the menu handle in wParam. AppendMenuW and InsertMenuW
    // accept it only while this SendMessageW runs; afterwards PreparingPopup matches nothing.
    g_preparing = &popup;
    SendMessageW(popup.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&popup), index);
    g_preparing = nullptr;
}

// The items in columns of at most `rows`, so a long pop-up stays between the top bar and the menu bar;
// each column as wide as its widest text. Returns the pop-up's size.
SIZE LayOutItems(HWND bar, PopupState& popup, int rows) {
    std::vector<int> widths;
    HDC dc = GetDC(bar);
    if (dc != nullptr)
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (const PopupItem& item : popup.items) {
        SIZE size{};
        // Without a DC the size stays zero, and the item gets a column made of padding alone.
        if (dc != nullptr)
            GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
        widths.push_back(static_cast<int>(size.cx));
    }
    if (dc != nullptr)
        ReleaseDC(bar, dc);
    // std::clamp needs an upper bound of at least 1. That holds because OpenPopup refuses an empty
    // template and the owner can only add items.
    rows = std::clamp(rows, 1, static_cast<int>(popup.items.size()));
    int left = 0;
    // Nine items with rows = 4 make columns of 4, 4 and 1. The height follows the full row count:
    // 4 * 20 plus 2 pixels above and 2 below is 84.
    for (size_t first = 0; first < widths.size(); first += static_cast<size_t>(rows)) {
        const size_t last = std::min(widths.size(), first + static_cast<size_t>(rows));
        const int width = *std::max_element(widths.begin() + static_cast<std::ptrdiff_t>(first),
                                            widths.begin() + static_cast<std::ptrdiff_t>(last)) +
                          2 * kItemPadding + (last == widths.size() ? 2 : 0);
        for (size_t i = first; i < last; ++i) {
            const auto row = static_cast<LONG>(i - first);
            popup.rects.push_back(
                RECT{left, 2 + row * kItemHeight, left + width, 2 + (row + 1) * kItemHeight});
        }
        left += width;
    }
    return SIZE{left, rows * kItemHeight + 4};
}

}  // namespace

// The handle is compared but never dereferenced, so a stale or foreign HMENU simply yields null
// and the caller fails.
PopupState* PreparingPopup(HMENU menu) {
    return g_preparing != nullptr && reinterpret_cast<HMENU>(g_preparing) == menu &&
                   g_preparing->items.size() < kMaxPopupItems
               ? g_preparing
               : nullptr;
}

// `index` must be a valid button. Returns null, with no window made, when the button has no
// template items to show.
HWND OpenPopup(HWND bar, const MenuBarState& state, int index) {
    const Button& button = state.buttons[static_cast<size_t>(index)];
    const MENUITEMTEMPLATEW* entry = button.menuItem;
    if (entry == nullptr || (entry->flags & MF_POPUP) == 0 || entry->items == nullptr ||
        entry->itemCount == 0)
        return nullptr;
    auto popup = std::make_shared<PopupState>(PopupState{state.owner, {}, {}, -1, -1, bar, index});
    // Must run before LayOutItems, which makes one rectangle for each item present at that moment.
    FillItems(*popup, *entry, index);
    RECT barRect{};
    GetWindowRect(bar, &barRect);
    // The 4 is LayOutItems' vertical margin. A gap of 268 pixels leaves 264, so 13 rows of 20 fit;
    // a gap too small gives 0 or less, which LayOutItems raises to 1.
    const SIZE size = LayOutItems(bar, *popup, (barRect.top - SHELL_TOPBAR_HEIGHT - 4) / kItemHeight);
    // Lines up with the button unless that would pass the bar's right edge. A button at 200, a
    // right edge of 240 and a width of 90 give 150; a pop-up wider than the bar starts at 0.
    LONG left = std::min<LONG>(barRect.left + button.rect.left, std::max<LONG>(0, barRect.right - size.cx));
    RECT rect{left, barRect.top - size.cy, left + size.cx, barRect.top};
    HWND window =
        user32::CreateInternalWindow(user32::WindowKind::Popup, PopupProc, L"", rect, bar, WS_POPUP, 0);
    user32::Find(window)->shellData = std::move(popup);
    // Capture brings taps outside the pop-up to PopupProc, which closes it on them.
    user32::SetStylusCapture(window);
    return window;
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
        // Starts at row 2 to keep the grey line along the top visible.
        if (lit)
            Fill(dc, RECT{button.rect.left, 2, button.rect.right, button.rect.bottom}, kHighlightColour);
        // The highlight takes precedence over the disabled colour, so a disabled button that the
        // keyboard reaches still shows as lit.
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
    // Worked out for every message but meaningful only for the mouse ones, whose lParam holds a
    // point.
    int at = ButtonAt(*state, SignedX(lParam), SignedY(lParam));
    switch (msg) {
        case WM_PAINT:
            PaintBar(hwnd, *state);
            return 0;
        case WM_LBUTTONDOWN:
            // A disabled button counts as no button, so neither its pop-up nor its command can be
            // triggered by a tap.
            state->pressed = at >= 0 && state->buttons[at].enabled ? at : -1;
            if (state->pressed >= 0 && state->buttons[at].dropDown) {
                // A drop-down acts on the press; clearing `pressed` stops the release from also
                // sending the button's command.
                state->pressed = -1;
                OpenPopup(hwnd, *state, at);
            }
            return 0;
        case WM_LBUTTONUP:
            // Sliding off the button before letting go cancels the command.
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
    // The first test guards the read of w[1]. Two buttons need 2 + 7 * 2 = 16 words, or 32 bytes;
    // surplus words are ignored.
    if (count < 2 || count < 2 + kWordsPerButton * w[1])
        return false;
    const ResourceEntry* menuEntry = FindModuleResource(instance, RT_MENU, w[0]);
    auto menu = menuEntry != nullptr ? static_cast<const MENUTEMPLATEW*>(menuEntry->data) : nullptr;
    for (WORD i = 0; i < w[1]; ++i) {
        const WORD* b = w + 2 + kWordsPerButton * i;
        wchar_t caption[64] = L"";
        LoadStringW(instance, b[4], caption, 64);
        // Points into the menu resource instead of copying it. It stays null when the menu is
        // absent or the index is out of range, and OpenPopup then opens nothing.
        const MENUITEMTEMPLATEW* item = menu != nullptr && menu->items != nullptr && b[6] < menu->itemCount
                                            ? &menu->items[b[6]]
                                            : nullptr;
        // Words 0 and 5 are not read. The rectangle stays empty until LayOutButtons sets it.
        buttons.push_back(
            Button{b[1], (b[2] & TBSTATE_ENABLED) != 0, (b[3] & TBSTYLE_DROPDOWN) != 0, caption, item, {}});
    }
    return true;
}

// Places buttons edge to edge from the left: texts 30 and 40 wide give 0 to 46 and 46 to 102.
// There is no wrapping when they outgrow the bar.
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
    // Resource ids are 16-bit, so a larger value would be cut by the cast below and name another
    // resource: 0x10001 would become 1.
    if (parent == nullptr || info->nToolBarId > 0xFFFF)
        return FALSE;
    const ResourceEntry* words =
        FindModuleResource(info->hInstRes, RT_RCDATA, static_cast<WORD>(info->nToolBarId));
    std::vector<shell::Button> buttons;
    // Read before the window is created, so a bad description fails without leaving an empty bar
    // behind.
    if (words == nullptr || words->data == nullptr || !shell::ReadButtons(info->hInstRes, *words, buttons))
        return FALSE;
    Host& host = CurrentHost();
    RECT rect{0, host.ScreenHeight() - SHELL_MENUBAR_HEIGHT, host.ScreenWidth(), host.ScreenHeight()};
    HWND bar = user32::CreateInternalWindow(user32::WindowKind::MenuBar, shell::MenuBarProc, L"", rect,
                                            parent->handle, WS_POPUP, 0);
    // Measuring needs the bar's DC, so layout comes after creation, and before the buttons are
    // moved into the state.
    shell::LayOutButtons(bar, buttons, SHELL_MENUBAR_HEIGHT);
    user32::Find(bar)->shellData =
        std::make_shared<shell::MenuBarState>(shell::MenuBarState{parent->handle, std::move(buttons)});
    info->hwndMB = bar;
    // The handler is not tied to this bar: MenuKey looks up the foreground window's bar at each
    // key.
    user32::SetMenuKeyHandler(shell::MenuKey);
    return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
    shell::PopupState* popup = shell::PreparingPopup(menu);
    // The id must fit the 16-bit field of PopupItem and of the WM_COMMAND sent later. Other flags,
    // such as separators or submenus, are refused.
    if (popup == nullptr || flags != MF_STRING || id > 0xFFFF || text == nullptr)
        return FALSE;
    popup->items.push_back(shell::PopupItem{MF_STRING, static_cast<WORD>(id), text});
    return TRUE;
}

BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    shell::PopupState* popup = shell::PreparingPopup(menu);
    if (popup == nullptr || flags != (MF_BYPOSITION | MF_STRING) || id > 0xFFFF || text == nullptr ||
        position > popup->items.size())
        return FALSE;
    popup->items.insert(popup->items.begin() + static_cast<std::ptrdiff_t>(position),
                        shell::PopupItem{MF_STRING, static_cast<WORD>(id), text});
    return TRUE;
}
