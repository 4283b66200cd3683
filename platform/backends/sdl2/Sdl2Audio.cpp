#include "backends/sdl2/Sdl2Audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/sdl2/Wake.h"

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

SDL_AudioSpec Spec(const AudioFormat& format, int samples, SDL_AudioCallback callback, void* self) {
    SDL_AudioSpec spec{};
    spec.freq = static_cast<int>(format.sampleRate);
    spec.format = AUDIO_S16SYS;
    spec.channels = 1;
    spec.samples = static_cast<Uint16>(samples);
    spec.callback = callback;
    spec.userdata = self;
    return spec;
}

bool Supported(const AudioFormat& format) {
    return format.channels == 1 && format.bitsPerSample == 16 && format.sampleRate > 0 &&
           format.sampleRate <= 384000;
}

// One line that says what failed and what a user can check.
void Report(const char* what) {
    std::fprintf(stderr, "vellora: sound: %s: %s; %s\n", what, SDL_GetError(), kSoundCheckHint);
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
    captureFormat_ = format;
    captureReopenFailed_ = false;
    captureStarted_ = false;
    captureStalled_ = false;
    return UsePulseCapture() ? OpenPulseCapture(format) : OpenSdlCapture(format);
}

AudioStatus Sdl2Audio::OpenPulseCapture(const AudioFormat& format) {
    capture_ = std::make_unique<Stream>(kCaptureCapacity);  // delivery may start as soon as it is open
    capture_->callbackSamples = kCaptureCallbackSamples;
    pulseCapture_ = std::make_unique<PulseCapture>(
        [this](const int16_t* samples, size_t count) { Deliver(samples, count); },
        [this](bool lost) {
            if (lost)
                capture_->lost = true;
            if (lost || CaptureStalled())
                Wake();
        });
    const char* error = "";
    if (!pulseCapture_->Open(format.sampleRate, kCaptureCallbackSamples, sources_.Chosen(), &error)) {
        std::fprintf(stderr, "vellora: sound: cannot open the recording device: %s; %s\n", error,
                     kSoundCheckHint);
        pulseCapture_.reset();
        capture_.reset();
        return AudioStatus::NoDevice;
    }
    return AudioStatus::Ok;
}

std::vector<std::string> Sdl2Audio::CaptureDeviceNames() {
    return UsePulseCapture() ? sources_.Names() : std::vector<std::string>{};
}

AudioStatus Sdl2Audio::OpenSdlCapture(const AudioFormat& /*format*/) {
    if (!EnsureAudio())
        return AudioStatus::NoDevice;
    capture_ = std::make_unique<Stream>(kCaptureCapacity);
    return OpenCaptureDevice(kCaptureCallbackSamples) ? AudioStatus::Ok : AudioStatus::NoDevice;
}

bool Sdl2Audio::OpenCaptureDevice(int callbackSamples) {
    SDL_AudioSpec want = Spec(captureFormat_, callbackSamples, &Sdl2Audio::CaptureCallback, this), have{};
    capture_->callbackSamples = callbackSamples;
    capture_->id = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);  // opened paused
    if (capture_->id == 0) {
        Report("cannot open the recording device");
        capture_.reset();
        return false;
    }
    return true;
}

// The device of the old size is closed on a thread of its own: closing waits for its thread to finish
// reading a whole callback of sound (up to 512 ms), which the GUI must not wait for. A paused device
// never calls back, so it cannot touch the new stream meanwhile. Through libpulse only the fragment
// changes.
void Sdl2Audio::SetCaptureChunk(size_t samples) {
    const int wanted = samples > 0 ? static_cast<int>(std::min<size_t>(samples, kCaptureCallbackSamples))
                                   : kCaptureCallbackSamples;
    if (!capture_ || capture_->started || capture_->callbackSamples == wanted)
        return;
    if (pulseCapture_) {
        capture_->callbackSamples = wanted;
        pulseCapture_->SetFragment(static_cast<size_t>(wanted));
        return;
    }
    const uint32_t old = capture_->id;
    captureReopenFailed_ = !OpenCaptureDevice(wanted);
    JoinCaptureCloser();
    captureCloser_ = std::thread([old] { SDL_CloseAudioDevice(old); });
}

void Sdl2Audio::JoinCaptureCloser() {
    if (captureCloser_.joinable())
        captureCloser_.join();
}

void Sdl2Audio::StartCapture() {
    if (!capture_)
        return;
    capture_->started = true;
    captureSince_ = SteadyMicros();
    captureStarted_ = true;
    if (pulseCapture_)
        pulseCapture_->Start();
    else
        SDL_PauseAudioDevice(capture_->id, 0);
}

void Sdl2Audio::StopCapture() {
    if (!capture_)
        return;
    captureStarted_ = false;
    if (pulseCapture_)
        pulseCapture_->Stop();
    else
        SDL_PauseAudioDevice(capture_->id, 1);
}

size_t Sdl2Audio::ReadCapture(int16_t* samples, size_t maxSamples) {
    return capture_ ? capture_->fifo.Pop(samples, maxSamples) : 0;
}

bool Sdl2Audio::CaptureStalled() const {
    return captureStarted_.load() && SteadyMicros() - captureSince_.load() > kCaptureStallMicros;
}

// A stream that dies mid-run gets the program's error box; the line on stderr says what went and what
// to look at, once.
bool Sdl2Audio::CaptureLost() {
    bool lost = captureReopenFailed_;  // a stream whose reopening with a shorter callback failed is gone
    if (capture_) {
        if (!capture_->lost.load() && CaptureStalled()) {
            captureStalled_ = true;
            capture_->lost = true;
        }
        lost = pulseCapture_ ? capture_->lost.load() : Gone(*capture_);
    }
    if (lost && !captureLossReported_) {
        captureLossReported_ = true;
        std::fprintf(stderr, "vellora: sound: %s; %s\n", CaptureLossReason(), kSoundCheckHint);
    }
    return lost;
}

static_assert(Sdl2Audio::kCaptureStallMicros == 5000000, "the reason names the time");

const char* Sdl2Audio::CaptureLossReason() const {
    return captureStalled_ ? "the recording device has delivered nothing for 5 s"
                           : "the recording stream stopped (sound server gone or device removed)";
}

void Sdl2Audio::CloseCapture() {
    JoinCaptureCloser();
    if (!capture_)
        return;
    if (pulseCapture_)
        pulseCapture_.reset();  // joins libpulse's thread
    else
        SDL_CloseAudioDevice(capture_->id);  // waits for a callback that is running
    captureStarted_ = false;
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
    for (size_t done = 0; done < count;) {  // SDL's buffer need not be aligned for int16_t
        size_t n = std::min(count - done, sizeof chunk / sizeof chunk[0]);
        std::memcpy(chunk, stream + done * sizeof(int16_t), n * sizeof(int16_t));
        audio.Deliver(chunk, n);
        done += n;
    }
}

// On the sound thread: the samples go to the GUI thread, with the time they came.
void Sdl2Audio::Deliver(const int16_t* samples, size_t count) {
    if (count == 0)
        return;
    capture_->fifo.Push(samples, count);
    const int64_t now = SteadyMicros();
    captureSince_ = now;
    uint64_t end = capturedTotal_.fetch_add(count) + count;
    {
        std::lock_guard lock(stampMutex_);
        stamps_[nextStamp_++ % std::size(stamps_)] = Stamp{end, now};
    }
    Wake();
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
