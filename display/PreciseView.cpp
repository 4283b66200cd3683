/*
 * Paints one frame of the precise tuner view into the shared DrawingSurface: the note, its cents
 * with their uncertainty, a meter, a strobe band, frequency, target, settings and a strip of
 * recent cents. DrawPreciseView clears the area, takes its rectangles from ComputePreciseLayout,
 * and lets ShadeOf decide between a coloured reading, a grey one and "no pitch". The helpers reach
 * the surface through Fill and Text, so it has to be created first, and the frame shows only once
 * the surface is copied to the window.
 */
#include "display/PreciseView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "display/DrawingSurface.h"
#include "display/ScreenLayout.h"  // MenuBarAllowance

namespace {

constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Grey = RGB(110, 110, 110);
constexpr COLORREF DarkGrey = RGB(60, 60, 60);
constexpr COLORREF Green = RGB(0, 230, 60);
constexpr COLORREF Yellow = RGB(255, 210, 0);
constexpr COLORREF Red = RGB(255, 60, 30);
constexpr COLORREF ErrorBarColour = RGB(90, 140, 255);
constexpr COLORREF PipeColour = RGB(0, 200, 255);
constexpr int32_t Margin = 6;

struct Tools {
    HFONT note = nullptr;
    HFONT medium = nullptr;
    HFONT small = nullptr;
};

// Height is positive, so GDI takes it as the whole cell: the 62-pixel note fits the 66 rows of
// NoteRect. Width 0 lets GDI pick the width that suits the height.
HFONT MakeFont(int height, int weight) {
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    font.lfHeight = height;
    font.lfWidth = 0;
    font.lfWeight = weight;
    return CreateFontIndirectW(&font);
}

// Made on the first precise frame and kept for the process, like the classic view's tools.
const Tools& PreciseTools() {
    static const Tools tools{MakeFont(62, FW_BOLD), MakeFont(20, FW_BOLD), MakeFont(12, FW_NORMAL)};
    return tools;
}

// Brushes of any colour, made once per colour and kept.
HBRUSH Brush(COLORREF colour) {
    // A linear search will do for the handful of colours used here. The list has no lock, so
    // drawing must stay on one thread.
    static std::vector<std::pair<COLORREF, HBRUSH>> made;
    for (const auto& [c, brush] : made) {
        if (c == colour) {
            return brush;
        }
    }
    made.emplace_back(colour, CreateSolidBrush(colour));
    return made.back().second;
}

// Right and bottom are exclusive, as FillRect takes them: a one-pixel column is x to x + 1.
void Fill(LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
    const RECT r{left, top, right, bottom};
    FillRect(DrawingSurface, &r, Brush(colour));
}

// Puts the previous font back, but leaves its text colour and transparent mode set on the surface.
// Nothing is painted behind the letters, so the caller must have cleared the place beforehand.
void Text(const std::wstring& text, RECT rect, HFONT font, COLORREF colour, UINT format) {
    HGDIOBJ previous = SelectObject(DrawingSurface, font);
    SetTextColor(DrawingSurface, colour);
    SetBkMode(DrawingSurface, TRANSPARENT);
    DrawTextW(DrawingSurface, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_SINGLELINE);
    SelectObject(DrawingSurface, previous);
}

// Each byte becomes one wide character with no decoding, so the text must be ASCII. Signs beyond
// it, such as those in CentsText, are written as wide literals instead.
std::wstring Widen(const char* text) {
    return {text, text + std::char_traits<char>::length(text)};
}

// Holds at most 63 characters; snprintf cuts off the rest. A format with a single number simply
// ignores b.
std::wstring Format(const char* format, double a, double b = 0.0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return Widen(text);
}

COLORREF TuneColour(TuneState tune) {
    return tune == TuneState::InTune ? Green : tune == TuneState::Close ? Yellow : Red;
}

// A number that shows as zero has no sign: an in-tune reading never reads "-0.00".
std::wstring SignedText(const char* format, double value) {
    // The format must carry the + flag, because a zero loses its first character whatever it is:
    // -0.004 with "%+.2f" prints "-0.00" and comes back as "0.00".
    std::wstring text = Format(format, value);
    const bool zero = text.find_first_of(L"123456789") == std::wstring::npos;
    return zero ? text.substr(1) : text;
}

}  // namespace

