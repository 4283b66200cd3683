#include "backends/sdl2/Sdl2Output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "backends/sdl2/SdlStreamFormat.h"

namespace platform::sdl2 {
namespace {

// Playback holds 256 ms ahead of the device, so a reset is heard quickly.
constexpr size_t kPlaybackCapacity = 2048;

}  // namespace

unsigned Sdl2Output::DeviceCount() {
    if (!sdl_.Ensure())
        return 0;
    int named = SDL_GetNumAudioDevices(0);
    return 1 + static_cast<unsigned>(named > 0 ? named : 0);
}

AudioStatus Sdl2Output::Query(unsigned device, const AudioFormat& format) {
    if (device >= DeviceCount())
        return AudioStatus::NoDevice;
    return Supported(format) ? AudioStatus::Ok : AudioStatus::BadFormat;
}

AudioStatus Sdl2Output::Open(unsigned device, const AudioFormat& format) {
    if (AudioStatus status = Query(device, format); status != AudioStatus::Ok)
        return status;
    if (queue_)
        return AudioStatus::Busy;
    const char* name = device == 0 ? nullptr : SDL_GetAudioDeviceName(static_cast<int>(device) - 1, 0);
    if (device != 0 && name == nullptr)
        return AudioStatus::NoDevice;
    name_ = name != nullptr ? name : "";
    format_ = format;
    paused_ = false;
    lossReported_ = false;
    queue_ = std::make_unique<Queue>(kPlaybackCapacity);
    if (!Wake()) {
        Report("cannot open the output device");
        queue_.reset();
        return AudioStatus::Failed;
    }
    return AudioStatus::Ok;
}

// Opens (or opens again) the SDL device of the playback stream; it plays unless paused.
bool Sdl2Output::Wake() {
    auto device = std::make_unique<Device>();
    device->output = this;
    device->callbackSamples = chunk_;
    SDL_AudioSpec want = Spec(format_, device->callbackSamples, &Sdl2Output::Callback, device.get());
    SDL_AudioSpec have{};
    queue_->idle = false;
    queue_->silentCallbacks = 0;
    // A new device starts paused: no callback runs before its id is known.
    device->id = SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 0, &want, &have, 0);
    if (device->id == 0)
        return false;
    device_ = std::move(device);
    SDL_PauseAudioDevice(device_->id, paused_ ? 1 : 0);
    return true;
}

// The SDL device goes; the stream keeps its queue. SDL's close waits for the device to drain (two callback
// periods), so another thread does it and the GUI thread goes on at once.
void Sdl2Output::Sleep() {
    if (!device_)
        return;
    SDL_LockAudioDevice(device_->id);  // no callback is running; the next ones play silence only
    device_->retired = true;
    SDL_UnlockAudioDevice(device_->id);
    JoinCloser();
    closer_ = std::thread([retired = std::move(device_)] { SDL_CloseAudioDevice(retired->id); });
}

void Sdl2Output::JoinCloser() {
    if (closer_.joinable())
        closer_.join();
}

// Called whenever the GUI thread looks at the output: a device that has played only silence for a while
// goes to sleep, so its thread stops waking.
void Sdl2Output::Settle() {
    if (queue_ && device_ && queue_->idle.load() && queue_->fifo.Size() == 0 && !queue_->lost.load())
        Sleep();
}

bool Sdl2Output::Gone() {
    if (!queue_)
        return false;
    return queue_->lost.load() || (device_ && SDL_GetAudioDeviceStatus(device_->id) == SDL_AUDIO_STOPPED);
}

size_t Sdl2Output::Room() {
    Settle();
    return queue_ && !Gone() ? queue_->fifo.Room() : 0;
}

void Sdl2Output::Write(const int16_t* samples, size_t count) {
    if (!queue_)
        return;
    queue_->active = true;
    queue_->idle = false;
    queue_->fifo.Push(samples, count);
    Resume();
}

// A sleeping, unpaused output with something to play opens its device again; if that fails, the device
// is lost.
void Sdl2Output::Resume() {
    if (device_ || paused_ || queue_->lost || queue_->fifo.Size() == 0)
        return;
    if (!Wake()) {
        Report("cannot open the output device again");
        queue_->lost = true;
    }
}

void Sdl2Output::Flush() {
    if (queue_)
        queue_->fifo.Clear();
}

void Sdl2Output::SetChunk(size_t samples) {
    int wanted = kCallbackSamples;
    if (samples > 0 && samples < static_cast<size_t>(kCallbackSamples)) {
        wanted = kShortestCallback;
        while (static_cast<size_t>(wanted) * 2 <= samples) wanted *= 2;
    }
    if (wanted == chunk_)
        return;
    chunk_ = wanted;
    if (device_ && device_->callbackSamples != wanted)
        Sleep();
}

// What the callbacks have taken from the queue; a flush drops only what is still in it.
uint64_t Sdl2Output::Position() {
    return queue_ ? queue_->fifo.Popped() : 0;
}

// A paused output keeps its queue but not its SDL device, which would go on playing silence.
void Sdl2Output::Pause(bool paused) {
    if (!queue_)
        return;
    paused_ = paused;
    if (paused)
        Sleep();
    else if (device_)
        SDL_PauseAudioDevice(device_->id, 0);
    else
        Resume();
}

bool Sdl2Output::Lost() {
    Settle();
    const bool lost = Gone();
    if (lost && !lossReported_) {
        lossReported_ = true;
        std::fprintf(stderr,
                     "vellora: sound: the output stream stopped (sound server gone or device removed); %s\n",
                     kSoundCheckHint);
    }
    return lost;
}

void Sdl2Output::Close() {
    if (!queue_)
        return;
    if (device_) {
        SDL_CloseAudioDevice(device_->id);  // waits for a callback that is running
        device_.reset();
    }
    JoinCloser();
    queue_.reset();
}

void Sdl2Output::Callback(void* self, uint8_t* stream, int bytes) {
    auto& device = *static_cast<Device*>(self);
    if (device.retired) {  // closing: the queue may already belong to a new device
        std::memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
    Sdl2Output& output = *device.output;
    Queue& playback = *output.queue_;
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
    if (SDL_GetAudioDeviceStatus(device.id) == SDL_AUDIO_STOPPED)
        playback.lost = true;
    // Only while something plays does the GUI thread need to hear that there is room again, and once
    // when the output has been silent long enough to sleep.
    const int idleCallbacks = std::max(1, kIdleSamples / device.callbackSamples);
    playback.silentCallbacks = done > 0 ? 0 : std::min(playback.silentCallbacks + 1, idleCallbacks);
    const bool fallsIdle = playback.silentCallbacks == idleCallbacks && !playback.idle.exchange(true);
    // The exchange clears `active` only when nothing else has already called for the wake.
    if (done > 0 || playback.lost || playback.active.exchange(false) || fallsIdle) {
        if (output.wake_)
            output.wake_();
    }
}

}  // namespace platform::sdl2
