// The classic reading of one block as the library reports it: the tuner's detection and the refined
// peak frequency.
#pragma once

#include <cstdint>
#include <optional>

#include "analysis/NoteDetection.h"

namespace analyse {

struct BlockRow {
    uint64_t block = 0;
    uint64_t firstSample = 0;  // at 8000/s
    int32_t peakBin = 0;
    TunerReading reading;
    std::optional<double> refinedHz;  // absent in waiting rows
    std::optional<double> cents;
};

// Sub-bin frequency of the peak around peakBin in a transformed block (see vellora-analyse --help).
double RefinedFrequency(const ComplexValue* spectrum, int32_t peakBin);

// The reading of one block of FrameSamples samples; `spectrum` is FrameSamples of work space.
BlockRow AnalyseBlock(const int16_t* block, const double* hannTable, ComplexValue* spectrum, double a4);

}  // namespace analyse
