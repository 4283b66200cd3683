// The menu bar along the bottom of the screen, built from its description words and the menu of the same
// id: text buttons; a drop-down button opens its pop-up above the bar, and an item sends its command.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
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

// LOWORD is unsigned, so the cast to short restores the sign: 0xFFF6 becomes -10 rather than
// 65526, which places a point left of the window correctly for the hit tests.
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

// The transparent mode lets the fill painted beforehand, bar colour or highlight, show between the
// glyphs.
void PrepareText(HDC dc, COLORREF colour) {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
}

// Tested in PreparingPopup, so with 128 items in place AppendMenuW and InsertMenuW return FALSE.
constexpr size_t kMaxPopupItems = 128;
constexpr COLORREF kPageRowText = RGB(96, 96, 96);
constexpr wchar_t kCheckMark[] = L"\u2713";
constexpr int kKeyGap = 16;  // between an item's text and its key

// Set by FillItems just for the length of that message. The address doubles as the HMENU given to
// the owner, so the menu functions below accept the handle during that time and refuse it
// afterwards.
PopupState* g_preparing = nullptr;  // the pop-up whose owner is answering WM_INITMENUPOPUP

// Right and bottom edges are exclusive, so a point on the border of two neighbouring cells belongs
// to one of them.
bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

RECT PageUpRect(const PopupState& popup) {
    return RECT{0, 2, popup.width, 2 + kItemHeight};
}

// Follows the page-up row and the items: with 5 item rows the top is 2 + 6 * 20 = 122 and the
// bottom 142.
RECT PageDownRect(const PopupState& popup) {
    const LONG top = 2 + static_cast<LONG>(popup.pageRows + 1) * kItemHeight;
    return RECT{0, top, popup.width, top + kItemHeight};
}

// Returns an item index or one of the special row values. Items off the current page have empty
// rectangles, which Inside cannot match. A point in the pop-up but on no cell, such as y = 1 above
// the first row, also counts as outside.
int ItemAt(const PopupState& popup, int x, int y) {
    if (popup.pageRows > 0 && Inside(PageUpRect(popup), x, y))
        return kPageUpRow;
    if (popup.pageRows > 0 && Inside(PageDownRect(popup), x, y))
        return kPageDownRow;
    for (size_t i = 0; i < popup.rects.size(); ++i) {
        if (Inside(popup.rects[i], x, y))
            return static_cast<int>(i);
    }
    return kOutsideItems;
}

