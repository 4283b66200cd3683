#include "ReadingTap.h"

#include <vector>

#include "BlockReading.h"
#include "Readings.h"
#include "Rows.h"
#include "app/MainWindow.h"
#include "platform/Runtime.h"
#include "records/MeasurementRecords.h"

namespace vellora::render {
namespace {

constexpr double ReferenceA4 = 440.0;

struct Tap {
    std::FILE* file = nullptr;
    std::string input;
    std::function<uint64_t()> capturedSamples;
    long tick = 0;
    std::vector<ComplexValue> spectrum = std::vector<ComplexValue>(FrameSamples);
};
Tap g_tap;

// Runs after the tick with the same block: the tick detected a note exactly when the measurement runs and
// all three arrays exist, and the detection is a pure function of the block and the window table.
void AfterTick(HWND) {
    if (g_tap.file == nullptr || !Running || CaptureBlock == nullptr || SpectrumBuffer == nullptr ||
        HannTable == nullptr) {
        return;
    }
    analyse::BlockRow row =
        analyse::AnalyseBlock(CaptureBlock, HannTable, g_tap.spectrum.data(), ReferenceA4);
    // The latest complete block of the microphone (block 0 also stands for the silence before it).
    uint64_t blocks = g_tap.capturedSamples ? g_tap.capturedSamples() / FrameSamples : 0;
    row.block = blocks > 0 ? blocks - 1 : 0;
    row.firstSample = row.block * FrameSamples;
    std::string line = std::to_string(g_tap.tick++) + ",";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f,", static_cast<double>(platform::CurrentHost().Now()) / 1e6);
    line += seconds;
    analyse::AppendCsvRow(line, g_tap.input, analyse::ToClassicRow(row));
    std::fputs(line.c_str(), g_tap.file);
    std::fflush(g_tap.file);
}

}  // namespace

void StartReadingTap(std::FILE* file, const std::string& inputName,
                     std::function<uint64_t()> capturedSamples) {
    g_tap.file = file;
    g_tap.input = inputName;
    g_tap.capturedSamples = std::move(capturedSamples);
    g_tap.tick = 0;
    std::fputs(("tick,time_s," + analyse::CsvHeader()).c_str(), file);
    std::fflush(file);
    SetTickObserver(AfterTick);
}

void StopReadingTap() {
    SetTickObserver(nullptr);
    g_tap.file = nullptr;
}

}  // namespace vellora::render
