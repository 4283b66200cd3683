/*
 * Paints one reading over the frame, region by region. The keyboard is redrawn at each call, while
 * the bar meter and note text blacken and refill their regions only for an accepted note. The
 * quality line and waiting text go straight onto the trace band without clearing it, so the trace
 * must already be there. Text colour, background mode and pens stay set on the shared surface from
 * one function to the next, so the drawing order decides how the quality line looks; fonts are put
 * back after use.
 */
#include "display/TunerReadout.h"

#include <cmath>
#include <cwchar>
#include <initializer_list>

#include "display/DrawingSurface.h"
#include "records/SharedTypes.h"

namespace {

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF NoteNameColour = RGB(255, 255, 100);
constexpr COLORREF WaitingColour = RGB(0, 255, 0);
constexpr int TextX = 10;  // left end of the frequency and quality lines
constexpr int32_t BarSlots = 11;
// Nine of the eleven slots are used, which leaves one empty below the bars and one above.
// CentreBar is the middle of indices 0 to 8 and must move if this count changes.
constexpr int32_t BarsDrawn = 9;
constexpr int32_t CentreBar = 4;
constexpr int32_t BarRightMargin = 20;
constexpr wchar_t WaitingText[] = L"Waiting for Note ...";

HBRUSH StockBrush(int brush) {
    return static_cast<HBRUSH>(GetStockObject(brush));
}

// The two characters of a note's name, a natural note's letter followed by a blank.
struct NoteName {
    WCHAR text[3];
};
// An index outside 0 to 11 falls back to the first name, so the table is never read past its ends.
NoteName NameOf(int32_t noteIndex) {
    const size_t i = (noteIndex >= 0 && noteIndex < 12) ? static_cast<size_t>(noteIndex) : 0;
    return {{static_cast<WCHAR>(NoteNames[2 * i]), static_cast<WCHAR>(NoteNames[2 * i + 1]), 0}};
}

// Unlike NameOf, an index out of range lights nothing. Note 1 has no white key and black key 0, so
// only the call with white = false and key = 0 returns true.
bool KeyIsLit(const TunerReading& reading, bool white, int32_t key) {
    if (reading.Waiting || reading.NoteIndex < 0 || reading.NoteIndex >= 12) {
        return false;
    }
    const int32_t n = reading.NoteIndex;
    return white ? (NoteIsWhite[n] == 1 && NoteWhiteKey[n] == key)
                 : (NoteIsWhite[n] == 0 && NoteBlackKey[n] == key);
}

void DrawTextLine(int x, int y, const WCHAR* text) {
    ExtTextOutW(DrawingSurface, x, y, 0, nullptr, text, static_cast<UINT>(wcslen(text)), nullptr);
}

}  // namespace

void DrawKeyboard(const TunerReading& reading, const ScreenLayoutRecord& layout) {
    const RECT& keys = layout.KeyboardRect;
    // The black ground shows through as the gaps between keys and as the columns the division
    // leaves over: 240 pixels give keys of 34, and the last two columns stay black.
    FillRect(DrawingSurface, &keys, StockBrush(BLACK_BRUSH));
    for (int32_t i = 0; i < 7; ++i) {
        // One black column between neighbouring white keys.
        const LONG left = i == 0 ? keys.left : keys.left + i * layout.KeyWidth + 1;
        const RECT key{left, keys.top, keys.left + (i + 1) * layout.KeyWidth, keys.bottom};
        FillRect(DrawingSurface, &key, KeyIsLit(reading, true, i) ? KeyLitBrush : StockBrush(WHITE_BRUSH));
    }
    // Black keys take the upper half, centred on the first column of the next white key; G# reaches past
    // the last white key.
    const auto halfWidth = static_cast<LONG>(static_cast<uint32_t>(layout.BlackKeyWidth) >> 1);
    // Keys 1 and 4 are skipped because B-C and E-F have no black key between them. This loop must
    // follow the white one, whose keys it overlaps: at a key width of 34, black key 0 covers
    // columns 24 to 45.
    for (const int32_t j : {0, 2, 3, 5, 6}) {
        const LONG edge = keys.left + (j + 1) * layout.KeyWidth;
        const RECT key{edge + 1 - halfWidth, keys.top, edge + 1 + halfWidth, (keys.top + keys.bottom) / 2};
        FillRect(DrawingSurface, &key, KeyIsLit(reading, false, j) ? KeyLitBrush : StockBrush(BLACK_BRUSH));
    }
}

