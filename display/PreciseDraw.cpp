#include "display/PreciseDraw.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "display/DrawingSurface.h"
#include "display/PreciseText.h"
#include "display/PreciseViewModel.h"

namespace precise {
namespace {

HFONT MakeFont(int height, int weight) {
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    font.lfHeight = height;
    font.lfWidth = 0;
    font.lfWeight = weight;
    return CreateFontIndirectW(&font);
}

struct Made {
    int32_t note = 0, medium = 0, small = 0;
    Fonts fonts;
};

void Delete(Fonts& fonts) {
    for (HFONT f : {fonts.note, fonts.medium, fonts.small}) {
        if (f != nullptr) {
            DeleteObject(f);
        }
    }
    fonts = {};
}

// One character's advance in `font`.
LONG Advance(wchar_t c, HFONT font) {
    HGDIOBJ previous = SelectObject(DrawingSurface, font);
    SIZE size{};
    GetTextExtentPoint32W(DrawingSurface, &c, 1, &size);
    SelectObject(DrawingSurface, previous);
    return size.cx;
}

// The widest tabular character of each font in use (handles are reused once deleted, so the list is
// emptied whenever the fonts are made again).
std::vector<std::pair<HFONT, LONG>>& KnownCells() {
    static std::vector<std::pair<HFONT, LONG>> known;
    return known;
}

// The widest digit: every tabular character is drawn centred in a cell this wide (a sign a little wider
// than a digit keeps its own width inside its neighbours' side bearings).
LONG FigureCell(HFONT font) {
    auto& known = KnownCells();
    for (const auto& [f, cell] : known) {
        if (f == font) {
            return cell;
        }
    }
    LONG cell = 0;
    for (wchar_t c : std::wstring(L"0123456789")) {
        cell = std::max(cell, Advance(c, font));
    }
    known.emplace_back(font, cell);
    return cell;
}

}  // namespace

const Fonts& FontsFor(const PreciseLayout& layout) {
    static Made made;
    if (made.note != layout.noteCell || made.medium != layout.mediumCell || made.small != layout.smallCell) {
        Delete(made.fonts);
        KnownCells().clear();
        made = {layout.noteCell, layout.mediumCell, layout.smallCell,
                Fonts{MakeFont(layout.noteCell, FW_BOLD), MakeFont(layout.mediumCell, FW_BOLD),
                      MakeFont(layout.smallCell, FW_NORMAL)}};
    }
    return made.fonts;
}

double NoteWidthPerCell() {
    // Measured once on a large cell, where whole-pixel advances hardly round; the widest names are a sharp
    // with a two-digit-wide octave at most ("G#8", "A#-1" does not occur in the view's range).
    static const double perCell = [] {
        constexpr int Cell = 400;
        HFONT font = MakeFont(Cell, FW_BOLD);
        LONG widest = 0;
        for (const wchar_t* name : {L"G#8", L"A#4", L"D#7", L"C#0"}) {
            widest = std::max(widest, TextWidth(name, font));
        }
        DeleteObject(font);
        return widest > 0 ? static_cast<double>(widest) / Cell : 2.0;
    }();
    return perCell;
}

HBRUSH Brush(COLORREF colour) {
    static std::vector<std::pair<COLORREF, HBRUSH>> made;
    for (const auto& [c, brush] : made) {
        if (c == colour) {
            return brush;
        }
    }
    made.emplace_back(colour, CreateSolidBrush(colour));
    return made.back().second;
}

void Fill(LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
    const RECT r{left, top, right, bottom};
    FillRect(DrawingSurface, &r, Brush(colour));
}

void Text(const std::wstring& text, RECT rect, HFONT font, COLORREF colour, UINT format) {
    HGDIOBJ previous = SelectObject(DrawingSurface, font);
    SetTextColor(DrawingSurface, colour);
    SetBkMode(DrawingSurface, TRANSPARENT);
    DrawTextW(DrawingSurface, text.c_str(), static_cast<int>(text.size()), &rect,
              format | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(DrawingSurface, previous);
}

LONG TextWidth(const std::wstring& text, HFONT font) {
    HGDIOBJ previous = SelectObject(DrawingSurface, font);
    SIZE size{};
    GetTextExtentPoint32W(DrawingSurface, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(DrawingSurface, previous);
    return size.cx;
}

LONG TabularWidth(const std::wstring& text, HFONT font) {
    const LONG cell = FigureCell(font);
    LONG width = 0;
    for (wchar_t c : text) {
        width += IsTabular(c) ? cell : Advance(c, font);
    }
    return width;
}

void TabularText(const std::wstring& text, const RECT& rect, HFONT font, COLORREF colour, UINT align) {
    const LONG cell = FigureCell(font);
    const LONG width = TabularWidth(text, font);
    LONG x = align == DT_CENTER  ? (rect.left + rect.right - width) / 2
             : align == DT_RIGHT ? rect.right - width
                                 : rect.left;
    // Runs of other characters are drawn whole (kerned as the font says); a tabular one centred in its cell.
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && IsTabular(text[end]) == IsTabular(text[i])) {
            ++end;
        }
        const std::wstring run = text.substr(i, end - i);
        if (IsTabular(text[i])) {
            for (wchar_t c : run) {
                if (c != FigureSpace) {
                    Text(std::wstring(1, c), RECT{x, rect.top, x + cell, rect.bottom}, font, colour,
                         DT_CENTER | DT_VCENTER | DT_NOCLIP);
                }
                x += cell;
            }
        } else {
            const LONG w = TextWidth(run, font);
            Text(run, RECT{x, rect.top, x + w, rect.bottom}, font, colour, DT_LEFT | DT_VCENTER | DT_NOCLIP);
            x += w;
        }
        i = end;
    }
}

COLORREF TuneColour(double cents) {
    const TuneState tune = TuneOf(cents);
    return tune == TuneState::InTune ? Green : tune == TuneState::Close ? Yellow : Red;
}

}  // namespace precise
