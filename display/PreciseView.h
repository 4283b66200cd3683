// The precise view: the note with its octave, signed cents with their error bar, a needle over +-50
// cents with a fine scale near zero, a strobe band, the frequency against the target's, and a strip of
// the cents of the last seconds. Drawn into DrawingSurface with the same GDI as the classic readout.
#pragma once

#include <cstdint>
#include <string>

#include "display/PreciseViewModel.h"
#include "win32/windef.h"

// The regions of the precise view for one client rectangle; the menu bar's rows are left alone.
struct PreciseLayout {
    RECT NoteRect{};    // the note and octave, large
    RECT CentsRect{};   // "+3.2 ± 0.4 ¢"
    RECT MeterRect{};   // needle, error bar and scale
    RECT StrobeRect{};  // the drifting band
    RECT FrequencyRect{};
    RECT TargetRect{};    // the target's note (or string) and frequency
    RECT SettingsRect{};  // A4, instrument, temperament: what the cents are read against
    RECT StripRect{};     // cents over the last StripSeconds
};

PreciseLayout ComputePreciseLayout(const RECT& client);

// "+3.2 ± 0.4 ¢": one decimal, two once the error bar is below a tenth of a cent. A value that shows as
// zero has no sign ("0.00", never "-0.00"), and an error bar below the last digit reads "± <0.01".
std::wstring CentsText(double cents, double sigma);

// Redraws the whole view from `state` and presents nothing; the caller presents the frame.
void DrawPreciseView(const PreciseViewState& state, const PreciseSettings& settings, const RECT& client);
