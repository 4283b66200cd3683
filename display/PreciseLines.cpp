// The precise view's lines of words: the string row, the settings, the input level, the notice lines over
// the strip and the overlay of the keys.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/DrawingSurface.h"
#include "display/PreciseParts.h"
#include "display/PreciseText.h"
#include "display/PreciseView.h"  // SettingsInk

namespace precise {
namespace {

constexpr double LevelFloorDb = -60.0;  // the meter's left end; its ticks at -40 and -20 dB
constexpr COLORREF OverlayBackground = RGB(16, 16, 44);

// DrawStrip fills its ground with the same RGB, so the patches behind the words merge into the
// strip; change both together.
constexpr COLORREF StripBackground = RGB(20, 20, 20);

// Lines of `text` wrapped at blanks into `rect` from its top, on the strip's own background so the
// cents under them do not cross the words; returns the height they took.
LONG Wrapped(const std::wstring& text, const RECT& rect, HFONT font, COLORREF colour) {
    HGDIOBJ previous = SelectObject(DrawingSurface, font);
    // Into no rows at all: nothing is drawn, and the lines' height comes back.
    RECT measured{rect.left, rect.top, rect.right, rect.top};
    const int height = DrawTextW(DrawingSurface, text.c_str(), static_cast<int>(text.size()), &measured,
                                 DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    // The patch stops at the rectangle's bottom but the returned height does not, so after a text
    // too tall for the room DrawLines finds its next top at or past the bottom and adds nothing
    // more.
    Fill(rect.left, rect.top, rect.right, std::min<LONG>(rect.top + height, rect.bottom), StripBackground);
    SetTextColor(DrawingSurface, colour);
    SetBkMode(DrawingSurface, TRANSPARENT);
    RECT r = rect;
    DrawTextW(DrawingSurface, text.c_str(), static_cast<int>(text.size()), &r,
              DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(DrawingSurface, previous);
    return height;
}

std::wstring CellText(const StringCell& cell) {
    const std::wstring name = Widen(cell.name);
    return cell.way == TuneWay::Down ? name + L" \u2193" : cell.way == TuneWay::Up ? name + L" \u2191" : name;
}

// Keeps one font and makes it again only when the cell height changes. The handle stays owned
// here: callers must not delete it, nor keep it over a call with another height, which deletes it.
// `made` starts at 0, so a height of 0 on the first call would return null; DrawKeyOverlay asks
// for at least 8.
HFONT OverlayFont(int32_t cell) {
    static int32_t made = 0;
    static HFONT font = nullptr;
    if (made != cell) {
        if (font != nullptr) {
            DeleteObject(font);
        }
        LOGFONTW logfont{};
        GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(logfont), &logfont);
        // A positive height asks for the whole cell, a negative one for the characters alone; the
        // overlay's rows are spaced by the cell.
        logfont.lfHeight = cell;
        logfont.lfWidth = 0;
        logfont.lfWeight = FW_NORMAL;
        font = CreateFontIndirectW(&logfont);
        made = cell;
    }
    return font;
}

}  // namespace

// Splits the row evenly among the cells StringRow returns and draws nothing without strings or
// when the layout left the row empty. When not `live` a lit string is dark grey whatever its
// cents, so an old reading does not pass for a current one.
void DrawStringRow(const PreciseLayout& l, const Fonts& fonts, const PreciseViewState& state,
                   const tuning::Tuning& tuning, bool live) {
    const std::vector<StringCell> row = StringRow(state, tuning);
    if (row.empty() || l.StringsRect.bottom <= l.StringsRect.top) {
        return;
    }
    const LONG left = l.StringsRect.left + l.margin, right = l.StringsRect.right - l.margin;
    // The whole-number division leaves any spare pixels at the right end: 228 pixels for 5 strings
    // give cells of 45 and 3 pixels over.
    const LONG width = (right - left) / static_cast<LONG>(row.size());
    const LONG pad = Scaled(l, 1);
    for (size_t i = 0; i < row.size(); ++i) {
        const LONG x = left + static_cast<LONG>(i) * width;
        const RECT cell{x + pad, l.StringsRect.top + pad, x + width - pad, l.StringsRect.bottom - pad};
        COLORREF ink = SettingsInk;
        if (row[i].lit) {
            // Within its reach the string shows the tune's colour; beyond, it says which way to go.
            const COLORREF fill = !live                         ? DarkGrey
                                  : row[i].way == TuneWay::None ? TuneColour(state.shown.cents)
                                                                : Yellow;
            Fill(cell.left, cell.top, cell.right, cell.bottom, fill);
            ink = RGB(0, 0, 0);
        }
        Text(CellText(row[i]), cell, fonts.small, ink, DT_CENTER | DT_VCENTER);
    }
}

// Writes the pieces from left to right, moving `r.left` past each one, so a long piece leaves less
// room for those after it. An empty piece takes neither width nor gap.
void DrawSettings(const PreciseLayout& l, const Fonts& fonts, const PreciseSettings& settings) {
    const SettingsPieces p = SettingsOf(settings.tuning);
    RECT r = l.SettingsRect;
    const LONG gap = TextWidth(L"  ", fonts.small);
    const auto piece = [&](const std::wstring& text, COLORREF ink) {
        if (text.empty()) {
            return;
        }
        Text(text, r, fonts.small, ink, DT_LEFT | DT_VCENTER);
        r.left += TextWidth(text, fonts.small) + gap;
    };
    // An A4 other than 440 Hz and a transposing instrument are what a stray key changes unseen: they stand
    // out.
    piece(p.a4, p.a4Unusual ? Yellow : SettingsInk);
    piece(p.instrument, SettingsInk);
    piece(p.temperament, SettingsInk);
    // SettingsOf leaves this empty at zero semitones, so the yellow shows only for a transposing
    // instrument.
    piece(p.transposition, Yellow);
}

void DrawLevel(const PreciseLayout& l, const Fonts& fonts, const PreciseSettings& settings) {
    (void)fonts;
    const RECT& r = l.LevelRect;
    if (r.right - r.left < 4) {
        return;
    }
    Fill(r.left, r.top, r.right, r.bottom, DarkGrey);
    // An infinite or NaN level, such as the -inf of digital silence, counts as the floor and
    // leaves the bar empty.
    const double db = std::isfinite(settings.inputDbfs) ? settings.inputDbfs : LevelFloorDb;
    // The bar is linear in dB: -15 dB is 45 of the 60 dB above the floor, a share of 0.75, so 30
    // pixels of a 40-pixel bar. The clamp keeps levels outside the range within the bar.
    const double share = std::clamp((db - LevelFloorDb) / -LevelFloorDb, 0.0, 1.0);
    const auto filled = static_cast<LONG>(std::lround(share * (r.right - r.left)));
    // Clipping takes precedence over the level's own colour, so the bar can be red at a low
    // reading.
    const COLORREF colour = settings.inputClipping ? Red : db > -6.0 ? Yellow : Green;
    Fill(r.left, r.top, r.left + filled, r.bottom, colour);
    // The ticks go on after the fill so that they stay visible across it. In a 40-pixel bar they
    // stand 13 and 27 pixels from the left.
    for (const double tick : {-40.0, -20.0}) {
        const auto x = r.left + static_cast<LONG>(
                                    std::lround((tick - LevelFloorDb) / -LevelFloorDb * (r.right - r.left)));
        Fill(x, r.top, x + 1, r.bottom, RGB(0, 0, 0));
    }
}

// Sets the dBFS number directly left of the level bar, then stacks the messages from the strip's
// top, each starting where the one before ended. It paints over the strip's ground and curve, so
// it has to run after DrawStrip.
void DrawLines(const PreciseLayout& l, const Fonts& fonts, const PreciseSettings& settings) {
    const RECT& strip = l.StripRect;
    const std::wstring level = LevelText(settings.inputDbfs);
    const LONG levelWidth = TabularWidth(level, fonts.small);
    const LONG right = l.LevelRect.left - l.margin;
    const RECT number{right - levelWidth, strip.top, right, strip.top + l.smallCell};
    Fill(number.left, number.top, number.right, number.bottom, StripBackground);
    TabularText(level, number, fonts.small, settings.inputClipping ? Red : SettingsInk, DT_RIGHT);
    // The words' column ends a margin short of the number over its whole height, so no wrapped
    // line can run under it.
    RECT line{strip.left + l.margin + Scaled(l, 2), strip.top, number.left - l.margin, strip.bottom};
    const auto add = [&](const std::string& text, COLORREF ink) {
        if (!text.empty() && line.top < line.bottom) {
            line.top += Wrapped(Widen(text), line, fonts.small, ink);
        }
    };
    add(settings.notice, Yellow);
    // Silence is tested first, so at most one of these two messages takes room.
    if (settings.inputSilent) {
        add("the input is silent: is the microphone muted?", Yellow);
    } else if (settings.inputClipping) {
        add("the input is clipping: turn its level down", Red);
    }
    if (settings.keyHint) {
        add("F1 or ? shows the keys, F10 the menus", SettingsInk);
    }
    // The device's name gives way to a notice, which leaves the strip clearer.
    if (settings.notice.empty() && !settings.input.empty()) {
        add("input: " + settings.input, SettingsInk);
    }
}

// Covers the whole usable area before writing the keys, so it must be drawn after the parts it
// hides. The key column is measured first, as the descriptions start where it ends.
void DrawKeyOverlay(const PreciseLayout& l, const PreciseSettings& settings) {
    const RECT box{l.UsableRect.left + l.margin, l.UsableRect.top + l.margin, l.UsableRect.right - l.margin,
                   l.UsableRect.bottom - l.margin};
    Fill(l.UsableRect.left, l.UsableRect.top, l.UsableRect.right + 1, l.UsableRect.bottom, RGB(0, 0, 0));
    Fill(box.left, box.top, box.right, box.bottom, OverlayBackground);
    // The extra row is the title's.
    const auto rows = static_cast<LONG>(settings.keys.size()) + 1;
    const LONG inner = box.bottom - box.top - 2 * l.margin;
    // Two columns when one would make the lines smaller than the small font.
    const bool two = inner / rows < l.smallCell && box.right - box.left > 2 * Scaled(l, 200);
    // Half the keys, rounded up, plus the title's row. With 480 pixels inside, a small font of 24
    // and 24 keys, one column gives 480 / 25 = 19 pixels a line, too small; two columns of 13 rows
    // give 36, if the box is wide enough.
    const LONG perColumn = two ? (static_cast<LONG>(settings.keys.size()) + 1) / 2 + 1 : rows;
    // std::clamp needs its lower bound no higher than its upper; the layout's unit is at least
    // 0.5, which makes `mediumCell` at least 10.
    const auto cell = std::clamp<int32_t>(static_cast<int32_t>(inner / perColumn), 8, l.mediumCell);
    HFONT font = OverlayFont(cell);
    RECT title{box.left + l.margin, box.top + l.margin, box.right - l.margin, box.top + l.margin + cell};
    Text(L"Keys", title, font, White, DT_LEFT | DT_VCENTER);
    LONG keyWidth = 0;
    for (const auto& [key, what] : settings.keys) {
        keyWidth = std::max(keyWidth, TextWidth(Widen(key), font));
    }
    const LONG columnWidth = (box.right - box.left - 2 * l.margin) / (two ? 2 : 1);
    for (size_t i = 0; i < settings.keys.size(); ++i) {
        // The first `perColumn - 1` keys fill the left column. With 24 keys and 13 rows, key 12
        // goes to column 1, row 1, level with key 0; row 0 stays the title's in both columns.
        const auto column = static_cast<LONG>(two && static_cast<LONG>(i) >= perColumn - 1 ? 1 : 0);
        const auto row = static_cast<LONG>(i) - column * (perColumn - 1) + 1;
        const LONG x = box.left + l.margin + column * columnWidth;
        const LONG y = box.top + l.margin + row * cell;
        Text(Widen(settings.keys[i].first), RECT{x, y, x + keyWidth, y + cell}, font, Yellow,
             DT_LEFT | DT_VCENTER);
        const LONG what = x + keyWidth + l.margin;
        Text(Widen(settings.keys[i].second), RECT{what, y, x + columnWidth - l.margin, y + cell}, font, White,
             DT_LEFT | DT_VCENTER);
    }
}

}  // namespace precise
