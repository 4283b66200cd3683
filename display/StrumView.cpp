/*
 * Paints one frame of the strum view into DrawingSurface: a settings line, a notice, one column
 * per string and the pitch pipe's line. Drawing starts by filling the whole usable area, so
 * nothing carries over from the previous frame and later shapes simply cover earlier ones. Columns
 * take their places from the computed layout, and their vertical scale and tuning colours come
 * from the same functions as the precise view. Only the fonts and brushes outlive a call, cached
 * for reuse.
 */
#include "display/StrumView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "display/DrawingSurface.h"
#include "platform/WideText.h"

namespace {

constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Grey = RGB(110, 110, 110);
constexpr COLORREF DimInk = RGB(80, 80, 80);
constexpr COLORREF Track = RGB(28, 28, 28);
constexpr COLORREF InTuneBand = RGB(0, 70, 20);
constexpr COLORREF Green = RGB(0, 230, 60);
constexpr COLORREF Yellow = RGB(255, 210, 0);
constexpr COLORREF Red = RGB(255, 60, 30);
constexpr COLORREF ErrorBarColour = RGB(90, 140, 255);
constexpr COLORREF PipeColour = RGB(0, 200, 255);
constexpr COLORREF SettingsInk = RGB(170, 170, 170);  // 9.4 : 1 on black

// Fonts by cell height and weight, made when first asked for; a window resized to and fro makes a few.
HFONT FontOf(int32_t height, LONG weight) {
    // The cache keeps each handle for later frames, so callers must not delete what they get. The
    // handle is returned by value and stays usable when the vector grows.
    static std::vector<std::pair<std::pair<int32_t, LONG>, HFONT>> made;
    for (const auto& [key, font] : made) {
        if (key.first == height && key.second == weight) {
            return font;
        }
    }
    // Starting from the system font's description keeps its face and character set. Width 0 lets
    // GDI choose a width that suits the new height.
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    font.lfHeight = height;
    font.lfWidth = 0;
    font.lfWeight = weight;
    made.emplace_back(std::pair{height, weight}, CreateFontIndirectW(&font));
    return made.back().second;
}

// Cached like the fonts: the caller borrows the brush and must not delete it.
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

// FillRect leaves out the right column and bottom row, which is why callers add 1 where the last
// pixel must be painted.
void Fill(LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
    const RECT r{left, top, right, bottom};
    FillRect(DrawingSurface, &r, Brush(colour));
}

// The rectangle is taken by value because DrawTextW wants a writable one. The previous font is put
// back, but the text colour and background mode stay set. DT_VCENTER works only together with the
// DT_SINGLELINE added here.
void Text(const std::wstring& text, RECT rect, HFONT font, COLORREF colour, UINT format) {
    HGDIOBJ previous = SelectObject(DrawingSurface, font);
    SetTextColor(DrawingSurface, colour);
    SetBkMode(DrawingSurface, TRANSPARENT);
    DrawTextW(DrawingSurface, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_SINGLELINE);
    SelectObject(DrawingSurface, previous);
}

std::wstring Widen(const std::string& text) {
    return platform::WidenUtf8(text);
}

std::wstring Format(const char* format, double value) {
    char text[48];
    // Output longer than the buffer is cut short, not written past its end.
    std::snprintf(text, sizeof text, format, value);
    return Widen(text);
}

COLORREF TuneColour(double cents) {
    const TuneState tune = TuneOf(cents);
    return tune == TuneState::InTune ? Green : tune == TuneState::Close ? Yellow : Red;
}

// The meter's y for `cents` (sharp up), from its middle.
LONG MeterY(const RECT& meter, double cents) {
    // Rows count downwards, so the offset is subtracted. For a meter from 100 to 300 the middle is
    // 200, +5 cents lie at 160 and -5 at 240.
    const LONG mid = (meter.top + meter.bottom) / 2;
    return mid - MeterOffset(cents, (meter.bottom - meter.top) / 2);
}

// The track with the in-tune band, the centre line and ticks at +-5, +-20 and +-50 cents.
void DrawTrack(const RECT& m, bool heard) {
    Fill(m.left, m.top, m.right, m.bottom, Track);
    // Covers one cent either side: on a 200-pixel meter that is 192 to 208 around a middle of 200.
    // The minimum of 1 keeps it visible on a tiny meter.
    const LONG band = std::max<LONG>(1, MeterY(m, -1.0) - MeterY(m, 1.0));
    const LONG mid = MeterY(m, 0.0);
    Fill(m.left, mid - band / 2, m.right, mid - band / 2 + band, heard ? InTuneBand : Track);
    const LONG tick = std::max<LONG>(2, (m.right - m.left) / 4);
    for (const double c : {-50.0, -20.0, -5.0, 5.0, 20.0, 50.0}) {
        // -50 cents map to m.bottom, one row past the filled track; the clamp pulls that tick onto
        // the last row.
        const LONG y = std::clamp(MeterY(m, c), m.top, m.bottom - 1);
        Fill(m.left, y, m.left + tick, y + 1, DimInk);
        Fill(m.right - tick, y, m.right, y + 1, DimInk);
    }
    Fill(m.left, mid, m.right, mid + 1, heard ? Grey : DimInk);
}

// The bar from the centre to the cents, and the error bar across it.
void DrawBar(const RECT& m, double cents, double sigma) {
    const LONG mid = MeterY(m, 0.0);
    const LONG y = MeterY(m, cents);
    const LONG inset = std::max<LONG>(1, (m.right - m.left) / 6);
    // min and max let the bar grow upwards when sharp and downwards when flat. The extra row
    // leaves a one-pixel bar at zero cents.
    Fill(m.left + inset, std::min(y, mid), m.right - inset, std::max(y, mid) + 1, TuneColour(cents));
    // Each end is mapped by itself because the scale is not linear. With the middle at 200 and a
    // half of 100, 4 cents ± 2 reach from 159 to 184 around 168, so the error bar need not be
    // symmetrical.
    const LONG high = MeterY(m, cents + sigma);
    const LONG low = MeterY(m, cents - sigma);
    const LONG x = (m.left + m.right) / 2;
    const LONG half = std::max<LONG>(1, (m.right - m.left) / 10);
    Fill(x - half, high, x + half + 1, low + 1, ErrorBarColour);
    // Drawn last, so the marker for the reading stays visible over both bars.
    Fill(m.left, y, m.right, y + std::max<LONG>(2, half), White);
}

// The note name, the track and the string number are drawn in every case, dim while the string is
// unheard. The bar and the figures need a heard reading.
void DrawString(const StrumColumn& c, const strum::StrumString& s, const strum::StringReading& r,
                const StrumLayout& l) {
    const bool heard = r.Heard();
    const COLORREF tune = heard ? TuneColour(r.cents) : DimInk;
    Text(Widen(s.note), c.note, FontOf(l.noteCell, FW_BOLD), tune, DT_CENTER | DT_VCENTER);
    DrawTrack(c.meter, heard);
    if (heard) {
        DrawBar(c.meter, r.cents, r.cents_sigma);
        Text(StrumCentsText(r.cents, r.cents_sigma), c.cents, FontOf(l.mediumCell, FW_BOLD), White,
             DT_CENTER | DT_VCENTER);
        Text(StrumSigmaText(r.cents_sigma), c.sigma, FontOf(l.smallCell, FW_NORMAL), ErrorBarColour,
             DT_CENTER | DT_VCENTER);
    }
    Text(Widen(std::to_string(s.number)), c.state, FontOf(l.smallCell, FW_NORMAL), heard ? Grey : DimInk,
         DT_CENTER | DT_VCENTER);
    const std::wstring word = StateWord(r.state);
    // The word takes the cents' cell, in the small font; an empty word draws nothing.
    if (!word.empty()) {
        Text(word, c.cents, FontOf(l.smallCell, FW_NORMAL), Yellow, DT_CENTER | DT_VCENTER);
    }
}

// "guitar  A4 440.0 Hz  equal": what the targets are; the fall-back to a guitar says so.
std::wstring SettingsText(const StrumSettings& settings) {
    const tuning::Tuning& t = settings.tuning;
    std::wstring text = Widen(t.instrument.name) + Format("  A4 %.1f Hz", t.a4);
    // A temperament without degrees counts as equal whatever its name. Only the others name their
    // root, as in "werckmeister3 on D".
    const bool equal = t.temperament.degrees.empty() || t.temperament.name == "equal";
    text += L"  " + Widen(equal ? std::string("equal")
                                : t.temperament.name + " on " + tuning::PitchClassName(t.root));
    if (t.transposition.semitones != 0) {
        text += L"  written " + Widen(t.transposition.name);
    }
    return text;
}

// Gives, for example, "pipe 6 E2 82.41 Hz 50%"; a string number of 0 is left out. Only the numbers
// pass through the fixed buffer, so a long note name is not cut.
std::wstring PipeText(const PitchPipeShown& pipe) {
    std::string text = "pipe ";
    if (pipe.stringNumber > 0) {
        text += std::to_string(pipe.stringNumber) + " ";
    }
    char tail[48];
    std::snprintf(tail, sizeof tail, " %.2f Hz %d%%", pipe.hz, pipe.volume);
    return Widen(text + pipe.note + tail);
}

}  // namespace

