// The SDL form of a stream's format, for the sources that open SDL devices.
#pragma once

#include <SDL.h>

#include "platform/AudioDevices.h"

namespace platform::sdl2 {

// A mono 16-bit stream of `format` calling `callback(self, ...)` every `samples` frames.
SDL_AudioSpec Spec(const AudioFormat& format, int samples, SDL_AudioCallback callback, void* self);

}  // namespace platform::sdl2
