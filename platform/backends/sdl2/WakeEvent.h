// What lies behind WakeMainLoop, for Sdl2Host's own use: a descriptor the GUI thread polls, or, where the
// host waits inside SDL, an SDL user event.
#pragma once

#include <SDL.h>

namespace platform::sdl2 {

// Starts the wakes once SDL's event queue is up; before that WakeMainLoop does nothing. With `descriptor`
// the wakes go to an eventfd, whose number is returned (-1 when it cannot be had: then SDL events).
int EnableWakeEvents(bool descriptor);
void DisableWakeEvents();
// True for the wake event; clears the pending mark, so the next WakeMainLoop pushes again.
bool TakeWakeEvent(const SDL_Event& event);
// Empties the wake descriptor and clears the pending mark.
void TakeWakeDescriptor();

}  // namespace platform::sdl2
