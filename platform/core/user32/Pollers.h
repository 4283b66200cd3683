// Parts of the core that must look at their devices whenever the message loop wakes (winmm moves the
// host's audio into WAVEHDRs and posts MM_WIM_DATA/MM_WOM_DONE). They register here: at static
// initialisation or when they first open a device.
#pragma once

#include <functional>

#include "platform/Host.h"

namespace platform {

using Poller = std::function<void(Micros now)>;

// Returns an id for UnregisterPoller. Pollers run on the GUI thread, in registration order, each time the
// loop wakes, before it looks at the queue.
int RegisterPoller(Poller poller);
void UnregisterPoller(int id);

}  // namespace platform
