/*
 * Records through an SDL capture device and passes the samples to a CaptureSink on SDL's audio
 * thread. Open builds the object together with its paused device; Start and Stop switch the pause.
 * SetChunk replaces the device with another paused one, so Start must follow before sound flows
 * again.
 */
#include "backends/sdl2/SdlCapture.h"

#include <algorithm>
#include <cstring>

#include "backends/sdl2/SdlStreamFormat.h"

namespace platform::sdl2 {

std::unique_ptr<SdlCapture> SdlCapture::Open(SdlAudioSubsystem& sdl, const AudioFormat& format,
                                             int callbackSamples, CaptureSink& sink) {
    if (!sdl.Ensure())
        return nullptr;
    auto capture = std::make_unique<SdlCapture>(format, sink);
    return capture->OpenDevice(callbackSamples) ? std::move(capture) : nullptr;
}

SdlCapture::~SdlCapture() {
    JoinCloser();
    if (id_ != 0)
        SDL_CloseAudioDevice(id_);  // waits for a callback that is running
}

bool SdlCapture::OpenDevice(int callbackSamples) {
    SDL_AudioSpec want = Spec(format_, callbackSamples, &SdlCapture::Callback, this), have{};
    // With no changes allowed, SDL converts to the format asked for, so `have` needs no check.
    id_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);  // opened paused
    if (id_ == 0) {
        Report("cannot open the recording device");
        return false;
    }
    return true;
}

bool SdlCapture::SetChunk(size_t samples) {
    const uint32_t old = id_;
    const bool opened = OpenDevice(static_cast<int>(samples));
    // Assigning to a std::thread that is still joinable ends the program, so an earlier close is
    // joined first. The new thread takes `old` by value, as id_ has already been overwritten.
    JoinCloser();
    closer_ = std::thread([old] { SDL_CloseAudioDevice(old); });
    return opened;
}

void SdlCapture::JoinCloser() {
    if (closer_.joinable())
        closer_.join();
}

void SdlCapture::Start() {
    SDL_PauseAudioDevice(id_, 0);
}

void SdlCapture::Stop() {
    SDL_PauseAudioDevice(id_, 1);
}

bool SdlCapture::Gone() {
    return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED;
}

void SdlCapture::Callback(void* self, uint8_t* stream, int bytes) {
    auto& capture = *static_cast<SdlCapture*>(self);
    if (SDL_GetAudioDeviceStatus(capture.id_) == SDL_AUDIO_STOPPED) {
        capture.sink_.Lose();
        capture.sink_.Wake();
        return;
    }
    const size_t count = static_cast<size_t>(bytes) / sizeof(int16_t);
    int16_t chunk[4096];
    for (size_t done = 0; done < count;) {  // SDL's buffer need not be aligned for int16_t
        // A callback of 10000 samples reaches the sink as 4096, 4096 and 1808.
        const size_t n = std::min(count - done, sizeof chunk / sizeof chunk[0]);
        std::memcpy(chunk, stream + done * sizeof(int16_t), n * sizeof(int16_t));
        capture.sink_.Deliver(chunk, n);
        done += n;
    }
}

}  // namespace platform::sdl2
