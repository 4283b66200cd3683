// The precise view's texts and colours, pure: numbers in a fixed layout per error-bar class (so the text
// keeps its width while the reading moves), the settings line and the contrast of its ink.
#pragma once

#include <string>

#include "analysis/tuning/Tuning.h"
#include "win32/windef.h"

// U+2007, a space as wide as a digit: pads numbers to their class's width, and stands for the sign of a
// value that shows as zero.
inline constexpr wchar_t FigureSpace = L'\u2007';

// Characters drawn in cells as wide as the widest digit, whatever the font's own advance.
bool IsTabular(wchar_t c);

// "_+3.2 ± _0.4 ¢" (_ a figure space): the cents with their sign, padded to two integer places, one
// decimal, two once the error bar is below a tenth of a cent; the error bar the same. A value that shows as
// zero has no sign (a figure space in its place), and an error bar below the last digit reads "<0.01". Within
// an error-bar class the text has the same characters in the same places, so tabular digits keep its width.
std::wstring CentsText(double cents, double sigma);
// "centre − 2.3 ¢" with the same decimals as the cents of that error bar.
std::wstring CentreText(double centre, double sigma);
// Whether the note's centre is named beside the cents: it differs from the moving reading by more than
// the reading's error bar.
bool ShowsCentre(double cents, double centre, double sigma);
// "392.00 Hz".
std::wstring FrequencyText(double hz);
// "−23 dBFS", down to "−99 dBFS"; "silent" below.
std::wstring LevelText(double dbfs);

// The settings line in pieces, so those that stand out can be drawn apart: A4, the instrument, the
// temperament (with its root unless equal) and the transposition ("" at concert pitch).
struct SettingsPieces {
    std::wstring a4;         // "A4 440.0 Hz"
    bool a4Unusual = false;  // anything but 440 Hz stands out
    std::wstring instrument;
    std::wstring temperament;    // "equal", "werckmeister3 on D"
    std::wstring transposition;  // "written Bb"; empty at concert pitch
};
SettingsPieces SettingsOf(const tuning::Tuning& t);

std::wstring Widen(const std::string& text);

// The WCAG contrast ratio of two colours, from 1 (the same) to 21 (white on black).
double ContrastRatio(COLORREF a, COLORREF b);
