/*
 * Turns readings and the tuning into the view's wide strings, and holds two small tests for the
 * drawing code: whether the centre is worth showing and how strongly two colours contrast. Numbers
 * go through Format, and those that must hold their places through Fixed, whose padding IsTabular
 * counts among the equal-width characters. No state is kept.
 */
#include "display/PreciseText.h"

#include <cmath>
#include <cstdio>

#include "platform/WideText.h"

namespace {

constexpr wchar_t Minus = L'\u2212';

std::wstring Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return Widen(text);
}

// `value` with `decimals` decimals and its sign (a figure space for a value that shows as zero), padded
// on the left with figure spaces to `places` integer digits, so the digits keep their places.
std::wstring Fixed(double value, int decimals, int places, bool sign) {
    std::wstring digits = Format(decimals == 2 ? "%.2f" : decimals == 1 ? "%.1f" : "%.0f", std::fabs(value));
    // Judged on the rounded digits, so -0.04 at one decimal shows as 0.0 without a minus.
    const bool zero = digits.find_first_of(L"123456789") == std::wstring::npos;
    const size_t point = digits.find(L'.');
    const size_t integer = point == std::wstring::npos ? digits.size() : point;
    if (sign) {
        digits.insert(digits.begin(), zero ? FigureSpace : value < 0 ? Minus : L'+');
    }
    // `integer` was counted before the sign went in, so the padding stands left of the sign: -3.24
    // with one decimal and two places becomes a figure space, the minus and 3.2.
    if (integer < static_cast<size_t>(places)) {
        digits.insert(0, static_cast<size_t>(places) - integer, FigureSpace);
    }
    return digits;
}

// CentsText and CentreText both ask this, so their decimals agree.
bool Fine(double sigma) {
    return sigma < 0.1;
}

double Linear(unsigned channel) {
    // Undoes the sRGB curve, since luminance adds up only in linear light.
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(COLORREF c) {
    return 0.2126 * Linear(GetRValue(c)) + 0.7152 * Linear(GetGValue(c)) + 0.0722 * Linear(GetBValue(c));
}

}  // namespace

// The decimal point is not among them and keeps its own width.
bool IsTabular(wchar_t c) {
    return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == Minus || c == FigureSpace || c == L'<';
}

std::wstring Widen(const std::string& text) {
    return platform::WidenUtf8(text);
}

std::wstring CentsText(double cents, double sigma) {
    const int decimals = Fine(sigma) ? 2 : 1;
    std::wstring bar = Fixed(sigma, decimals, decimals == 2 ? 1 : 2, false);
    if (decimals == 2) {
        // Both forms are five characters long, so the bar does not shift when sigma falls under
        // 0.005.
        bar = bar == L"0.00" ? L"<0.01" : FigureSpace + bar;
    }
    return Fixed(cents, decimals, 2, true) + L" \u00B1 " + bar + L" \u00A2";
}

std::wstring CentreText(double centre, double sigma) {
    return L"centre " + Fixed(centre, Fine(sigma) ? 2 : 1, 1, true) + L" \u00A2";
}

// With cents 3.2 and sigma 0.4, a centre of 4.0 shows and one of 3.5 does not.
bool ShowsCentre(double cents, double centre, double sigma) {
    return std::isfinite(centre) && std::isfinite(cents) && std::fabs(centre - cents) > sigma;
}

std::wstring FrequencyText(double hz) {
    return Format("%.2f", hz) + L" Hz";
}

std::wstring LevelText(double dbfs) {
    // Below -99.5 the number would round to three digits and outgrow its two places.
    if (!std::isfinite(dbfs) || dbfs < -99.5) {
        return L"silent";
    }
    return Fixed(std::min(dbfs, 0.0), 0, 2, true) + L" dBFS";
}

SettingsPieces SettingsOf(const tuning::Tuning& t) {
    SettingsPieces p;
    p.a4 = Format("A4 %.1f Hz", t.a4);
    // Tests the value, not the text: 440.04 is unusual though it reads 440.0.
    p.a4Unusual = std::fabs(t.a4 - 440.0) > 1e-9;
    p.instrument = Widen(t.instrument.name);
    const bool equal = t.temperament.degrees.empty() || t.temperament.name == "equal";
    p.temperament =
        equal ? L"equal" : Widen(t.temperament.name) + L" on " + Widen(tuning::PitchClassName(t.root));
    if (t.transposition.semitones != 0) {
        p.transposition = L"written " + Widen(t.transposition.name);
    }
    return p;
}

double ContrastRatio(COLORREF a, COLORREF b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The order of the colours does not matter; black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
