// How the message loop keeps the wave devices moving. Poll runs after every wake of the host (GetMessageW
// and the modal loops alike, through user32's pollers) before the loop looks at its queue, so captured
// samples reach their buffers, finished buffers post MM_WIM_DATA / MM_WOM_DONE, and the host's playback
// queue is topped up. GUI thread only.
#pragma once

#include "platform/Host.h"

namespace platform::winmm {

void Poll(Micros now);
// Registers Poll with the message loop; the opens call it.
void EnsurePolled();

// The next time Poll needs to run even if the host does not wake the loop; kForever when the host's own
// wakes (captured data, playback room, a lost device) are enough, as they are for today's hosts.
Micros NextDeadline();

// Closes every open wave device without messages and without touching the queued headers (their memory
// may be gone), for the end of a run whose host goes away.
void CloseAllWaveDevices();

}  // namespace platform::winmm