void DrawStrumView(const StrumViewState& state, const StrumSettings& settings, const RECT& client) {
    const StrumLayout l = ComputeStrumLayout(client, state.strings.size());
    const RECT usable{l.usable.left, l.usable.top, l.usable.right + 1, l.usable.bottom};
    FillRect(DrawingSurface, &usable, Brush(Black));
    const HFONT small = FontOf(l.smallCell, FW_NORMAL);
    Text(SettingsText(settings), l.settings, small, SettingsInk, DT_LEFT | DT_VCENTER);
    std::wstring notice = Widen(settings.notice);
    // A notice from the settings takes precedence; the guitar message fills the line only when
    // there is none.
    if (notice.empty() && settings.guitarInstead) {
        notice = L"chromatic has no strings: reading a guitar";
    }
    Text(notice, l.notice, small, Yellow, DT_LEFT | DT_VCENTER);
    // Columns, strings and readings share one index. Stopping at the shorter of columns and
    // readings leaves a string without a reading undrawn.
    for (size_t s = 0; s < l.columns.size() && s < state.readings.size(); ++s) {
        DrawString(l.columns[s], state.strings[s], state.readings[s], l);
    }
    if (settings.pipe.playing) {
        Text(PipeText(settings.pipe), l.pipe, small, PipeColour, DT_LEFT | DT_VCENTER);
    }
}