std::wstring CentsText(double cents, double sigma) {
    // The uncertainty sets the decimals of both numbers: 3.456 with sigma 0.3 gives "+3.5 ± 0.3
    // ¢", with sigma 0.05 "+3.46 ± 0.05 ¢".
    const bool fine = sigma < 0.1;
    std::wstring bar = Format(fine ? "%.2f" : "%.1f", sigma);
    // Tested on the printed text, so it catches just what rounds to nothing: 0.004 becomes
    // "<0.01", while 0.006 prints as "0.01".
    if (bar == L"0.00") {
        bar = L"<0.01";
    }
    return SignedText(fine ? "%+.2f" : "%+.1f", cents) + L" \u00B1 " + bar + L" \u00A2";
}

namespace {

LONG MidX(const RECT& r) {
    return (r.left + r.right) / 2;
}

void DrawScale(const RECT& meter, const Tools& tools, COLORREF ink) {
    const LONG mid = MidX(meter);
    const int32_t half = (meter.right - meter.left) / 2 - Margin;
    // The lowest 14 rows belong to the labels; ticks grow upward from this line. DrawNeedle works
    // out the same base, so change both together.
    const LONG base = meter.bottom - 14;
    Fill(meter.left + Margin, base, meter.right - Margin, base + 1, ink);
    for (int c = -50; c <= 50; ++c) {
        // One tick per cent within 5 of the centre, then only the tens; 7 is skipped, 10 is drawn.
        const bool fine = std::abs(c) <= 5;
        if (!fine && c % 10 != 0) {
            continue;
        }
        const LONG x = mid + MeterOffset(c, half);
        const LONG length = c == 0 ? 10 : (fine ? 4 : 7);
        Fill(x, base - length, x + 1, base, ink);
    }
    for (const int c : {-50, -20, -5, 0, 5, 20, 50}) {
        // The end labels stand inside the meter, under their ticks' inner side.
        const LONG x = mid + MeterOffset(c, half);
        const LONG left = c == -50 ? meter.left + 1 : c == 50 ? x - 28 : x - 14;
        const LONG right = c == -50 ? x + 28 : c == 50 ? meter.right - 1 : x + 15;
        const UINT align = c == -50 ? DT_LEFT : c == 50 ? DT_RIGHT : DT_CENTER;
        const RECT label{left, base + 1, right, meter.bottom};
        Text(Format(c == 0 ? "%.0f" : "%+.0f", c), label, tools.small, ink, align | DT_TOP);
    }
}

// Goes on after DrawScale, because the needle has to cover the ticks. Base and half width must
// match the ones used there, or it would point beside its mark.
void DrawNeedle(const RECT& meter, double cents, double sigma, COLORREF colour) {
    const LONG mid = MidX(meter);
    const int32_t half = (meter.right - meter.left) / 2 - Margin;
    const LONG base = meter.bottom - 14;
    const LONG barTop = (meter.top + base) / 2 - 2;
    const LONG low = mid + MeterOffset(cents - sigma, half);
    const LONG high = mid + MeterOffset(cents + sigma, half);
    // At least two pixels wide, so a tiny sigma that puts both ends on the same pixel still shows.
    Fill(low, barTop, std::max(high, low + 1) + 1, barTop + 5, ErrorBarColour);
    const LONG x = mid + MeterOffset(cents, half);
    Fill(x - 1, meter.top, x + 2, base - 1, colour);
}

void DrawStrobe(const RECT& band, double phase, COLORREF colour) {
    Fill(band.left + Margin, band.top, band.right - Margin, band.bottom, DarkGrey);
    const auto period = static_cast<LONG>(StrobePeriodPixels);
    // The remainder keeps the sign of the phase, so the shift lies strictly between minus and plus
    // one period. The period must be at least 1, or the remainder is undefined.
    const LONG shift = static_cast<LONG>(std::floor(phase)) % period;
    // Starting a period early puts the first stripe left of the band's inner edge for either sign
    // of the shift, so no gap opens there; the clamps below cut off what sticks out.
    for (LONG x = band.left + Margin - period + shift; x < band.right - Margin; x += period) {
        const LONG left = std::max(x, band.left + Margin);
        const LONG right = std::min(x + period / 2, band.right - Margin);
        if (right > left) {
            Fill(left, band.top, right, band.bottom, colour);
        }
    }
}

void DrawStrip(const RECT& strip, const PreciseViewState& state, bool dim) {
    const LONG left = strip.left + Margin;
    const LONG right = strip.right - Margin;
    const LONG mid = (strip.top + strip.bottom) / 2;
    // Four rows are held back, so a point at either limit stays two rows inside the strip. A strip
    // 54 rows high gives exactly one pixel per cent.
    const double pixelsPerCent = (strip.bottom - strip.top - 4) / 50.0;  // +-25 cents
    const auto inTuneBand = static_cast<LONG>(std::lround(InTuneCents * pixelsPerCent));
    Fill(left, strip.top, right, strip.bottom, RGB(20, 20, 20));
    Fill(left, mid - inTuneBand, right, mid + inTuneBand + 1, RGB(0, 70, 20));
    Fill(left, mid, right, mid + 1, DarkGrey);
    const auto size = static_cast<uint32_t>(state.history.size());
    for (uint32_t i = 0; i < state.historyCount; ++i) {
        // Walks back from the newest point, the slot before historyHead. Adding size first keeps
        // the unsigned sum from wrapping below zero: with size 8 and head 2, i = 0 reads slot 1
        // and i = 2 reads slot 7. historyCount must not exceed size.
        const CentsPoint& p = state.history[(state.historyHead + size - 1 - i) % size];
        const double age = state.now_s - p.time_s;
        // Points are stored in time order, so everything after the first one too old is older
        // still.
        if (age > StripSeconds) {
            break;
        }
        // A gap stays empty. The finite test also keeps a NaN from reaching lround, whose result
        // would be unspecified.
        if (!p.pitched || !std::isfinite(p.cents)) {
            continue;
        }
        // Age 0 lands two pixels from the right edge, just room for the point's width, and
        // StripSeconds lands on the left edge.
        const auto x = static_cast<LONG>(right - 2 - age / StripSeconds * (right - left - 2));
        const double clamped = std::clamp(p.cents, -25.0, 25.0);
        const auto y = static_cast<LONG>(std::lround(mid - clamped * pixelsPerCent));
        // The colour comes from the unclamped cents: a point 40 cents off sits at the 25-cent
        // limit but is judged as 40.
        Fill(x, y - 1, x + 2, y + 1, dim ? Grey : TuneColour(TuneOf(p.cents)));
    }
}

// "A4 442.0 Hz  guitar  werckmeister3 on D": always on screen, so the musician sees what the cents
// are read against; the temperament's root only where it matters.
std::wstring SettingsText(const tuning::Tuning& t) {
    std::wstring text = Format("A4 %.1f Hz", t.a4);
    text += L"  " + Widen(t.instrument.name.c_str());
    // A temperament without degrees counts as equal, whatever its name, and is shown as such.
    const bool equal = t.temperament.degrees.empty() || t.temperament.name == "equal";
    text += L"  " + Widen(equal ? "equal" : t.temperament.name.c_str());
    if (!equal) {
        text += L" on " + Widen(tuning::PitchClassName(t.root).c_str());
    }
    return text;
}

// "string 6 E2  82.41 Hz" with an instrument, else "target E2  82.41 Hz".
std::wstring TargetText(const PreciseViewState& state) {
    const std::string name = state.shownString > 0
                                 ? "string " + std::to_string(state.shownString) + " " + state.shownStringName
                                 : "target " + state.shown.note;
    return Widen(name.c_str()) + Format("  %.2f Hz", state.shownTarget_hz);
}

// "pipe 6 E2 82.41 Hz 50%": what the pipe sounds, on the left of the note's top.
void DrawPipe(const PitchPipeShown& pipe, const RECT& noteRect, const Tools& tools) {
    std::string text = "pipe ";
    if (pipe.stringNumber > 0) {
        text += std::to_string(pipe.stringNumber) + " ";
    }
    text += pipe.note;
    const RECT corner{noteRect.left + Margin, noteRect.top, noteRect.right - Margin, noteRect.top + 14};
    Text(Widen(text.c_str()) + Format(" %.2f Hz %.0f%%", pipe.hz, static_cast<double>(pipe.volume)), corner,
         tools.small, PipeColour, DT_LEFT | DT_TOP);
}

// Draws the reading in state.shown. When it is not live the layout stays the same and everything
// turns grey except the error bar, so an old value is not taken for a current one.
void DrawReading(const PreciseViewState& state, const PreciseLayout& layout, const Tools& tools, bool live) {
    const pitch::PitchReading& r = state.shown;
    const COLORREF tune = TuneColour(TuneOf(r.cents));
    const COLORREF ink = live ? White : Grey;
    Text(Widen(r.note.c_str()), layout.NoteRect, tools.note, live ? tune : Grey, DT_CENTER | DT_VCENTER);
    Text(CentsText(r.cents, r.cents_sigma), layout.CentsRect, tools.medium, ink, DT_CENTER | DT_VCENTER);
    DrawScale(layout.MeterRect, tools, ink);
    DrawNeedle(layout.MeterRect, r.cents, r.cents_sigma, live ? tune : Grey);
    DrawStrobe(layout.StrobeRect, state.strobePhase, live ? tune : Grey);
    Text(Format("%.2f Hz", r.frequency_hz), layout.FrequencyRect, tools.medium, ink, DT_CENTER | DT_VCENTER);
    Text(TargetText(state), layout.TargetRect, tools.small, ink, DT_CENTER | DT_VCENTER);
}

}  // namespace

