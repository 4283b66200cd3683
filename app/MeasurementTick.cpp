#include "app/MeasurementTick.h"

#include <algorithm>
#include <array>

#include "analysis/NoteDetection.h"
#include "display/DrawingSurface.h"
#include "display/ScreenLayout.h"
#include "display/TunerReadout.h"
#include "display/WaveformTrace.h"
#include "records/MeasurementRecords.h"

namespace {

// The detection also needs its window table and work array; the start command allocates all three
// together, but a tick must not read through a null pointer if it ever runs without them.
bool MeasurementReady() {
    return Running && CaptureBlock != nullptr && SpectrumBuffer != nullptr && HannTable != nullptr;
}

// The capture replaces the block about once a second and the tick runs four times a second. The
// detection is a function of the block, the window table and nothing else, and leaves its transform in
// SpectrumBuffer; so while the block holds the same samples (and the arrays are the same ones) the last
// reading is the reading, and the transform is still in place. Comparing the samples costs a small part
// of the detection and needs no word from whoever writes the block.
struct LastDetection {
    std::array<int16_t, FrameSamples> block{};
    const double* hann = nullptr;
    const ComplexValue* spectrum = nullptr;
    TunerReading reading;
};
LastDetection g_lastDetection;

TunerReading DetectNoteOfTick() {
    LastDetection& last = g_lastDetection;
    if (last.hann == HannTable && last.spectrum == SpectrumBuffer &&
        std::equal(last.block.begin(), last.block.end(), CaptureBlock)) {
        return last.reading;
    }
    last.reading = DetectNote();
    std::copy_n(CaptureBlock, FrameSamples, last.block.begin());
    last.hann = HannTable;
    last.spectrum = SpectrumBuffer;
    return last.reading;
}

}  // namespace

LRESULT MeasurementTick(HWND window) {
    if (MeasurementReady()) {
        UpdateDisplayRange(CaptureBlock);
        RECT client{};
        GetClientRect(window, &client);
        ScreenLayout = ComputeScreenLayout(client);
        DrawWaveformTrace(CaptureBlock, ScreenLayout);
        const TunerReading reading = DetectNoteOfTick();
        DrawTunerReadout(reading, ScreenLayout);
        PresentFrame(window);
    }
    SetTimer(window, MeasureTimer, TickPeriod, nullptr);
    return 0;
}
