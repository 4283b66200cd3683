// Dialogs drawn from their templates with our own GDI: static texts (left or centred, wrapped at word
// boundaries, optionally boxed) and icons, placed in dialog units of the system font.
#include <algorithm>
#include <string>
#include <vector>

#include "core/gdi32/Surface.h"
#include "core/user32/Resources.h"
#include "core/user32/Screen.h"
#include "core/user32/WindowTable.h"

namespace platform::user32 {
namespace {

constexpr COLORREF kDialogBackground = RGB(255, 255, 255);
constexpr COLORREF kDialogText = RGB(0, 0, 0);
constexpr int kMessageMargin = 8;

// A static control's text as shown: without SS_NOPREFIX a single '&' marks a mnemonic and is not shown.
std::wstring ShownText(LPCWSTR text, bool noPrefix) {
    // A doubled '&' skips to its second character and shows once, so "A&&B" becomes "A&B" while
    // "&File" becomes "File". A lone '&' at the end is dropped too, since the character after it
    // is the terminator.
    std::wstring out;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        if (!noPrefix && *c == L'&') {
            if (c[1] == L'&')
                ++c;
            else
                continue;
        }
        out += *c;
    }
    return out;
}

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Lines that fit `width`: breaks at blanks, at '\n', and inside a word that is wider than a line.
std::vector<std::wstring> WrapLines(HDC dc, const std::wstring& text, int width) {
    // Each pass ends a line, adds a word to `line`, or cuts a piece off a long word. If a line
    // holds five equally wide letters, "ab cdefghij" gives "ab", "cdefg" and "hij".
    std::vector<std::wstring> lines;
    std::wstring line;
    size_t i = 0;
    // The bound includes text.size() so that one last pass pushes the unfinished line; empty text
    // therefore yields one empty line.
    while (i <= text.size()) {
        if (i == text.size() || text[i] == L'\n') {
            lines.push_back(line);
            line.clear();
            ++i;
            continue;
        }
        // At a blank the word is empty, so a second blank in a row survives inside a line, while
        // blanks at the start of a line vanish.
        size_t end = text.find_first_of(L" \n", i);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring word = text.substr(i, end - i);
        std::wstring candidate = line;
        if (!candidate.empty())
            candidate += L' ';
        candidate += word;
        // A single character is accepted on an empty line even when it is too wide, because it
        // cannot be cut any further.
        if (TextWidth(dc, candidate) <= width || (line.empty() && word.size() <= 1)) {
            line = candidate;
        } else if (!line.empty()) {
            // `i` stays on the word; with `line` now empty the next pass cannot come back here, so
            // the loop still advances.
            lines.push_back(line);
            line.clear();
            continue;  // the word starts the next line
        } else {
            // Starting at 1 consumes at least one character per pass, however narrow the width.
            // The rest of the word is measured again as a word of its own.
            size_t fit = 1;  // a word wider than the line is cut where it overflows
            while (fit < word.size() && TextWidth(dc, word.substr(0, fit + 1)) <= width) ++fit;
            lines.push_back(word.substr(0, fit));
            i += fit;
            continue;
        }
        // Only a blank is stepped over; a '\n' is left for the next pass, which ends the line
        // there.
        i = end < text.size() && text[end] == L' ' ? end + 1 : end;
    }
    return lines;
}

void DrawWrapped(HDC dc, const std::wstring& text, const RECT& box, bool centred) {
    // The line height comes from the font selected in `dc`, so callers select theirs first.
    SIZE line{};
    GetTextExtentPoint32W(dc, L"Ay", 2, &line);
    int y = box.top;
    for (const std::wstring& each : WrapLines(dc, text, box.right - box.left)) {
        // Only a line's top is tested, so the last line drawn may reach below the box.
        if (y >= box.bottom)
            break;
        int x = centred ? box.left + (box.right - box.left - TextWidth(dc, each)) / 2 : box.left;
        ExtTextOutW(dc, x, y, 0, nullptr, each.c_str(), static_cast<UINT>(each.size()), nullptr);
        y += line.cy;
    }
}

// The largest image that fits the control, else the smallest; drawn at its own size, clipped to the control.
void DrawIcon(gdi::Surface& store, const ICONGROUPW& group, const RECT& box) {
    const ICONIMAGEW* best = nullptr;
    for (WORD i = 0; i < group.imageCount; ++i) {
        const ICONIMAGEW& image = group.images[i];
        if (image.pixels == nullptr || image.palette == nullptr)
            continue;
        bool fits = image.width <= box.right - box.left;
        // Only widths are compared. For a control 32 wide and images of 16, 48 and 32, the 16 is
        // taken first, 48 is passed over and 32 replaces 16. Among images that are all too wide,
        // the narrowest wins.
        if (best == nullptr || (fits && (best->width > box.right - box.left || image.width > best->width)) ||
            (!fits && best->width > box.right - box.left && image.width < best->width)) {
            best = &image;
        }
    }
    if (best == nullptr)
        return;
    // The pixels are written straight into the store, so the rows have to be marked here;
    // ComposeAndPresent otherwise composes only rows known to have been written. The sum is 64-bit
    // so that it cannot overflow.
    gdi::MarkRows(store, box.top, int64_t{box.top} + best->height);
    for (int y = 0; y < best->height; ++y) {
        for (int x = 0; x < best->width; ++x) {
            int sx = box.left + x, sy = box.top + y;
            size_t at = static_cast<size_t>(y) * best->width + x;
            // Limits drawing to where the control and the store overlap, which also keeps the
            // index into store.pixels in range.
            if (sx < std::max<LONG>(0, box.left) || sx >= std::min<LONG>(store.width, box.right) ||
                sy < std::max<LONG>(0, box.top) || sy >= std::min<LONG>(store.height, box.bottom)) {
                continue;
            }
            if (best->transparent != nullptr && best->transparent[at] != 0)
                continue;
            // The mask keeps the palette index within 0 to 15.
            store.pixels[static_cast<size_t>(sy) * store.width + sx] =
                gdi::PixelOf(best->palette[best->pixels[at] & 0x0F]);
        }
    }
}

RECT ItemRect(const DLGITEMTEMPLATEW& item) {
    SIZE base = DialogBaseUnits();
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height.
    // With a base of 6 x 13, x = 10 gives 15 pixels and y = 8 gives 13; fractions are dropped.
    LONG x = item.x * base.cx / 4, y = item.y * base.cy / 8;
    return RECT{x, y, x + item.cx * base.cx / 4, y + item.cy * base.cy / 8};
}

void DrawItem(user32::Window& dialog, const DLGITEMTEMPLATEW& item) {
    if ((item.style & WS_VISIBLE) == 0)
        return;
    RECT box = ItemRect(item);
    if ((item.style & 0x0F) == SS_ICON) {
        // Icons go directly into the dialog's store, so this branch returns before a DC is made.
        HICON icon = LoadIconW(dialog.instance, MAKEINTRESOURCEW(item.iconId));
        if (const ICONGROUPW* group = user32::IconGroupOf(icon))
            DrawIcon(*dialog.store, *group, box);
        return;
    }
    HDC dc = gdi::CreateSurfaceDC(dialog.store, POINT{0, 0}, box);
    if (dc == nullptr)
        return;
    // Wrapping and centring measure with this font, the same one the dialog units are derived
    // from.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetTextColor(dc, kDialogText);
    SetBkMode(dc, TRANSPARENT);
    bool boxed = (item.style & WS_BORDER) != 0 || (item.dwExtendedStyle & WS_EX_CLIENTEDGE) != 0;
    RECT textBox = box;
    if (boxed) {
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        textBox = RECT{box.left + 2, box.top + 1, box.right - 2, box.bottom - 1};
    }
    if (item.title != nullptr) {
        DrawWrapped(dc, ShownText(item.title, (item.style & SS_NOPREFIX) != 0), textBox,
                    (item.style & 0x0F) == SS_CENTER);
    }
    gdi::DestroySurfaceDC(dc);
}

}  // namespace

