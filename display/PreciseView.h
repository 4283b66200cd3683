// The precise view at the window's own size: the note heard with its octave, signed cents with their
// error bar and the note's centre, the instrument's strings with the nearest lit, a needle over +-50 cents
// with a fine scale near zero, a strobe band, the frequency against the target's, the settings and the
// input level, and a strip of the cents of the last seconds. Drawn into DrawingSurface with the same GDI
// as the classic readout, text at its real pixel size.
#pragma once

#include "display/PreciseLayout.h"
#include "display/PreciseText.h"
#include "display/PreciseViewModel.h"
#include "win32/windef.h"

// The ink of the settings line and the view's background: their contrast is at least 4.5 : 1.
inline constexpr COLORREF PreciseBackground = RGB(0, 0, 0);
inline constexpr COLORREF SettingsInk = RGB(175, 175, 175);

// The layout DrawPreciseView uses for `client` under `settings` (the string row only with an instrument),
// with the note's width measured on the view's own font.
PreciseLayout PreciseLayoutFor(const RECT& client, const PreciseSettings& settings);

// Redraws the whole view from `state` and presents nothing; the caller presents the frame.
void DrawPreciseView(const PreciseViewState& state, const PreciseSettings& settings, const RECT& client);