// The text before an item's tab, and the key after it.
std::pair<std::wstring, std::wstring> SplitAtTab(const std::wstring& text) {
    // The first tab splits, so "Open\tF3" gives "Open" and "F3"; a later tab stays in the key.
    const size_t tab = text.find(L'\t');
    if (tab == std::wstring::npos)
        return {text, L""};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

void PaintItem(HDC dc, const PopupState& popup, size_t i) {
    const RECT& cell = popup.rects[i];
    if (cell.right <= cell.left)
        return;  // scrolled out of view
    const bool lit = static_cast<int>(i) == popup.highlighted;
    // Kept one pixel inside the left and right edges so the highlight does not paint over the
    // pop-up's black frame.
    if (lit)
        Fill(dc, RECT{std::max<LONG>(cell.left, 1), cell.top, cell.right - 1, cell.bottom}, kHighlightColour);
    SetTextColor(dc, lit ? kHighlightText : kBarText);
    // checkGap is one value for the whole pop-up, so the labels line up whether or not their own
    // item is checked.
    RECT text{cell.left + kItemPadding + popup.checkGap, cell.top, cell.right - kItemPadding, cell.bottom};
    if ((popup.items[i].flags & MF_CHECKED) != 0) {
        RECT mark{cell.left + kItemPadding, cell.top, text.left, cell.bottom};
        DrawTextW(dc, kCheckMark, -1, &mark, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    const auto [label, key] = SplitAtTab(popup.items[i].text);
    // Label and key share one rectangle, aligned left and right. They don't collide because
    // ItemWidths reserved room for both and the gap between them.
    DrawTextW(dc, label.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!key.empty())
        DrawTextW(dc, key.c_str(), -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}

// The rows that page: lit arrows while there is more that way, grey at the ends.
void PaintPageRows(HDC dc, const PopupState& popup) {
    const bool up = popup.first > 0;
    // With 30 items and 10 rows, first = 20 gives 30 < 30, so the lower arrow turns grey on the
    // last page.
    const bool down = popup.first + popup.pageRows < static_cast<int>(popup.items.size());
    RECT r = PageUpRect(popup);
    SetTextColor(dc, up ? kBarText : kPageRowText);
    DrawTextW(dc, up ? L"\u25B2" : L"\u25B3", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    r = PageDownRect(popup);
    SetTextColor(dc, down ? kBarText : kPageRowText);
    DrawTextW(dc, down ? L"\u25BC" : L"\u25BD", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintPopup(HWND hwnd, const PopupState& popup, const RECT& client) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr)
        return;
    // Black over the whole area, then the menu colour one pixel further in: what stays black is
    // the frame. The order matters, since the second fill covers most of the first.
    Fill(dc, client, RGB(0, 0, 0));
    Fill(dc, RECT{1, 1, client.right - 1, client.bottom - 1}, kMenuColour);
    PrepareText(dc, kBarText);
    for (size_t i = 0; i < popup.items.size(); ++i) PaintItem(dc, popup, i);
    if (popup.pageRows > 0)
        PaintPageRows(dc, popup);
    EndPaint(hwnd, &ps);
}

// A paging pop-up's item places: the page's items in the rows between the two paging rows.
void PlacePage(PopupState& popup) {
    // rects keeps one entry per item, with the same index. Items off the page keep the empty
    // rectangle, which PaintItem skips and ItemAt cannot hit.
    popup.rects.assign(popup.items.size(), RECT{});
    for (int row = 0; row < popup.pageRows; ++row) {
        const size_t i = static_cast<size_t>(popup.first) + static_cast<size_t>(row);
        if (i >= popup.items.size())
            break;
        const LONG top = 2 + static_cast<LONG>(row + 1) * kItemHeight;
        popup.rects[i] = RECT{0, top, popup.width, top + kItemHeight};
    }
}

void Page(HWND hwnd, PopupState& popup, int direction) {
    // The last position still fills a page: with 25 items and 10 rows it is 15, so paging down
    // from 10 goes to 15 and not 20, and some items are seen twice.
    const int last = std::max(0, static_cast<int>(popup.items.size()) - popup.pageRows);
    popup.first = std::clamp(popup.first + direction * popup.pageRows, 0, last);
    PlacePage(popup);
    InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The state is attached after the window is created, so messages without one take the default
    // path.
    auto popup = StateOf<PopupState>(hwnd);
    if (!popup)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    RECT client{};
    GetClientRect(hwnd, &client);
    switch (msg) {
        case WM_PAINT:
            PaintPopup(hwnd, *popup, client);
            return 0;
        case WM_LBUTTONDOWN:
            // Remembers where the press began; the release acts only on the same row, so sliding
            // to another item before lifting chooses nothing.
            popup->pressed = ItemAt(*popup, SignedX(lParam), SignedY(lParam));
            if (popup->pressed == kOutsideItems)
                DestroyWindow(hwnd);  // a tap outside closes the menu
            return 0;
        case WM_LBUTTONUP: {
            int item = ItemAt(*popup, SignedX(lParam), SignedY(lParam));
            // A release outside the items leaves the pop-up open; it is the press outside that
            // closes it.
            if (item == kOutsideItems || item != popup->pressed)
                return 0;
            if (item == kPageUpRow || item == kPageDownRow) {
                Page(hwnd, *popup, item == kPageUpRow ? -1 : 1);
                return 0;
            }
            // Item and owner are copied first, so nothing has to be read from the pop-up's state
            // once its window is destroyed.
            const PopupItem chosen = popup->items[static_cast<size_t>(item)];
            HWND owner = popup->owner;
            DestroyWindow(hwnd);
            // An item that is itself a pop-up closes the menu without a command. The command is
            // posted, not sent, so the owner handles it after this procedure has returned.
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
        // A null text becomes an empty string, because a wide string must not be built from a null
        // pointer.
        popup.items.push_back(PopupItem{item.flags, item.id, item.text != nullptr ? item.text : L""});
    }
    // Must be set before the message and cleared after it. SendMessageW returns once the owner has
    // answered, so its additions, check marks and new texts are all in the items before the layout
    // measures them.
    g_preparing = &popup;
    SendMessageW(popup.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&popup), index);
    g_preparing = nullptr;
}

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    if (dc != nullptr && !text.empty())
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
}

// Each item's width: its text, and its key after a gap.
std::vector<int> ItemWidths(HWND bar, PopupState& popup) {
    std::vector<int> widths;
    HDC dc = GetDC(bar);
    if (dc != nullptr)
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    bool checked = false;
    for (const PopupItem& item : popup.items) {
        const auto [label, key] = SplitAtTab(item.text);
        widths.push_back(TextWidth(dc, label) + (key.empty() ? 0 : kKeyGap + TextWidth(dc, key)));
        checked = checked || (item.flags & MF_CHECKED) != 0;
    }
    // One checked item is enough to indent the whole pop-up; with none, the gap is 0.
    popup.checkGap = checked ? TextWidth(dc, std::wstring(kCheckMark) + L" ") : 0;
    if (dc != nullptr)
        ReleaseDC(bar, dc);
    return widths;
}

// One column of pages, when the columns would be wider than `screenWidth`.
SIZE LayOutPages(PopupState& popup, const std::vector<int>& widths, int rows) {
    // Two of the rows go to the paging arrows: 12 rows leave 10 for items, and the height is 12 *
    // 20 + 4 = 244.
    popup.pageRows = std::max(1, rows - 2);
    // Measured over all items, not just the first page, so the pop-up keeps its width while it
    // pages.
    popup.width = *std::max_element(widths.begin(), widths.end()) + 2 * kItemPadding + popup.checkGap + 2;
    popup.first = 0;
    PlacePage(popup);
    return SIZE{popup.width, (popup.pageRows + 2) * kItemHeight + 4};
}

// The items in columns of at most `rows`, so a long pop-up stays between the top bar and the menu bar;
// each column as wide as its widest text. Columns wider together than the screen page instead. Returns
// the pop-up's size.
SIZE LayOutItems(HWND bar, PopupState& popup, int rows, LONG screenWidth) {
    const std::vector<int> widths = ItemWidths(bar, popup);
    // The upper bound is at least 1, as std::clamp requires, because OpenPopup turns away entries
    // without items.
    rows = std::clamp(rows, 1, static_cast<int>(popup.items.size()));
    int left = 0;
    // 25 items at 10 rows make columns of items 0 to 9, 10 to 19 and 20 to 24.
    for (size_t first = 0; first < widths.size(); first += static_cast<size_t>(rows)) {
        const size_t last = std::min(widths.size(), first + static_cast<size_t>(rows));
        // The last column gets 2 pixels more, for the frame at the right edge.
        const int width = *std::max_element(widths.begin() + static_cast<std::ptrdiff_t>(first),
                                            widths.begin() + static_cast<std::ptrdiff_t>(last)) +
                          2 * kItemPadding + popup.checkGap + (last == widths.size() ? 2 : 0);
        for (size_t i = first; i < last; ++i) {
            const auto row = static_cast<LONG>(i - first);
            // Pushed in item order, so rects[i] belongs to items[i], which painting and hit
            // testing rely on.
            popup.rects.push_back(
                RECT{left, 2 + row * kItemHeight, left + width, 2 + (row + 1) * kItemHeight});
        }
        left += width;
    }
    // Paging needs two arrow rows and at least one item row, hence the minimum of 3; with fewer
    // rows the columns stay even when too wide.
    if (left > screenWidth && rows >= 3) {
        popup.rects.clear();
        return LayOutPages(popup, widths, rows);
    }
    return SIZE{left, rows * kItemHeight + 4};
}

}  // namespace

// Moves the page as little as possible: with 10 rows and first = 0, index 12 gives first = 3,
// showing items 3 to 12. A pop-up that doesn't page, or an index of -1, is left alone. Repainting
// is up to the caller.
void ScrollIntoView(PopupState& popup, int index) {
    if (popup.pageRows <= 0 || index < 0)
        return;
    if (index < popup.first)
        popup.first = index;
    else if (index >= popup.first + popup.pageRows)
        popup.first = index - popup.pageRows + 1;
    else
        return;
    PlacePage(popup);
}

// The handle is compared with the address and not dereferenced, so an unrelated value just yields
// null. A full pop-up yields null too, because callers use this to add items.
PopupState* PreparingPopup(HMENU menu) {
    return g_preparing != nullptr && reinterpret_cast<HMENU>(g_preparing) == menu &&
                   g_preparing->items.size() < kMaxPopupItems
               ? g_preparing
               : nullptr;
}

namespace {

// Without the item limit: checking or changing an item adds none, so it also works on a full
// pop-up.
PopupState* PreparingAny(HMENU menu) {
    return g_preparing != nullptr && reinterpret_cast<HMENU>(g_preparing) == menu ? g_preparing : nullptr;
}

}  // namespace

// Returns the earlier MF_CHECKED bit, or -1 when no item matched. MF_BYCOMMAND is 0 and can't be
// tested for, so lookup by position is what gets refused. Ids above 0xFFFF can't match a WORD.
DWORD CheckPreparingItem(HMENU menu, UINT id, UINT check) {
    PopupState* popup = PreparingAny(menu);
    if (popup == nullptr || (check & MF_BYPOSITION) != 0 || id > 0xFFFF)
        return static_cast<DWORD>(-1);
    DWORD previous = static_cast<DWORD>(-1);
    for (PopupItem& item : popup->items) {
        if (item.id != id || (item.flags & MF_POPUP) != 0)
            continue;
        // When several items share the id, all are changed and the first one's earlier state is
        // returned.
        if (previous == static_cast<DWORD>(-1))
            previous = item.flags & MF_CHECKED;
        item.flags = static_cast<WORD>((item.flags & ~MF_CHECKED) | (check & MF_CHECKED));
    }
    return previous;
}

// The required flags include MF_BYCOMMAND, so `position` is a command id here and not an index.
// Items opening a pop-up are passed over, and a changed item keeps its flags, including its check
// mark.
bool ModifyPreparingItem(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    PopupState* popup = PreparingAny(menu);
    if (popup == nullptr || flags != (MF_BYCOMMAND | MF_STRING) || id > 0xFFFF || text == nullptr)
        return false;
    bool found = false;
    for (PopupItem& item : popup->items) {
        if (item.id == position && (item.flags & MF_POPUP) == 0) {
            item.id = static_cast<WORD>(id);
            item.text = text;
            found = true;
        }
    }
    return found;
}

// Opens the drop-down of button `index` and returns its window, or null when the button has no
// menu entry with items. The owner fills the items first, then they are measured, and only then is
// the window created, since its size depends on them.
HWND OpenPopup(HWND bar, const MenuBarState& state, int index) {
    const Button& button = state.buttons[static_cast<size_t>(index)];
    const MENUITEMTEMPLATEW* entry = button.menuItem;
    if (entry == nullptr || (entry->flags & MF_POPUP) == 0 || entry->items == nullptr ||
        entry->itemCount == 0)
        return nullptr;
    // Allocated on the heap before the owner is asked, so the address used as the menu handle is
    // also that of the final state.
    auto popup = std::make_shared<PopupState>(PopupState{state.owner, {}, {}, -1, -1, bar, index});
    FillItems(*popup, *entry, index);
    RECT barRect{};
    GetWindowRect(bar, &barRect);
    // The 4 matches the margins LayOutItems adds, 2 pixels above and 2 below: 250 pixels left over
    // allow 12 rows of 20.
    const SIZE size = LayOutItems(bar, *popup, (barRect.top - SHELL_TOPBAR_HEIGHT - 4) / kItemHeight,
                                  barRect.right - barRect.left);
    // Starts at the button's left edge but shifts left to stay on the bar: a button at 180 with a
    // pop-up 100 wide and the bar ending at 240 gives 140. A pop-up wider than the bar's right
    // edge allows starts at 0 at most.
    LONG left = std::min<LONG>(barRect.left + button.rect.left, std::max<LONG>(0, barRect.right - size.cx));
    RECT rect{left, barRect.top - size.cy, left + size.cx, barRect.top};
    HWND window =
        user32::CreateInternalWindow(user32::WindowKind::Popup, PopupProc, L"", rect, bar, WS_POPUP, 0);
    user32::Find(window)->shellData = std::move(popup);
    // Capture sends taps beyond the pop-up to PopupProc as well, which is how a tap outside can
    // close it.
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
        // Starts at y = 2 so the grey line along the bar's top stays visible.
        if (lit)
            Fill(dc, RECT{button.rect.left, 2, button.rect.right, button.rect.bottom}, kHighlightColour);
        PrepareText(dc, lit ? kHighlightText : button.enabled ? kBarText : kDisabledText);
        // A copy, because DrawTextW takes a rectangle it may write to and the state is const here.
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
    // Worked out for every message, but meaningful just for the two stylus cases, where lParam
    // holds a position.
    int at = ButtonAt(*state, SignedX(lParam), SignedY(lParam));
    switch (msg) {
        case WM_PAINT:
            PaintBar(hwnd, *state);
            return 0;
        case WM_LBUTTONDOWN:
            // A disabled button counts as no button, so its release sends nothing.
            state->pressed = at >= 0 && state->buttons[at].enabled ? at : -1;
            // Drop-down buttons act on the press, plain ones on the release. The press is
            // forgotten before the pop-up opens, so a later release on the bar can't also send the
            // button's command.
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
    // Checks the two header words before reading the count from them: 3 buttons need 2 + 7 * 3 =
    // 23 words, or 46 bytes.
    if (count < 2 || count < 2 + kWordsPerButton * w[1])
        return false;
    const ResourceEntry* menuEntry = FindModuleResource(instance, RT_MENU, w[0]);
    // A missing menu is no failure: the buttons are still made, with a null item, and OpenPopup
    // then returns null for them.
    auto menu = menuEntry != nullptr ? static_cast<const MENUTEMPLATEW*>(menuEntry->data) : nullptr;
    for (WORD i = 0; i < w[1]; ++i) {
        const WORD* b = w + 2 + kWordsPerButton * i;
        wchar_t caption[64] = L"";
        // The buffer starts empty, so a string that isn't found leaves an empty caption; longer
        // ones are cut to 63 characters and the terminator.
        LoadStringW(instance, b[4], caption, 64);
        const MENUITEMTEMPLATEW* item = menu != nullptr && menu->items != nullptr && b[6] < menu->itemCount
                                            ? &menu->items[b[6]]
                                            : nullptr;
        buttons.push_back(
            Button{b[1], (b[2] & TBSTATE_ENABLED) != 0, (b[3] & TBSTYLE_DROPDOWN) != 0, caption, item, {}});
    }
    return true;
}

// Places the buttons side by side from the left: a caption 30 pixels wide makes a button of 30 + 2
// * 8 = 46. Without a device context the captions measure 0 and just the padding remains.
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

// Everything that can be refused is checked before the window is created, so a FALSE return leaves
// no bar behind and hwndMB untouched.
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
    // Needs the bar's window for measuring, and must come before the buttons are moved into the
    // state below.
    shell::LayOutButtons(bar, buttons, SHELL_MENUBAR_HEIGHT);
    user32::Find(bar)->shellData =
        std::make_shared<shell::MenuBarState>(shell::MenuBarState{parent->handle, std::move(buttons)});
    info->hwndMB = bar;
    user32::SetMenuKeyHandler(shell::MenuKey);
    return TRUE;
}

// Works only while the owner answers WM_INITMENUPOPUP, with the handle from that message's wParam,
// and takes plain text items alone.
BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
    shell::PopupState* popup = shell::PreparingPopup(menu);
    if (popup == nullptr || flags != MF_STRING || id > 0xFFFF || text == nullptr)
        return FALSE;
    popup->items.push_back(shell::PopupItem{MF_STRING, static_cast<WORD>(id), text});
    return TRUE;
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT id, UINT check) {
    return shell::CheckPreparingItem(menu, id, check);
}

BOOL WINAPI ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    return shell::ModifyPreparingItem(menu, position, flags, id, text) ? TRUE : FALSE;
}

// A position equal to the item count is allowed and appends; later items move down by one.
BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    shell::PopupState* popup = shell::PreparingPopup(menu);
    if (popup == nullptr || flags != (MF_BYPOSITION | MF_STRING) || id > 0xFFFF || text == nullptr ||
        position > popup->items.size())
        return FALSE;
    popup->items.insert(popup->items.begin() + static_cast<std::ptrdiff_t>(position),
                        shell::PopupItem{MF_STRING, static_cast<WORD>(id), text});
    return TRUE;
}
