// The precise view's parts, each drawn into its rectangle of the layout. Internal to display/Precise*.cpp.
#pragma once

#include "display/PreciseDraw.h"
#include "display/PreciseLayout.h"
#include "display/PreciseViewModel.h"

namespace precise {

void DrawScale(const PreciseLayout& l, const Fonts& fonts, COLORREF ink);
void DrawNeedle(const PreciseLayout& l, double cents, double sigma, COLORREF colour);
// `phase` in stripe periods; the band holds StrobeStripes periods whatever its width.
void DrawStrobe(const PreciseLayout& l, double phase, COLORREF colour);
// The cents (dots in their tune colour, grey when `dim`) and the note's centre (a line) of the last
// StripSeconds.
void DrawStrip(const PreciseLayout& l, const PreciseViewState& state, bool dim);
void DrawStringRow(const PreciseLayout& l, const Fonts& fonts, const PreciseViewState& state,
                   const tuning::Tuning& tuning, bool live);
void DrawSettings(const PreciseLayout& l, const Fonts& fonts, const PreciseSettings& settings);
void DrawLevel(const PreciseLayout& l, const Fonts& fonts, const PreciseSettings& settings);
// The notice, the input's state, the key hint and the chosen device, stacked over the strip's top.
void DrawLines(const PreciseLayout& l, const Fonts& fonts, const PreciseSettings& settings);
void DrawKeyOverlay(const PreciseLayout& l, const PreciseSettings& settings);

}  // namespace precise
