#include "analysis/NoteDetection.h"

#include <cmath>

#include "analysis/fft/ComplexFft.h"
#include "records/MeasurementRecords.h"

namespace {

// The truncated 2pi of the transform, so that window and transform share their angles.
constexpr double TwoPi = 6.283185005187988;
constexpr double OneOver27_5 = 0.03636363636363636;
constexpr double OneTwelfth = 0.08333333333333333;
constexpr float QualityThreshold = 0.5f;
constexpr int32_t PeakWindow = 5;
constexpr int32_t NeighbourCount = 10;

// Centre of the strongest five-bin window over bins 1 ... N/2 - 1, kept as a running sum updated by
// subtract-then-add in single precision; the first of equal windows wins. Stays 0 when all are 0.
int32_t FindPeakBin(const ComplexValue* spectrum) {
    float ring[PeakWindow] = {};
    int32_t p = 0;
    float sum = 0.0f;
    float best = 0.0f;
    int32_t peakBin = 0;
    for (uint32_t i = 1; i < FrameSamples / 2; ++i) {
        if (i > uint32_t(PeakWindow)) {
            sum = sum - ring[p];
        }
        const float m = BinMagnitudeOf(spectrum, int32_t(i));
        ring[p] = m;
        sum = sum + m;
        if (sum > best) {
            best = sum;
            peakBin = int32_t(i) - 2;
        }
        if (++p == PeakWindow) {
            p = 0;
        }
    }
    return peakBin;
}

TunerReading WaitingOutcome(float quality) {
    TunerReading reading;
    reading.Quality = quality;
    return reading;
}

// Nearest semitone above 27.5 Hz, or false when the logarithm is not finite (no integer conversion then).
bool SemitoneOf(float frequency, int32_t& semitone) {
    const double stepLog = std::log(std::pow(2.0, OneTwelfth));
    const float r = float(std::log(double(frequency) * OneOver27_5)) / float(stepLog);
    const double rounded = double(r) + 0.5;
    if (!std::isfinite(rounded) || std::fabs(rounded) > 1e9) {
        return false;
    }
    semitone = int32_t(rounded);
    return true;
}

// First of the ten bins around the exact frequency of the semitone.
int32_t NeighbourStart(int32_t semitone) {
    const float exact = float(std::pow(2.0, double(float(semitone)) * OneTwelfth) * 27.5);
    return int32_t(float(float(exact - float(BinWidth * 4.0f)) * BinsPerHz));
}

}  // namespace

void BuildHannTable(double* table, uint32_t n) {
    if (n == 1) {
        table[0] = 0.0;  // a window of one interval-less point; avoids 0/0
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        table[i] = 0.5 - std::cos((double(i) * TwoPi) / double(n - 1)) * 0.5;
    }
}

float BinMagnitudeOf(const ComplexValue* spectrum, int32_t k) {
    const ComplexValue v = spectrum[k];
    return float(std::sqrt(double(v.re * v.re + v.im * v.im)));
}

TunerReading ReadingOfSpectrum(const ComplexValue* spectrum, int32_t* peakBinOut) {
    const int32_t g = FindPeakBin(spectrum);
    if (peakBinOut != nullptr) {
        *peakBinOut = g;
    }
    // Below bin 2 there is no bin two places down, and no positive frequency to take a logarithm of.
    if (g < 2) {
        return WaitingOutcome(0.0f);
    }
    const float frequency = float(g) * BinWidth;
    const float quality =
        BinMagnitudeOf(spectrum, g) / (BinMagnitudeOf(spectrum, g + 2) + BinMagnitudeOf(spectrum, g - 2));
    int32_t semitone = 0;
    const bool finite = SemitoneOf(frequency, semitone);
    if (!finite || semitone < 0 || !(double(quality) >= double(QualityThreshold))) {
        TunerReading reading = WaitingOutcome(quality);
        reading.Semitone = semitone;
        return reading;
    }
    const int32_t start = NeighbourStart(semitone);
    if (start < 0 || start + NeighbourCount > int32_t(FrameSamples)) {
        return WaitingOutcome(quality);  // cannot happen for peaks below N/2; kept inside the spectrum
    }
    TunerReading reading;
    reading.Frequency = frequency;
    reading.Quality = quality;
    reading.Semitone = semitone;
    reading.NoteIndex = semitone % 12;
    reading.Waiting = false;
    for (int32_t j = 0; j < NeighbourCount; ++j) {
        reading.NeighbourBins[j] = BinMagnitudeOf(spectrum, start + j);
        if (reading.NeighbourBins[j] > reading.NeighbourMax) {
            reading.NeighbourMax = reading.NeighbourBins[j];
        }
    }
    return reading;
}

TunerReading DetectNoteIn(const int16_t* block, const double* hannTable, ComplexValue* spectrum,
                          int32_t* peakBinOut) {
    WindowAndTransform(block, hannTable, spectrum);
    return ReadingOfSpectrum(spectrum, peakBinOut);
}

TunerReading DetectNote() {
    return DetectNoteIn(CaptureBlock, HannTable, SpectrumBuffer);
}

float BinMagnitude(int32_t k) {
    return BinMagnitudeOf(SpectrumBuffer, k);
}
