#include "app/MeasurementTick.h"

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

}  // namespace

LRESULT MeasurementTick(HWND window) {
    if (MeasurementReady()) {
        UpdateDisplayRange(CaptureBlock);
        RECT client{};
        GetClientRect(window, &client);
        ScreenLayout = ComputeScreenLayout(client);
        DrawWaveformTrace(CaptureBlock, ScreenLayout);
        const TunerReading reading = DetectNote();
        DrawTunerReadout(reading, ScreenLayout);
        PresentFrame(window);
    }
    SetTimer(window, MeasureTimer, TickPeriod, nullptr);
    return 0;
}
