// The capture stream: keeps the input ring recording without a gap and copies every complete buffer into
// CaptureBlock for the measurement tick. GUI thread only.
#pragma once

#include <cstdint>

#include "win32/windows.h"

// How many fresh reads of a queued header's flag word the recycle makes before it gives up waiting for
// WHDR_DONE (a few microseconds; the GUI never stalls). A header that is neither done nor in the device's
// queue (WHDR_INQUEUE) can never finish and is given up at once. Either way the recycle fails and the
// capture error ends the measurement.
inline constexpr int DoneWaitReads = 4096;

// Queues every prepared input buffer in slot order and starts recording. 0 when recording (or when
// recording was not asked for), 1 when no buffer could be queued.
int StartCapture();
// Stops recording; the device hands back every queued buffer, each with its own MM_WIM_DATA.
void StopCapture();
// Puts the header at the ring position back into the device's queue and moves the position on.
// 0, or the platform's error code (1 when the header never finished).
MMRESULT RecycleCaptureBuffer();
// Handed every complete buffer, after its copy and the recycle, while a measurement runs; the precise
// view reads its samples here. Null (the default) for the classic view.
using CaptureSink = void (*)(HWND window, const int16_t* samples, uint32_t count);
void SetCaptureSink(CaptureSink sink);

// Called instead of the error dialog when a recycle fails while Running (the device went away, the sound
// server died), so the program can try again; null (the default) shows the dialog.
using CaptureFailure = void (*)(HWND window);
void SetCaptureFailureHandler(CaptureFailure handler);

// MM_WIM_DATA: copies a complete buffer into CaptureBlock and, while Running, recycles the ring
// position's buffer. A recycle failure goes to the failure handler, or without one shows
// DlgRecordBufferError, then closes `window`. Returns 0.
LRESULT OnCaptureData(HWND window, LPARAM header);
