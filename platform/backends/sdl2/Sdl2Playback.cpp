// The playback half of the SDL2 sound devices: the output stream's queue, its SDL device opened while
// there is something to play and closed on a thread of its own when it has only played silence.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "backends/sdl2/Sdl2Audio.h"
#include "backends/sdl2/Sdl2AudioShared.h"

namespace platform::sdl2 {
namespace {

// Playback holds 256 ms ahead of the device, so a reset is heard quickly.
constexpr size_t kPlaybackCapacity = 2048;

}  // namespace

unsigned Sdl2Audio::PlaybackDeviceCount() {
    if (!EnsureAudio())
        return 0;
    int named = SDL_GetNumAudioDevices(0);
    return 1 + static_cast<unsigned>(named > 0 ? named : 0);
}

AudioStatus Sdl2Audio::QueryPlayback(unsigned device, const AudioFormat& format) {
    if (device >= PlaybackDeviceCount())
        return AudioStatus::NoDevice;
    return Supported(format) ? AudioStatus::Ok : AudioStatus::BadFormat;
}

AudioStatus Sdl2Audio::OpenPlayback(unsigned device, const AudioFormat& format) {
    if (AudioStatus status = QueryPlayback(device, format); status != AudioStatus::Ok)
        return status;
    if (playback_)
        return AudioStatus::Busy;
    const char* name = device == 0 ? nullptr : SDL_GetAudioDeviceName(static_cast<int>(device) - 1, 0);
    if (device != 0 && name == nullptr)
        return AudioStatus::NoDevice;
    playbackName_ = name != nullptr ? name : "";
    playbackFormat_ = format;
    playbackPaused_ = false;
    playback_ = std::make_unique<Stream>(kPlaybackCapacity);
    if (!WakePlayback()) {
        Report("cannot open the output device");
        playback_.reset();
        return AudioStatus::Failed;
    }
    return AudioStatus::Ok;
}

// Opens (or opens again) the SDL device of the playback stream; it plays unless paused.
bool Sdl2Audio::WakePlayback() {
    auto output = std::make_unique<Output>();
    output->audio = this;
    output->callbackSamples = playbackChunk_;
    SDL_AudioSpec want =
        Spec(playbackFormat_, output->callbackSamples, &Sdl2Audio::PlaybackCallback, output.get());
    SDL_AudioSpec have{};
    playback_->idle = false;
    playback_->silentCallbacks = 0;
    // A new device starts paused: no callback runs before its id is known.
    output->id =
        SDL_OpenAudioDevice(playbackName_.empty() ? nullptr : playbackName_.c_str(), 0, &want, &have, 0);
    if (output->id == 0)
        return false;
    output_ = std::move(output);
    SDL_PauseAudioDevice(output_->id, playbackPaused_ ? 1 : 0);
    return true;
}

// The SDL device goes; the stream keeps its queue. SDL's close waits for the device to drain (two callback
// periods), so another thread does it and the GUI thread goes on at once.
void Sdl2Audio::SleepPlayback() {
    if (!output_)
        return;
    SDL_LockAudioDevice(output_->id);  // no callback is running; the next ones play silence only
    output_->retired = true;
    SDL_UnlockAudioDevice(output_->id);
    JoinCloser();
    closer_ = std::thread([retired = std::move(output_)] { SDL_CloseAudioDevice(retired->id); });
}

void Sdl2Audio::JoinCloser() {
    if (closer_.joinable())
        closer_.join();
}

// Called whenever the GUI thread looks at the output: a device that has played only silence for a while
// goes to sleep, so its thread stops waking.
void Sdl2Audio::SettlePlayback() {
    if (playback_ && output_ && playback_->idle.load() && playback_->fifo.Size() == 0 &&
        !playback_->lost.load())
        SleepPlayback();
}

bool Sdl2Audio::PlaybackGone() {
    if (!playback_)
        return false;
    return playback_->lost.load() || (output_ && SDL_GetAudioDeviceStatus(output_->id) == SDL_AUDIO_STOPPED);
}

size_t Sdl2Audio::PlaybackRoom() {
    SettlePlayback();
    return playback_ && !PlaybackGone() ? playback_->fifo.Room() : 0;
}

void Sdl2Audio::WritePlayback(const int16_t* samples, size_t count) {
    if (!playback_)
        return;
    playback_->active = true;
    playback_->idle = false;
    playback_->fifo.Push(samples, count);
    ResumePlayback();
}

// A sleeping, unpaused output with something to play opens its device again; if that fails, the device
// is lost.
void Sdl2Audio::ResumePlayback() {
    if (output_ || playbackPaused_ || playback_->lost || playback_->fifo.Size() == 0)
        return;
    if (!WakePlayback()) {
        Report("cannot open the output device again");
        playback_->lost = true;
    }
}

void Sdl2Audio::FlushPlayback() {
    if (playback_)
        playback_->fifo.Clear();
}

void Sdl2Audio::SetPlaybackChunk(size_t samples) {
    int wanted = kPlaybackCallbackSamples;
    if (samples > 0 && samples < static_cast<size_t>(kPlaybackCallbackSamples)) {
        wanted = kShortestPlaybackCallback;
        while (static_cast<size_t>(wanted) * 2 <= samples) wanted *= 2;
    }
    if (wanted == playbackChunk_)
        return;
    playbackChunk_ = wanted;
    if (output_ && output_->callbackSamples != wanted)
        SleepPlayback();
}

// What the callbacks have taken from the queue; a flush drops only what is still in it.
uint64_t Sdl2Audio::PlaybackPosition() {
    return playback_ ? playback_->fifo.Popped() : 0;
}

// A paused output keeps its queue but not its SDL device, which would go on playing silence.
void Sdl2Audio::PausePlayback(bool paused) {
    if (!playback_)
        return;
    playbackPaused_ = paused;
    if (paused)
        SleepPlayback();
    else if (output_)
        SDL_PauseAudioDevice(output_->id, 0);
    else
        ResumePlayback();
}

bool Sdl2Audio::PlaybackLost() {
    SettlePlayback();
    const bool lost = PlaybackGone();
    if (lost && !playbackLossReported_) {
        playbackLossReported_ = true;
        std::fprintf(stderr,
                     "vellora: sound: the output stream stopped (sound server gone or device removed); %s\n",
                     kSoundCheckHint);
    }
    return lost;
}

void Sdl2Audio::ClosePlayback() {
    if (!playback_)
        return;
    if (output_) {
        SDL_CloseAudioDevice(output_->id);  // waits for a callback that is running
        output_.reset();
    }
    JoinCloser();
    playback_.reset();
}

void Sdl2Audio::PlaybackCallback(void* self, uint8_t* stream, int bytes) {
    auto& output = *static_cast<Output*>(self);
    if (output.retired) {  // closing: the stream may already belong to a new device
        std::memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
    Sdl2Audio& audio = *output.audio;
    Stream& playback = *audio.playback_;
    size_t count = static_cast<size_t>(bytes) / sizeof(int16_t);
    int16_t chunk[4096];
    size_t done = 0;
    while (done < count) {
        size_t n = playback.fifo.Pop(chunk, std::min(count - done, sizeof chunk / sizeof chunk[0]));
        if (n == 0)
            break;
        std::memcpy(stream + done * sizeof(int16_t), chunk, n * sizeof(int16_t));
        done += n;
    }
    std::memset(stream + done * sizeof(int16_t), 0, (count - done) * sizeof(int16_t));
    if (SDL_GetAudioDeviceStatus(output.id) == SDL_AUDIO_STOPPED)
        playback.lost = true;
    // Only while something plays does the GUI thread need to hear that there is room again, and once
    // when the output has been silent long enough to sleep.
    const int idleCallbacks = std::max(1, kIdleSamples / output.callbackSamples);
    playback.silentCallbacks = done > 0 ? 0 : std::min(playback.silentCallbacks + 1, idleCallbacks);
    const bool fallsIdle = playback.silentCallbacks == idleCallbacks && !playback.idle.exchange(true);
    // The exchange clears `active` only when nothing else has already called for the wake.
    if (done > 0 || playback.lost || playback.active.exchange(false) || fallsIdle) {
        audio.Wake();
    }
}

}  // namespace platform::sdl2
