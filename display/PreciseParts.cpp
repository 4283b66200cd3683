/*
 * Paints the meter's scale and needle, the strobe band and the strip of recent cents as filled
 * boxes and short labels placed by the layout. The scale and the needle take their centre, half
 * width and baseline from the same helpers and their offsets from MeterOffset, so the needle meets
 * the ticks. Neither clears the meter first, while the strobe and the strip fill their own ground.
 * Nothing is kept between calls: what moves comes in with the phase or the view state, and later
 * fills cover earlier ones.
 */
#include "display/PreciseParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "display/PreciseText.h"
#include "display/PreciseView.h"  // SettingsInk

namespace precise {
namespace {

LONG MidX(const RECT& r) {
    return (r.left + r.right) / 2;
}

// Pixels from the meter's centre to either end of the scale, inside the margin: a meter 240 wide
// with a margin of 6 gives 114.
int32_t MeterHalf(const PreciseLayout& l) {
    return (l.MeterRect.right - l.MeterRect.left) / 2 - l.margin;
}

// The scale's baseline: its labels take the small font's cell under it.
LONG ScaleBase(const PreciseLayout& l) {
    return l.MeterRect.bottom - Scaled(l, 14);
}

std::wstring Label(int cents) {
    char text[8];
    // Zero carries no sign; the other labels show theirs, as in "+20".
    std::snprintf(text, sizeof text, cents == 0 ? "%d" : "%+d", cents);
    return Widen(text);
}

}  // namespace

void DrawScale(const PreciseLayout& l, const Fonts& fonts, COLORREF ink) {
    const RECT& meter = l.MeterRect;
    const LONG mid = MidX(meter);
    const int32_t half = MeterHalf(l);
    const LONG base = ScaleBase(l);
    const LONG line = Scaled(l, 1);
    Fill(meter.left + l.margin, base, meter.right - l.margin, base + line, ink);
    // One tick per cent from -5 to 5, then one every ten cents. Zero is the longest, the tens come
    // next and the single cents are the shortest.
    for (int c = -50; c <= 50; ++c) {
        const bool fine = std::abs(c) <= 5;
        if (!fine && c % 10 != 0) {
            continue;
        }
        const LONG x = mid + MeterOffset(c, half);
        const LONG length = Scaled(l, c == 0 ? 10 : (fine ? 4 : 7));
        Fill(x, base - length, x + line, base, ink);
    }
    const LONG labelHalf = Scaled(l, 14);
    for (const int c : {-50, -20, -5, 0, 5, 20, 50}) {
        // The end labels stand inside the meter, under their ticks' inner side.
        const LONG x = mid + MeterOffset(c, half);
        const LONG left = c == -50 ? meter.left + 1 : c == 50 ? x - 2 * labelHalf : x - labelHalf;
        const LONG right = c == -50 ? x + 2 * labelHalf : c == 50 ? meter.right - 1 : x + labelHalf + 1;
        const UINT align = c == -50 ? DT_LEFT : c == 50 ? DT_RIGHT : DT_CENTER;
        Text(Label(c), RECT{left, base + line, right, meter.bottom}, fonts.small, ink, align | DT_TOP);
    }
}

// The error bar goes first so that the needle crosses over it. Both use the scale's own offsets,
// so a change to the meter's geometry belongs in the shared helpers.
void DrawNeedle(const PreciseLayout& l, double cents, double sigma, COLORREF colour) {
    const RECT& meter = l.MeterRect;
    const LONG mid = MidX(meter);
    const int32_t half = MeterHalf(l);
    const LONG base = ScaleBase(l);
    const LONG barTop = (meter.top + base) / 2 - Scaled(l, 2);
    const LONG low = mid + MeterOffset(cents - sigma, half);
    const LONG high = mid + MeterOffset(cents + sigma, half);
    // However small sigma is, the bar is at least two pixels wide: with `low` equal to `high` it
    // runs from `low` up to, but not including, `low + 2`.
    Fill(low, barTop, std::max(high, low + 1) + 1, barTop + Scaled(l, 5), ErrorBarColour);
    const LONG x = mid + MeterOffset(cents, half);
    const LONG width = Scaled(l, 3);
    Fill(x - width / 2, meter.top, x - width / 2 + width, base - 1, colour);
}

void DrawStrobe(const PreciseLayout& l, double phase, COLORREF colour) {
    const LONG left = l.StrobeRect.left + l.margin, right = l.StrobeRect.right - l.margin;
    Fill(left, l.StrobeRect.top, right, l.StrobeRect.bottom, DarkGrey);
    // At least two pixels a period, so that a stripe and the gap after it each have one.
    const double period = std::max(2.0, (right - left) / StrobeStripes);
    // Only the fraction of the phase matters, and floor keeps it in 0 to 1 for negative phases
    // too: -0.25 gives 0.75, so the band drifts smoothly either way through zero.
    const double shift = (phase - std::floor(phase)) * period;
    const auto stripes = static_cast<int>(std::ceil((right - left) / period)) + 1;
    for (int k = 0; k <= stripes; ++k) {
        // The first stripe starts up to a period left of the band, so one entering at the edge
        // shows in part; the clamps below cut both ends.
        const double x = left - period + shift + k * period;
        const LONG a = std::max(static_cast<LONG>(std::floor(x)), left);
        const LONG b = std::min(static_cast<LONG>(std::floor(x + period / 2)), right);
        if (b > a) {
            Fill(a, l.StrobeRect.top, b, l.StrobeRect.bottom, colour);
        }
    }
}

void DrawStrip(const PreciseLayout& l, const PreciseViewState& state, bool dim) {
    const RECT& strip = l.StripRect;
    const LONG left = strip.left + l.margin;
    const LONG right = strip.right - l.margin;
    const LONG mid = (strip.top + strip.bottom) / 2;
    // A strip 104 pixels high gives 2 pixels a cent, and the 4 spare pixels keep the dots at +-25
    // cents inside it.
    const double pixelsPerCent = (strip.bottom - strip.top - 4) / 50.0;  // +-25 cents
    const auto inTuneBand = static_cast<LONG>(std::lround(InTuneCents * pixelsPerCent));
    Fill(left, strip.top, right, strip.bottom, RGB(20, 20, 20));
    Fill(left, mid - inTuneBand, right, mid + inTuneBand + 1, RGB(0, 70, 20));
    Fill(left, mid, right, mid + 1, DarkGrey);
    const LONG dot = Scaled(l, 2);
    const auto size = static_cast<uint32_t>(state.history.size());
    const auto y = [&](double cents) {
        // Sharper is higher on the screen, hence the minus. Readings beyond 25 cents stay at the
        // edge instead of leaving the strip.
        return static_cast<LONG>(std::lround(mid - std::clamp(cents, -25.0, 25.0) * pixelsPerCent));
    };
    // Newest first; consecutive pitched readings are joined by steps, so a vibrato draws its wave.
    struct Drawn {
        LONG x, cents, centre;
        bool centred;
    };
    Drawn newest{};
    bool joined = false;  // `newest` holds the newer neighbour of the next point
    for (uint32_t i = 0; i < state.historyCount; ++i) {
        // The history is a ring whose newest point lies just before `historyHead`. Adding `size`
        // first keeps the unsigned sum from wrapping below zero: with 8 slots and a head of 2, i =
        // 0 reads slot 1 and i = 2 reads slot 7. `historyCount` must not exceed the size.
        const CentsPoint& p = state.history[(state.historyHead + size - 1 - i) % size];
        const double age = state.now_s - p.time_s;
        if (age > StripSeconds) {
            // Going back in time, the first point that is too old ends the walk.
            break;
        }
        if (!p.pitched || !std::isfinite(p.cents)) {
            // A gap in the pitch breaks the line, so notes on either side of a silence are not
            // joined.
            joined = false;
            continue;
        }
        // Age 0 lands a dot's width inside the right edge and an age of StripSeconds on the left
        // edge. Without a finite centre the 0 is a filler that `centred` keeps from being drawn.
        const Drawn at{static_cast<LONG>(right - dot - age / StripSeconds * (right - left - dot)), y(p.cents),
                       std::isfinite(p.centre) ? y(p.centre) : 0, std::isfinite(p.centre)};
        const LONG reach = joined ? newest.x : at.x + dot;
        const LONG neighbour = joined ? newest.cents : at.cents;
        if (at.centred) {
            const LONG thick = std::max<LONG>(1, dot / 2);
            Fill(at.x, at.centre, std::max(reach, at.x + dot), at.centre + thick,
                 dim ? DarkGrey : CentreColour);
        }
        const LONG top = std::min(at.cents, neighbour) - dot / 2;
        const LONG bottom = std::max(at.cents, neighbour) - dot / 2 + dot;
        const COLORREF ink = dim ? Grey : TuneColour(p.cents);
        Fill(at.x, top, at.x + dot, bottom, ink);
        Fill(at.x, at.cents - dot / 2, std::max(reach, at.x + dot), at.cents - dot / 2 + dot, ink);
        newest = at;
        joined = true;
    }
}

}  // namespace precise
