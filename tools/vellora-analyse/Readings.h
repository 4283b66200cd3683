// One row of vellora-analyse: the tuner's reading of a block and the refined peak frequency.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// Sub-bin frequency of the peak around peakBin in a transformed block (see --help for the method).
double RefinedFrequency(const ComplexValue* spectrum, int32_t peakBin);

// Deviation in cents of hz from the nearest equal-tempered note with reference a4.
double CentsFromNearestNote(double hz, double a4);

// The reading of one block of FrameSamples samples; `spectrum` is FrameSamples of work space.
BlockRow AnalyseBlock(const int16_t* block, const double* hannTable, ComplexValue* spectrum, double a4);

// A CSV field (quoted when it holds a comma, quote or line break) and a JSON string, appended to out.
void AppendCsvText(std::string& out, const std::string& text);
void AppendJsonText(std::string& out, const std::string& text);

std::string CsvHeader();
// Appends one line (with its newline).
void AppendCsvRow(std::string& out, const std::string& file, const BlockRow& row);
void AppendJsonRow(std::string& out, const std::string& file, const BlockRow& row);

}  // namespace analyse
