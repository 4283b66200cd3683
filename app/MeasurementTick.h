// The measurement tick: the main cycle, one per WM_TIMER message of the main window.
#pragma once

#include "win32/windows.h"

// Handles one timer message for `window`: while a measurement runs and CaptureBlock exists, moves the
// display range, lays out the client area, draws the trace, detects the note in the same block, draws the
// readout and presents the frame. Then re-arms MeasureTimer with TickPeriod, in every case, so the next
// tick comes TickPeriod after the end of this one. The timer id of the message is not examined. Returns 0.
LRESULT MeasurementTick(HWND window);
