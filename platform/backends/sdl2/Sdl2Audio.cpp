#include "Sdl2Audio.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Wake.h"

namespace platform::sdl2 {
namespace {

// Capture keeps up to 4 s for the GUI thread (a busy moment must not lose samples); playback holds
// 256 ms ahead of the device, so a reset is heard quickly.
constexpr size_t kCaptureCapacity = 32768;
constexpr size_t kPlaybackCapacity = 2048;

int64_t SteadyMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

SDL_AudioSpec Spec(const AudioFormat& format, SDL_AudioCallback callback, void* self) {
    SDL_AudioSpec spec{};
    spec.freq = static_cast<int>(format.sampleRate);
    spec.format = AUDIO_S16SYS;
    spec.channels = 1;
    spec.samples = Sdl2Audio::kCallbackSamples;
    spec.callback = callback;
    spec.userdata = self;
    return spec;
}

bool Supported(const AudioFormat& format) {
    return format.channels == 1 && format.bitsPerSample == 16 && format.sampleRate > 0 &&
           format.sampleRate <= 384000;
}

void Report(const char* what) {
    std::fprintf(stderr, "vellora: sound: %s: %s\n", what, SDL_GetError());
}

}  // namespace

Sdl2Audio::Sdl2Audio(std::function<void()> wake) : wake_(std::move(wake)) {}

Sdl2Audio::~Sdl2Audio() {
    CloseCapture();
    ClosePlayback();
    if (ownsSubsystem_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Sdl2Audio::EnsureAudio() {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        return true;
    if (initFailed_)
        return false;
    // PulseAudio unless the user chose otherwise: with no sound server the open then fails clearly.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr)
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pulseaudio");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Report("no sound server");
        initFailed_ = true;
        return false;
    }
    ownsSubsystem_ = true;
    return true;
}

void Sdl2Audio::Wake() {
    if (wake_)
        wake_();
    else
        WakeMainLoop();
}

bool Sdl2Audio::Gone(const Stream& stream) {
    return stream.lost.load() || SDL_GetAudioDeviceStatus(stream.id) == SDL_AUDIO_STOPPED;
}

// ---- capture

AudioStatus Sdl2Audio::OpenCapture(const AudioFormat& format) {
    if (capture_)
        return AudioStatus::Busy;
    if (!Supported(format))
        return AudioStatus::BadFormat;
    if (!EnsureAudio())
        return AudioStatus::NoDevice;
    auto stream = std::make_unique<Stream>(kCaptureCapacity);
    SDL_AudioSpec want = Spec(format, &Sdl2Audio::CaptureCallback, this), have{};
    capture_ = std::move(stream);  // the callback may run as soon as the device is open
    capture_->id = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (capture_->id == 0) {
        Report("cannot open the recording device");
        capture_.reset();
        return AudioStatus::NoDevice;
    }
    return AudioStatus::Ok;
}

void Sdl2Audio::StartCapture() {
    if (capture_)
        SDL_PauseAudioDevice(capture_->id, 0);
}

void Sdl2Audio::StopCapture() {
    if (capture_)
        SDL_PauseAudioDevice(capture_->id, 1);
}

size_t Sdl2Audio::ReadCapture(int16_t* samples, size_t maxSamples) {
    return capture_ ? capture_->fifo.Pop(samples, maxSamples) : 0;
}

bool Sdl2Audio::CaptureLost() {
    return capture_ && Gone(*capture_);
}

void Sdl2Audio::CloseCapture() {
    if (!capture_)
        return;
    SDL_CloseAudioDevice(capture_->id);  // waits for a callback that is running
    capture_.reset();
}

void Sdl2Audio::CaptureCallback(void* self, uint8_t* stream, int bytes) {
    auto& audio = *static_cast<Sdl2Audio*>(self);
    Stream& capture = *audio.capture_;
    if (SDL_GetAudioDeviceStatus(capture.id) == SDL_AUDIO_STOPPED) {
        // A device that went away keeps calling back with silence; that is not sound.
        capture.lost = true;
        audio.Wake();
        return;
    }
    size_t count = static_cast<size_t>(bytes) / sizeof(int16_t);
    int16_t chunk[4096];
    for (size_t done = 0; done < count;) {
        size_t n = std::min(count - done, sizeof chunk / sizeof chunk[0]);
        std::memcpy(chunk, stream + done * sizeof(int16_t), n * sizeof(int16_t));
        capture.fifo.Push(chunk, n);
        done += n;
    }
    uint64_t end = audio.capturedTotal_.fetch_add(count) + count;
    {
        std::lock_guard lock(audio.stampMutex_);
        audio.stamps_[audio.nextStamp_++ % std::size(audio.stamps_)] = Stamp{end, SteadyMicros()};
    }
    audio.Wake();
}

int64_t Sdl2Audio::CaptureTimeOf(uint64_t index) const {
    std::lock_guard lock(stampMutex_);
    int64_t best = 0;
    uint64_t bestEnd = UINT64_MAX;
    for (const Stamp& s : stamps_)
        if (s.end > index && s.end < bestEnd) {
            bestEnd = s.end;
            best = s.time;
        }
    return best;
}

// ---- playback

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
    SDL_AudioSpec want = Spec(format, &Sdl2Audio::PlaybackCallback, this), have{};
    playback_ = std::make_unique<Stream>(kPlaybackCapacity);
    playback_->id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (playback_->id == 0) {
        Report("cannot open the output device");
        playback_.reset();
        return AudioStatus::Failed;
    }
    SDL_PauseAudioDevice(playback_->id, 0);  // an open output plays what it is given
    return AudioStatus::Ok;
}

size_t Sdl2Audio::PlaybackRoom() {
    return playback_ && !Gone(*playback_) ? playback_->fifo.Room() : 0;
}

void Sdl2Audio::WritePlayback(const int16_t* samples, size_t count) {
    if (!playback_)
        return;
    playback_->active = true;
    playback_->fifo.Push(samples, count);
}

void Sdl2Audio::FlushPlayback() {
    if (playback_)
        playback_->fifo.Clear();
}

void Sdl2Audio::PausePlayback(bool paused) {
    if (playback_)
        SDL_PauseAudioDevice(playback_->id, paused ? 1 : 0);
}

bool Sdl2Audio::PlaybackLost() {
    return playback_ && Gone(*playback_);
}

void Sdl2Audio::ClosePlayback() {
    if (!playback_)
        return;
    SDL_CloseAudioDevice(playback_->id);
    playback_.reset();
}

void Sdl2Audio::PlaybackCallback(void* self, uint8_t* stream, int bytes) {
    auto& audio = *static_cast<Sdl2Audio*>(self);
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
    if (SDL_GetAudioDeviceStatus(playback.id) == SDL_AUDIO_STOPPED)
        playback.lost = true;
    // Only while something plays does the GUI thread need to hear that there is room again.
    if (done > 0 || playback.lost) {
        audio.Wake();
    } else if (playback.active.exchange(false)) {
        audio.Wake();
    }
}

}  // namespace platform::sdl2
