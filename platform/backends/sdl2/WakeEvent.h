// The SDL user event behind WakeMainLoop, for Sdl2Host's own use.
#pragma once

#include <SDL.h>

namespace platform::sdl2 {

// Registers the event type once SDL's event queue is up; before that WakeMainLoop does nothing.
void EnableWakeEvents();
void DisableWakeEvents();
// True for the wake event; clears the pending mark, so the next WakeMainLoop pushes again.
bool TakeWakeEvent(const SDL_Event& event);

}  // namespace platform::sdl2