int32_t BarLength(float magnitude, float inverseMax, float span) {
    const float length = (magnitude * inverseMax) * span;
    // The bound is the largest float below 2^31. Converting NaN or a value outside the int32_t
    // range is undefined, so such lengths are dropped before the cast.
    if (!std::isfinite(length) || std::fabs(length) >= 2147483520.0f) {
        return 0;
    }
    return static_cast<int32_t>(length);
}

void DrawBarMeter(const TunerReading& reading, const ScreenLayoutRecord& layout) {
    const RECT& meter = layout.BarRect;
    FillRect(DrawingSurface, &meter, StockBrush(BLACK_BRUSH));
    const int32_t barHeight = (meter.bottom - meter.top) / BarSlots;
    SetTextColor(DrawingSurface, White);
    HGDIOBJ previousFont = SelectObject(DrawingSurface, LabelFont);

    // Exactly zero bins have no scale: the meter stays black.
    if (reading.NeighbourMax > 0.0f) {
        const float inverseMax = 1.0f / reading.NeighbourMax;
        const float span = static_cast<float>(meter.right - meter.left - BarRightMargin);
        const LONG right = meter.right - BarRightMargin;
        const NoteName name = NameOf(reading.NoteIndex);
        for (int32_t j = 0; j < BarsDrawn; ++j) {
            // The strongest neighbour fills the span and the others are in proportion: a bin of
            // 0.5 against a maximum of 2.0 over 60 pixels gives 15.
            const int32_t length = BarLength(reading.NeighbourBins[j], inverseMax, span);
            // Bars share their right edge and grow to the left, with bin 0 lowest. The + 1 leaves
            // one black row between neighbours.
            RECT bar{right - length, meter.bottom - (j + 2) * barHeight + 1, right,
                     meter.bottom - (j + 1) * barHeight};
            if (j == CentreBar) {
                FillRect(DrawingSurface, &bar, CentreBarBrush);
                DrawTextW(DrawingSurface, name.text, 2, &bar, DT_VCENTER | DT_RIGHT);
            } else {
                FillRect(DrawingSurface, &bar, BarBrush);
            }
        }
    }
    // The quality line selects no font of its own and would otherwise come out in LabelFont.
    SelectObject(DrawingSurface, previousFont);
}

void DrawNoteText(const TunerReading& reading, const ScreenLayoutRecord& layout) {
    // A copy, because DrawTextW takes a rectangle it may write to and the layout is const.
    RECT note = layout.NoteRect;
    FillRect(DrawingSurface, &note, StockBrush(BLACK_BRUSH));
    SetTextColor(DrawingSurface, White);
    SetBkMode(DrawingSurface, TRANSPARENT);
    WCHAR line[64];
    wsprintfW(line, L"f=%5.1fHz", static_cast<double>(reading.Frequency));
    DrawTextLine(TextX, note.top, line);

    HGDIOBJ previousFont = SelectObject(DrawingSurface, NoteFont);
    SetTextColor(DrawingSurface, NoteNameColour);
    const NoteName name = NameOf(reading.NoteIndex);
    DrawTextW(DrawingSurface, name.text, 2, &note, DT_CENTER | DT_VCENTER);
    SelectObject(DrawingSurface, previousFont);
    // The frame comes after the fill and the text so that neither covers it. FramePen stays
    // selected afterwards.
    SelectObject(DrawingSurface, FramePen);
    Polyline(DrawingSurface, layout.NoteFrame, 5);
}

// After an accepted note the text is in NoteNameColour, which DrawNoteText set last; while waiting
// it keeps the colour from the call before.
void DrawQualityLine(const TunerReading& reading, const ScreenLayoutRecord& layout) {
    WCHAR line[64];
    wsprintfW(line, L"Q=%5.3f", static_cast<double>(reading.Quality));
    DrawTextLine(TextX, layout.TraceRect.top, line);
}

void DrawWaitingText(const ScreenLayoutRecord& layout) {
    SetTextColor(DrawingSurface, WaitingColour);
    SetBkMode(DrawingSurface, TRANSPARENT);
    RECT band = layout.TraceRect;
    // 20 is the length of WaitingText without its terminator; change both together.
    DrawTextW(DrawingSurface, WaitingText, 20, &band, DT_BOTTOM | DT_CENTER);
}

// The waiting text comes last, so its green reaches the quality line only at the next call, and
// only if that reading is waiting too.
void DrawTunerReadout(const TunerReading& reading, const ScreenLayoutRecord& layout) {
    DrawKeyboard(reading, layout);
    if (!reading.Waiting) {
        DrawBarMeter(reading, layout);
        DrawNoteText(reading, layout);
    }
    DrawQualityLine(reading, layout);
    if (reading.Waiting) {
        DrawWaitingText(layout);
    }
}
