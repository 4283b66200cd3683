#include "ReadingTap.h"

#include <vector>

#include "analysis/NoteDetection.h"
#include "app/MainWindow.h"
#include "app/MeasurementRecords.h"
#include "platform/Runtime.h"

namespace vellora::render {
namespace {

std::FILE* g_file = nullptr;
long g_tick = 0;
std::vector<ComplexValue> g_spectrum(FrameSamples);

void WriteRow(double seconds, const TunerReading& r, int32_t peakBin) {
    char note[3] = {NoteNames[2 * r.NoteIndex], NoteNames[2 * r.NoteIndex + 1], '\0'};
    if (note[1] == ' ') {
        note[1] = '\0';
    }
    std::fprintf(g_file, "%ld,%.6f,%d,%.9g,%.9g,%d,%d,%s,%d,%.9g", g_tick, seconds, peakBin,
                 static_cast<double>(r.Frequency), static_cast<double>(r.Quality), r.Semitone, r.NoteIndex,
                 r.Waiting ? "" : note, r.Waiting ? 1 : 0, static_cast<double>(r.NeighbourMax));
    for (float bin : r.NeighbourBins) {
        std::fprintf(g_file, ",%.9g", static_cast<double>(bin));
    }
    std::fputc('\n', g_file);
    std::fflush(g_file);
}

// Runs after the tick with the same block: the tick detected a note exactly when all three arrays exist
// and the measurement runs, and the detection is a pure function of the block and the window table.
void AfterTick(HWND window) {
    (void)window;
    if (g_file == nullptr || !Running || CaptureBlock == nullptr || SpectrumBuffer == nullptr ||
        HannTable == nullptr) {
        return;
    }
    int32_t peakBin = -1;
    TunerReading reading = DetectNoteIn(CaptureBlock, HannTable, g_spectrum.data(), &peakBin);
    ++g_tick;
    WriteRow(static_cast<double>(platform::CurrentHost().Now()) / 1e6, reading, peakBin);
}

}  // namespace

const char* ReadingsHeader() {
    return "tick,time_s,peak_bin,frequency_hz,quality,semitone,note_index,note,waiting,neighbour_max,"
           "nb0,nb1,nb2,nb3,nb4,nb5,nb6,nb7,nb8,nb9";
}

void StartReadingTap(std::FILE* file) {
    g_file = file;
    g_tick = 0;
    std::fprintf(g_file, "%s\n", ReadingsHeader());
    std::fflush(g_file);
    SetTickObserver(AfterTick);
}

void StopReadingTap() {
    SetTickObserver(nullptr);
    g_file = nullptr;
}

}  // namespace vellora::render
