// What the two halves of the SDL2 sound devices share: the SDL form of a stream's format and the one
// stderr line of a failure.
#pragma once

#include <SDL.h>

#include "platform/AudioDevices.h"

namespace platform::sdl2 {

// A mono 16-bit stream of `format` calling `callback(self, ...)` every `samples` frames.
SDL_AudioSpec Spec(const AudioFormat& format, int samples, SDL_AudioCallback callback, void* self);
// Formats the devices take: mono, 16-bit, up to 384 kHz.
bool Supported(const AudioFormat& format);
// One line that says what failed (with SDL's reason) and what a user can check.
void Report(const char* what);

}  // namespace platform::sdl2
