// The drawing tools the precise view's files share: fonts at the layout's sizes, brushes, filled boxes
// and text, tabular numbers. Internal to display/Precise*.cpp.
#pragma once

#include <string>

#include "display/PreciseLayout.h"
#include "win32/windows.h"

namespace precise {

inline constexpr COLORREF White = RGB(255, 255, 255);
inline constexpr COLORREF Grey = RGB(110, 110, 110);
inline constexpr COLORREF DarkGrey = RGB(60, 60, 60);
inline constexpr COLORREF Green = RGB(0, 230, 60);
inline constexpr COLORREF Yellow = RGB(255, 210, 0);
inline constexpr COLORREF Red = RGB(255, 60, 30);
inline constexpr COLORREF ErrorBarColour = RGB(90, 140, 255);
inline constexpr COLORREF CentreColour = RGB(120, 200, 255);
inline constexpr COLORREF PipeColour = RGB(0, 200, 255);

struct Fonts {
    HFONT note = nullptr;
    HFONT medium = nullptr;
    HFONT small = nullptr;
};

// The fonts for a layout's cell sizes: made when the sizes change, the previous ones deleted.
const Fonts& FontsFor(const PreciseLayout& layout);
// The widest note name's width over its cell height in the note's font.
double NoteWidthPerCell();

HBRUSH Brush(COLORREF colour);
void Fill(LONG left, LONG top, LONG right, LONG bottom, COLORREF colour);
void Text(const std::wstring& text, RECT rect, HFONT font, COLORREF colour, UINT format);
// Text whose digits, signs and figure spaces each take the widest digit's cell, so a number keeps its
// width and its digits their places as it changes. DT_LEFT, DT_CENTER or DT_RIGHT; vertically centred.
void TabularText(const std::wstring& text, const RECT& rect, HFONT font, COLORREF colour, UINT align);
// The width TabularText gives `text`.
LONG TabularWidth(const std::wstring& text, HFONT font);
// The width of plain text in `font`.
LONG TextWidth(const std::wstring& text, HFONT font);

COLORREF TuneColour(double cents);

}  // namespace precise