// Rows have fixed heights from the top, and the strip takes whatever is left above the menu bar.
// With the client's top at 0 it starts at row 214, so the client must be tall enough to leave it
// more than the four rows DrawStrip holds back.
PreciseLayout ComputePreciseLayout(const RECT& client) {
    const LONG w = client.right - client.left;
    const LONG bottom = client.bottom - MenuBarAllowance;
    const LONG l = client.left;
    PreciseLayout layout;
    layout.NoteRect = {l, client.top + 2, l + w, client.top + 68};
    layout.CentsRect = {l, client.top + 68, l + w, client.top + 92};
    layout.MeterRect = {l, client.top + 96, l + w, client.top + 138};
    layout.StrobeRect = {l, client.top + 142, l + w, client.top + 156};
    layout.FrequencyRect = {l, client.top + 160, l + w, client.top + 182};
    layout.TargetRect = {l, client.top + 182, l + w, client.top + 198};
    layout.SettingsRect = {l + Margin, client.top + 199, l + w - Margin, client.top + 213};
    layout.StripRect = {l, client.top + 214, l + w, bottom - 2};
    return layout;
}

void DrawPreciseView(const PreciseViewState& state, const PreciseSettings& settings, const RECT& client) {
    const Tools& tools = PreciseTools();
    const PreciseLayout layout = ComputePreciseLayout(client);
    // One pixel past the client's right edge, since the surface is that much wider. The surface
    // keeps the last frame and text is transparent, so without this fill old letters would show
    // through.
    const RECT usable{client.left, client.top, client.right + 1, client.bottom - MenuBarAllowance};
    FillRect(DrawingSurface, &usable, Brush(Black));

    const NoteShade shade = ShadeOf(state);
    const bool live = shade == NoteShade::Live;
    if (shade == NoteShade::Cleared) {
        Text(L"no pitch", layout.CentsRect, tools.medium, Grey, DT_CENTER | DT_VCENTER);
        DrawScale(layout.MeterRect, tools, Grey);
        // Stripes in the band's own background colour: the strobe appears as a plain, still bar.
        DrawStrobe(layout.StrobeRect, state.strobePhase, DarkGrey);
    } else {
        DrawReading(state, layout, tools, live);
    }
    const tuning::Tuning& t = settings.tuning;
    if (t.transposition.semitones != 0) {
        // A transposing instrument reads its written notes; the corner says so.
        const RECT corner{layout.NoteRect.left + Margin, layout.NoteRect.top, layout.NoteRect.right - Margin,
                          layout.NoteRect.top + 14};
        // Right-aligned in the same 14 rows where DrawPipe writes from the left, so both can show
        // at once.
        Text(L"written, " + Widen(t.transposition.name.c_str()), corner, tools.small, Yellow,
             DT_RIGHT | DT_TOP);
    }
    if (settings.pipe.playing) {
        DrawPipe(settings.pipe, layout.NoteRect, tools);
    }
    Text(SettingsText(t), layout.SettingsRect, tools.small, Grey, DT_LEFT | DT_VCENTER);
    // Has to come before the line below, because DrawStrip fills its whole background and would
    // wipe out the text.
    DrawStrip(layout.StripRect, state, !live);
    // Over the strip's top, where it stays in sight whatever the reading: a fall-back, else the device
    // chosen when it is not the default.
    const RECT line{layout.StripRect.left + Margin, layout.StripRect.top, layout.StripRect.right - Margin,
                    layout.StripRect.top + 14};
    if (!settings.notice.empty()) {
        Text(Widen(settings.notice.c_str()), line, tools.small, Yellow, DT_LEFT | DT_TOP);
    } else if (!settings.input.empty()) {
        Text(Widen(("input: " + settings.input).c_str()), line, tools.small, Grey, DT_LEFT | DT_TOP);
    }
}
