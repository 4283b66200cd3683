// Waking the GUI thread of the SDL2 host from another thread (the audio callbacks).
#pragma once

namespace platform::sdl2 {

// Makes the GUI thread's Host::WaitUntil return soon. Thread-safe and cheap: while one wake is pending,
// further calls add nothing to the event queue. Does nothing while no Sdl2Host exists.
void WakeMainLoop();

}  // namespace platform::sdl2
