/*
 * Starts SDL's audio subsystem on demand and holds the format check, the SDL_AudioSpec builder and
 * the error line that the sound code shares.
 */
#include "backends/sdl2/Sdl2AudioShared.h"

#include <cstdio>
#include <cstdlib>

#include "backends/sdl2/SdlStreamFormat.h"

namespace platform::sdl2 {

SdlAudioSubsystem::~SdlAudioSubsystem() {
    if (owns_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioSubsystem::Ensure() {
    // Audio that is already up leaves owns_ false, so the destructor stops only what this object
    // started.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        return true;
    if (failed_)
        return false;
    if (std::getenv("SDL_AUDIODRIVER") == nullptr)
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pulseaudio");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Report("no sound server");
        failed_ = true;
        return false;
    }
    owns_ = true;
    return true;
}

SDL_AudioSpec Spec(const AudioFormat& format, int samples, SDL_AudioCallback callback, void* self) {
    SDL_AudioSpec spec{};
    spec.freq = static_cast<int>(format.sampleRate);
    spec.format = AUDIO_S16SYS;
    spec.channels = 1;
    // The field has 16 bits, so samples must not exceed 65535.
    spec.samples = static_cast<Uint16>(samples);
    spec.callback = callback;
    spec.userdata = self;
    return spec;
}

bool Supported(const AudioFormat& format) {
    // The upper limit also keeps the rate within int for the cast in Spec.
    return format.channels == 1 && format.bitsPerSample == 16 && format.sampleRate > 0 &&
           format.sampleRate <= 384000;
}

void Report(const char* what) {
    std::fprintf(stderr, "vellora: sound: %s: %s; %s\n", what, SDL_GetError(), kSoundCheckHint);
}

}  // namespace platform::sdl2
