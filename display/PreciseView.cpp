#include "display/PreciseView.h"

#include <cmath>
#include <string>

#include "display/DrawingSurface.h"
#include "display/PreciseDraw.h"
#include "display/PreciseParts.h"

using namespace precise;

namespace {

// "string 6 E2  82.41 Hz" while the note is within the string's reach; further away the note's own
// target and the way to tune the string, "G4  392.00 Hz · string 1 down"; without an instrument
// "target E2  82.41 Hz".
std::wstring TargetText(const PreciseViewState& state) {
    const std::wstring hz = L"  " + FrequencyText(state.shownTarget_hz);
    if (state.shownString == 0) {
        return L"target " + Widen(state.shown.note) + hz;
    }
    const std::wstring string = L"string " + std::to_wstring(state.shownString);
    if (state.way == TuneWay::None) {
        return string + L" " + Widen(state.shownStringName) + hz;
    }
    return Widen(state.shown.note) + hz + L" \u00B7 " + string +
           (state.way == TuneWay::Down ? L" down" : L" up");
}

// "pipe 6 E2 82.41 Hz 50%": what the pipe sounds, on the left of the note's top.
void DrawPipe(const PitchPipeShown& pipe, const PreciseLayout& l, const Fonts& fonts) {
    std::wstring text = L"pipe ";
    if (pipe.stringNumber > 0) {
        text += std::to_wstring(pipe.stringNumber) + L" ";
    }
    text += Widen(pipe.note) + L" " + FrequencyText(pipe.hz) + L" " + std::to_wstring(pipe.volume) + L"%";
    Text(text, l.CornerRect, fonts.small, PipeColour, DT_LEFT | DT_TOP);
}

// The cents with their error bar, centred in their row; the note's centre beside them when it differs
// from the moving reading (the two centred as a group), or at the meter's top right in a narrow window.
void DrawCents(const PreciseViewState& state, const PreciseLayout& l, const Fonts& fonts, COLORREF ink) {
    const pitch::PitchReading& r = state.shown;
    const std::wstring cents = CentsText(r.cents, r.cents_sigma);
    if (!ShowsCentre(r.cents, state.shownCentre, r.cents_sigma)) {
        TabularText(cents, l.CentsRect, fonts.medium, ink, DT_CENTER);
        return;
    }
    const std::wstring centre = CentreText(state.shownCentre, r.cents_sigma);
    const LONG width = TabularWidth(cents, fonts.medium);
    const LONG beside = TabularWidth(centre, fonts.small);
    const LONG room = l.CentsRect.right - l.CentsRect.left - 2 * l.margin;
    if (width + l.margin + beside <= room) {
        const LONG left = (l.CentsRect.left + l.CentsRect.right - width - l.margin - beside) / 2;
        TabularText(cents, RECT{left, l.CentsRect.top, left + width, l.CentsRect.bottom}, fonts.medium, ink,
                    DT_LEFT);
        const LONG after = left + width + l.margin;
        TabularText(centre, RECT{after, l.CentsRect.top, after + beside, l.CentsRect.bottom}, fonts.small,
                    CentreColour, DT_LEFT);
        return;
    }
    TabularText(cents, l.CentsRect, fonts.medium, ink, DT_CENTER);
    const RECT under{l.MeterRect.left, l.MeterRect.top, l.MeterRect.right - l.margin,
                     l.MeterRect.top + l.smallCell};
    TabularText(centre, under, fonts.small, CentreColour, DT_RIGHT);
}

void DrawReading(const PreciseViewState& state, const PreciseLayout& l, const Fonts& fonts, bool live) {
    const pitch::PitchReading& r = state.shown;
    const COLORREF tune = TuneColour(r.cents);
    const COLORREF ink = live ? White : Grey;
    Text(Widen(r.note), l.NoteRect, fonts.note, live ? tune : Grey, DT_CENTER | DT_VCENTER);
    DrawCents(state, l, fonts, ink);
    DrawScale(l, fonts, ink);
    DrawNeedle(l, r.cents, r.cents_sigma, live ? tune : Grey);
    DrawStrobe(l, state.strobePhase, live ? tune : Grey);
    TabularText(FrequencyText(r.frequency_hz), l.FrequencyRect, fonts.medium, ink, DT_CENTER);
    Text(TargetText(state), l.TargetRect, fonts.small, ink, DT_CENTER | DT_VCENTER);
}

// The background under the rows that change; the whole client above the menu bar when the surface, the
// layout or the overlay changed since the last frame. The strip fills its own. A 1920 x 1080 frame is
// 8 MB, and at 31 frames a second every pass over it is a share of a core.
void ClearBackground(const PreciseLayout& l, bool overlay) {
    struct Drawn {
        HDC surface = nullptr;
        RECT usable{};
        RECT note{}, strip{};
        bool overlay = false;
    };
    static Drawn last;
    const auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    const bool whole = last.surface != DrawingSurface || !same(last.usable, l.UsableRect) ||
                       !same(last.note, l.NoteRect) || !same(last.strip, l.StripRect) || last.overlay ||
                       overlay;
    last = {DrawingSurface, l.UsableRect, l.NoteRect, l.StripRect, overlay};
    const LONG right = l.wide ? l.NoteRect.right : l.UsableRect.right + 1;
    const RECT area =
        whole ? RECT{l.UsableRect.left, l.UsableRect.top, l.UsableRect.right + 1, l.UsableRect.bottom}
              : RECT{l.UsableRect.left, l.NoteRect.top, right, l.SettingsRect.bottom};
    FillRect(DrawingSurface, &area, Brush(PreciseBackground));
}

}  // namespace

PreciseLayout PreciseLayoutFor(const RECT& client, const PreciseSettings& settings) {
    return ComputePreciseLayout(client, !settings.tuning.instrument.strings.empty(), NoteWidthPerCell());
}

void DrawPreciseView(const PreciseViewState& state, const PreciseSettings& settings, const RECT& client) {
    const PreciseLayout l = PreciseLayoutFor(client, settings);
    const Fonts& fonts = FontsFor(l);
    ClearBackground(l, settings.keyOverlay);

    const NoteShade shade = ShadeOf(state);
    const bool live = shade == NoteShade::Live;
    if (shade == NoteShade::Cleared) {
        Text(L"no pitch", l.CentsRect, fonts.medium, Grey, DT_CENTER | DT_VCENTER);
        DrawScale(l, fonts, Grey);
        DrawStrobe(l, state.strobePhase, DarkGrey);
    } else {
        DrawReading(state, l, fonts, live);
    }
    DrawStringRow(l, fonts, state, settings.tuning, live && shade != NoteShade::Cleared);
    const tuning::Tuning& t = settings.tuning;
    if (t.transposition.semitones != 0) {
        // A transposing instrument reads its written notes; the corner says so.
        Text(L"written, " + Widen(t.transposition.name), l.CornerRect, fonts.small, Yellow,
             DT_RIGHT | DT_TOP);
    }
    if (settings.pipe.playing) {
        DrawPipe(settings.pipe, l, fonts);
    }
    DrawSettings(l, fonts, settings);
    DrawStrip(l, state, !live);
    DrawLevel(l, fonts, settings);
    DrawLines(l, fonts, settings);
    if (settings.keyOverlay) {
        DrawKeyOverlay(l, settings);
    }
}
