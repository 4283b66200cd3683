// The pitch pipe on the link's output device: a few short buffers written in turn and each written again
// with the next samples as the device hands it back, so the tone runs without a seam for as long as it is
// held. A start, stop or change drops what the device has queued (a reset) and writes on from the sample
// the reset cut at, with the tone as it was there, so it is heard after no more than the device's short
// piece and never clicks. The reference tone's looping buffer is never touched: the precise view, which
// has no stylus tone, uses the device for the pipe alone. GUI thread only.
#pragma once

#include <cstdint>

#include "win32/windows.h"

// Short buffers, so the host keeps only a short piece out of a reset's reach.
inline constexpr int PipeBufferCount = 3;
inline constexpr uint32_t PipeBufferSamples = 256;  // 32 ms at 8000 Hz

// Starts the pipe at `hz` and `level` (0 to 1), or moves a sounding pipe to them without a break. False
// when the link has no open output device or a buffer cannot be prepared or written.
bool PlayPitchPipe(double hz, double level);
// Fades the pipe out from the sample the device plays next.
void ReleasePitchPipe();
// Stops at once and unprepares the buffers; called before the link's output device closes.
void SilencePitchPipe();
// The pipe is held (started and not released) on a device that still plays.
bool PitchPipeHeld();

// MM_WOM_DONE (device in wParam, header in lParam): one of the pipe's buffers comes back and is written
// again while the tone sounds; any other buffer is left alone. Returns 0.
LRESULT OnPlaybackDone(WPARAM device, LPARAM header);
