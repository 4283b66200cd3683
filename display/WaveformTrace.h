// The auto-ranged waveform trace: the range follows each block's extremes a tenth of the way per tick,
// and the block is drawn as one point per column across TraceRect.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "display/ScreenLayout.h"
#include "win32/windef.h"

struct DisplayRangeRecord {
    int16_t DisplayMax = 0;  // maps to the bottom row of TraceRect
    int16_t DisplayMin = 0;  // maps to the top row
};

// The start values the start command puts into DisplayRange.
inline constexpr DisplayRangeRecord DisplayRangeStart{32767, -32768};

// The vertical range of the trace, kept from tick to tick. Reset by the start command to DisplayRangeStart;
// moved only by UpdateDisplayRange.
extern DisplayRangeRecord DisplayRange;
// Points of the trace: set by the start command to the client width + 1; read at every tick.
extern uint32_t TraceColumns;
// The trace's points of the last tick; holds TraceColumns points, whatever the width.
extern std::vector<POINT> TracePoints;

// The range after one block (pure). A bound moves outward by a tenth of the excess when the block goes
// beyond it, inward by a tenth of the gap when the block stays more than 200 inside it. Differences are
// taken in 32 bits, so a block far on one side of a bound never flips it.
DisplayRangeRecord NextDisplayRange(DisplayRangeRecord range, std::span<const int16_t> block);

// Moves DisplayRange by the FrameSamples samples of `block`. Called once per tick before the trace.
void UpdateDisplayRange(const int16_t* block);

// Fills `points` with `columns` trace points of `block` (FrameSamples samples) scaled by `range` into
// layout.TraceRect (pure). The sample of column k is k x SampleStep, held at the last sample of the block
// when the client has become narrower since the start.
void ComputeTracePoints(const int16_t* block, DisplayRangeRecord range, const ScreenLayoutRecord& layout,
                        uint32_t columns, std::vector<POINT>& points);

// Samples per trace column for a trace band of `traceRect`'s width.
uint32_t SampleStepFor(const RECT& traceRect);

// Builds TracePoints from `block` with DisplayRange and TraceColumns, then draws TraceRect black, the trace
// in TracePen and TraceFrame in FramePen into DrawingSurface. FramePen stays selected.
void DrawWaveformTrace(const int16_t* block, const ScreenLayoutRecord& layout);
