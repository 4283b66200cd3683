#include "ReadingTap.h"

#include <cerrno>
#include <vector>

#include "BlockReading.h"
#include "PreciseRows.h"
#include "Rows.h"
#include "TunedRows.h"
#include "app/MainWindow.h"
#include "app/PreciseMeasurement.h"
#include "app/TunerSettings.h"
#include "platform/Runtime.h"
#include "records/MeasurementRecords.h"
#include "vellora/columns.h"

namespace vellora::render {
namespace {

constexpr double ReferenceA4 = 440.0;

// The two columns before the classic row's: the tick's number and its virtual time.
struct TickStamp {
    long tick = 0;
    double seconds = 0.0;
};
constexpr vellora::Column<TickStamp> kTick[] = {
    {"tick", vellora::Format::Integer, [](const TickStamp& t) { return double(t.tick); }, nullptr, nullptr},
    {"time_s", vellora::Format::Fixed6, [](const TickStamp& t) { return t.seconds; }, nullptr, nullptr},
};
constexpr vellora::Columns<TickStamp> kTickColumns = kTick;

struct Tap {
    std::FILE* file = nullptr;
    std::string input;
    std::function<uint64_t()> capturedSamples;
    std::function<void()> lost;
    long tick = 0;
    bool tuned = false;  // precise rows under the tuner's tuning, with its two columns
    int error = 0;       // errno of the first failed write; nothing more is written after it
    std::vector<ComplexValue> spectrum = std::vector<ComplexValue>(FrameSamples);
};
Tap g_tap;

// Writes and flushes, so a reader of a pipe sees each row at once; remembers the first failure.
void Write(const std::string& text) {
    if (g_tap.error == 0 && (std::fputs(text.c_str(), g_tap.file) == EOF || std::fflush(g_tap.file) != 0)) {
        g_tap.error = errno != 0 ? errno : EIO;
        if (g_tap.lost) {
            g_tap.lost();
        }
    }
}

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
    const TickStamp stamp{g_tap.tick++, static_cast<double>(platform::CurrentHost().Now()) / 1e6};
    std::string line;
    vellora::AppendCsvLine(line, vellora::CellsOf(kTickColumns, stamp),
                           vellora::CellsOf(vellora::kFileColumns, g_tap.input),
                           vellora::CellsOf(vellora::kClassicColumns, analyse::ToClassicRow(row)));
    Write(line);
}

void AfterPreciseReading(const pitch::PitchReading& reading) {
    if (g_tap.file == nullptr) {
        return;
    }
    vellora::PreciseRow row = analyse::ToPreciseRow(reading);
    row.time_s = static_cast<double>(platform::CurrentHost().Now()) / 1e6;
    std::string line;
    if (g_tap.tuned) {
        const analyse::TunedColumns columns = analyse::TuneReading(row, CurrentTuning());
        analyse::AppendTunedCsvRow(line, g_tap.input, row, columns);
    } else {
        analyse::AppendPreciseCsvRow(line, g_tap.input, row);
    }
    Write(line);
}

}  // namespace

void StartPreciseReadingTap(std::FILE* file, const std::string& inputName, bool tuned,
                            std::function<void()> lost) {
    g_tap.file = file;
    g_tap.input = inputName;
    g_tap.tuned = tuned;
    g_tap.lost = std::move(lost);
    g_tap.error = 0;
    Write(tuned ? analyse::TunedCsvHeader() : analyse::PreciseCsvHeader());
    SetPreciseReadingObserver(AfterPreciseReading);
}

void StartReadingTap(std::FILE* file, const std::string& inputName, std::function<uint64_t()> capturedSamples,
                     std::function<void()> lost) {
    g_tap.file = file;
    g_tap.input = inputName;
    g_tap.capturedSamples = std::move(capturedSamples);
    g_tap.lost = std::move(lost);
    g_tap.tick = 0;
    g_tap.error = 0;
    Write(vellora::CsvHeader(kTickColumns, vellora::kFileColumns, vellora::kClassicColumns));
    SetTickObserver(AfterTick);
}

int StopReadingTap() {
    SetTickObserver(nullptr);
    SetPreciseReadingObserver(nullptr);
    g_tap.file = nullptr;
    return g_tap.error;
}

}  // namespace vellora::render
