// The process-wide records of the measurement. The start command allocates them and arms the timer;
// the measurement tick, the note detection and the capture stream read them. All are zero or null
// until the first start.
#pragma once

#include <cstdint>

#include "records/SharedTypes.h"

// Set while a measurement is running.
extern int32_t Running;
// Period of the measurement timer in milliseconds (250 once started).
extern uint32_t TickPeriod;
// The latest complete recorded block: FrameSamples samples in one allocation of CaptureBlockBytes bytes.
extern int16_t* CaptureBlock;
extern int32_t CaptureBlockBytes;
// FrameSamples elements: the transform's work array.
extern ComplexValue* SpectrumBuffer;
// FrameSamples window values, built once per process.
extern double* HannTable;

// Id of the window timer that drives the measurement tick.
inline constexpr unsigned MeasureTimer = 40101;
