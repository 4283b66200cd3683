#include "BlockReading.h"

#include <algorithm>
#include <cmath>

#include "analysis/tuning/Notes.h"

namespace analyse {
namespace {

double Magnitude(const ComplexValue& v) {
    return std::hypot(double(v.re), double(v.im));
}

}  // namespace

double RefinedFrequency(const ComplexValue* spectrum, int32_t peakBin) {
    // The largest bin of the five around the peak, kept off the spectrum's ends.
    int32_t k = std::max(1, peakBin - 2);
    for (int32_t i = k + 1; i <= std::min<int32_t>(peakBin + 2, FrameSamples / 2 - 2); ++i) {
        if (Magnitude(spectrum[i]) > Magnitude(spectrum[k])) {
            k = i;
        }
    }
    const double centre = Magnitude(spectrum[k]);
    const double below = Magnitude(spectrum[k - 1]);
    const double above = Magnitude(spectrum[k + 1]);
    double bin = k;
    if (centre > 0.0) {
        // For a Hann window the magnitudes at offsets d and 1 - d from a tone are in the ratio
        // (2 - d) : (1 + d), which solves to d = (2a - 1) / (a + 1) for a = neighbour / centre.
        const bool up = above >= below;
        const double a = (up ? above : below) / centre;
        const double d = (2.0 * a - 1.0) / (a + 1.0);
        bin += up ? d : -d;
    }
    return bin * double(AnalysisRate) / double(FrameSamples);
}

BlockRow AnalyseBlock(const int16_t* block, const double* hannTable, ComplexValue* spectrum, double a4) {
    BlockRow row;
    row.reading = DetectNoteIn(block, hannTable, spectrum, &row.peakBin);
    if (!row.reading.Waiting) {
        row.refinedHz = RefinedFrequency(spectrum, row.peakBin);
        row.cents = tuning::CentsFromNearestNote(*row.refinedHz, a4);
    }
    return row;
}

}  // namespace analyse
