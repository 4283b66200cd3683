// Drawing of the waveform trace into DrawingSurface.
#include "display/DrawingSurface.h"
#include "display/WaveformTrace.h"

void DrawWaveformTrace(const int16_t* block, const ScreenLayoutRecord& layout) {
    ComputeTracePoints(block, DisplayRange, layout, TraceColumns, TracePoints);

    FillRect(DrawingSurface, &layout.TraceRect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(DrawingSurface, TracePen);
    Polyline(DrawingSurface, TracePoints.data(), static_cast<int>(TracePoints.size()));
    // The frame goes on top and covers the trace on the band's top and bottom rows.
    SelectObject(DrawingSurface, FramePen);
    Polyline(DrawingSurface, layout.TraceFrame, 5);
}
