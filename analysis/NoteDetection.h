// Note detection: the strongest five-bin peak of the Hann-windowed block, its quality figure, the
// nearest equal-tempered semitone above 27.5 Hz and the ten spectrum bins around that note.
#pragma once

#include <cstdint>

#include "records/SharedTypes.h"

// Frequency of one bin: a single-precision quotient, 0.9765625 Hz.
inline constexpr float BinWidth = float(AnalysisRate) / float(FrameSamples);
// Converts Hz to bins: 1.0240000486373901.
inline constexpr float BinsPerHz = float(1.0 / double(BinWidth));

// The result of one detection; every field is set on every run.
struct TunerReading {
    float Frequency = 0.0f;  // peak bin times BinWidth; 0 when waiting
    float Quality = 0.0f;    // peak against the bins two places either side; 0 when there is no peak
    int32_t Semitone = 0;    // semitones above 27.5 Hz; meaningful only when not waiting
    int32_t NoteIndex = 0;   // Semitone mod 12, 0 = A (the order of NoteNames); 0 when waiting
    bool Waiting = true;     // no convincing note
    float NeighbourBins[10] =
        {};                     // magnitudes of the ten bins from 4 bin widths below the note; 0 when waiting
    float NeighbourMax = 0.0f;  // largest of NeighbourBins; 0 when waiting
};

// Fills n doubles with the symmetric Hann window over n - 1 intervals (n = 1 gives the single value 0).
void BuildHannTable(double* table, uint32_t n);

// Magnitude of spectrum element k, single precision.
float BinMagnitudeOf(const ComplexValue* spectrum, int32_t k);

// The detection over explicit arrays of FrameSamples elements: windows `block` with `hannTable` into
// `spectrum` (overwritten: it holds the transform afterwards) and reads the peak. When peakBin is given
// it receives the centre bin of the strongest window (-1 ... FrameSamples / 2 - 3). Allocates nothing.
TunerReading DetectNoteIn(const int16_t* block, const double* hannTable, ComplexValue* spectrum,
                          int32_t* peakBin = nullptr);

// Steps after the transform: peak, quality, semitone and neighbour bins of a transformed spectrum.
TunerReading ReadingOfSpectrum(const ComplexValue* spectrum, int32_t* peakBin = nullptr);

// The same over the process-wide CaptureBlock, HannTable and SpectrumBuffer; the caller makes sure
// that all three exist (the measurement is running).
TunerReading DetectNote();

// Magnitude of SpectrumBuffer element k.
float BinMagnitude(int32_t k);