SIZE DialogBaseUnits() {
    // Measured once and kept; a zero width means not measured yet, which the minimum of 1 below
    // keeps distinct from a real result.
    static SIZE base{};
    if (base.cx != 0)
        return base;
    HDC dc = GetDC(nullptr);
    if (dc == nullptr)
        return SIZE{4, 8};  // not cached: no DC to measure with yet
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The 52 letters are averaged with rounding to the nearest pixel: a total of 338 gives 13 per
    // pair, then (13 + 1) / 2 = 7.
    base = SIZE{std::max<LONG>(1, (size.cx / 26 + 1) / 2), std::max<LONG>(1, size.cy)};
    return base;
}

RECT DialogRect(const DLGTEMPLATEW& t) {
    SIZE base = DialogBaseUnits();
    RECT work = user32::WorkArea();
    LONG x = work.left + t.x * base.cx / 4, y = work.top + t.y * base.cy / 8;
    // A negative width or height in the template becomes an empty extent instead of an inverted
    // rectangle.
    return RECT{x, y, x + std::max(0, t.cx * base.cx / 4), y + std::max(0, t.cy * base.cy / 8)};
}

void PaintDialog(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    user32::Window* dialog = user32::Find(hwnd);
    if (dc == nullptr || dialog == nullptr)
        return;
    HBRUSH background = CreateSolidBrush(kDialogBackground);
    // The background goes first because texts are drawn transparently and would otherwise mix with
    // what was there.
    FillRect(dc, &ps.rcPaint, background);
    DeleteObject(background);
    // The kind decides how shellData is read: the cast to a string holds only for message boxes.
    if (dialog->kind == user32::WindowKind::MessageBox) {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SetTextColor(dc, kDialogText);
        SetBkMode(dc, TRANSPARENT);
        auto text = std::static_pointer_cast<std::wstring>(dialog->shellData);
        RECT box{kMessageMargin, kMessageMargin, ps.rcPaint.right - kMessageMargin,
                 ps.rcPaint.bottom - kMessageMargin};
        if (text)
            DrawWrapped(dc, *text, box, false);
    } else if (const DLGTEMPLATEW* t = dialog->dialogTemplate) {
        // Items are painted in template order, so a later one covers an earlier one where they
        // overlap.
        for (WORD i = 0; i < t->cdit; ++i) DrawItem(*dialog, t->items[i]);
    }
    EndPaint(hwnd, &ps);
}

}  // namespace platform::user32
