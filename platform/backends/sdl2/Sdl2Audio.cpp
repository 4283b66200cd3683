#include "backends/sdl2/Sdl2Audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/sdl2/Sdl2AudioShared.h"
#include "backends/sdl2/Wake.h"

namespace platform::sdl2 {
namespace {

// Capture keeps up to 4 s for the GUI thread: a busy moment must not lose samples.
constexpr size_t kCaptureCapacity = 32768;

int64_t SteadyMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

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
        if (!captureOpenFailureReported_)
            std::fprintf(stderr, "vellora: sound: cannot open the recording device: %s; %s\n", error,
                         kSoundCheckHint);
        captureOpenFailureReported_ = true;
        pulseCapture_.reset();
        capture_.reset();
        return AudioStatus::NoDevice;
    }
    captureOpenFailureReported_ = false;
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

}  // namespace platform::sdl2
