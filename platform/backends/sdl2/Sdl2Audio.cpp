/*
 * Opens, starts and closes one recording at a time and decides when it counts as lost. OpenCapture
 * picks the engine, whose thread puts samples into sink_, from where the reader takes them. The
 * order is OpenCapture, optionally SetCaptureChunk, then StartCapture, because a piece size given
 * after the start is ignored. The capture flags are plain bools, so the libpulse callbacks touch
 * only sink_, and CaptureLost turns what the sink recorded into a result.
 */
#include "backends/sdl2/Sdl2Audio.h"

#include <algorithm>
#include <cstdio>

#include "backends/sdl2/PulseCapture.h"
#include "backends/sdl2/SdlCapture.h"
#include "backends/sdl2/Wake.h"

namespace platform::sdl2 {
namespace {

std::function<void()> WakeOrLoop(std::function<void()> wake) {
    return wake ? std::move(wake) : std::function<void()>(&WakeMainLoop);
}

}  // namespace

// Both calls copy wake; moving it into the first could leave the second an empty function, and
// playback would then wake the default loop instead.
Sdl2Audio::Sdl2Audio(std::function<void()> wake) : sink_(WakeOrLoop(wake)), output_(sdl_, WakeOrLoop(wake)) {}

Sdl2Audio::~Sdl2Audio() {
    CloseCapture();
    ClosePlayback();
}

// ---- capture

AudioStatus Sdl2Audio::OpenCapture(const AudioFormat& format) {
    if (capture_)
        return AudioStatus::Busy;
    if (!Supported(format))
        return AudioStatus::BadFormat;
    sink_.Reset();  // delivery may start as soon as the engine is open
    captureChunk_ = kCaptureCallbackSamples;
    captureStarted_ = false;
    captureReopenFailed_ = false;
    captureStalled_ = false;
    capture_ = OpenEngine(format);
    return capture_ ? AudioStatus::Ok : AudioStatus::NoDevice;
}

std::unique_ptr<CaptureEngine> Sdl2Audio::OpenEngine(const AudioFormat& format) {
    if (!UsePulseCapture())
        return SdlCapture::Open(sdl_, format, kCaptureCallbackSamples, sink_);
    auto pulse = std::make_unique<PulseCapture>(
        [this](const int16_t* samples, size_t count) { sink_.Deliver(samples, count); },
        [this](bool lost) {
            // Runs on libpulse's thread. The loss is recorded before the wake, so the woken thread
            // finds it in CaptureLost. A stall only causes a wake here; CaptureLost marks it,
            // since it also sets the reason.
            if (lost)
                sink_.Lose();
            if (lost || sink_.Stalled(kCaptureStallMicros))
                sink_.Wake();
        });
    const char* error = "";
    if (!pulse->Open(format.sampleRate, kCaptureCallbackSamples, sources_.Chosen(), &error)) {
        if (!captureOpenFailureReported_)
            std::fprintf(stderr, "vellora: sound: cannot open the recording device: %s; %s\n", error,
                         kSoundCheckHint);
        captureOpenFailureReported_ = true;
        return nullptr;
    }
    captureOpenFailureReported_ = false;
    return pulse;
}

std::vector<std::string> Sdl2Audio::CaptureDeviceNames() {
    return UsePulseCapture() ? sources_.Names() : std::vector<std::string>{};
}

void Sdl2Audio::SetCaptureChunk(size_t samples) {
    // 0 means the full piece: 0 gives 4096, 441 stays 441 and 10000 is cut to 4096.
    const int wanted = samples > 0 ? static_cast<int>(std::min<size_t>(samples, kCaptureCallbackSamples))
                                   : kCaptureCallbackSamples;
    if (!capture_ || captureStarted_ || captureChunk_ == wanted)
        return;
    captureChunk_ = wanted;
    if (!capture_->SetChunk(static_cast<size_t>(wanted))) {
        captureReopenFailed_ = true;
        // With no engine left, StartCapture and StopCapture do nothing, and CaptureLost stays true
        // through the flag until the next OpenCapture clears it.
        capture_.reset();
    }
}

void Sdl2Audio::StartCapture() {
    if (!capture_)
        return;
    captureStarted_ = true;
    sink_.Started(true);
    capture_->Start();
}

void Sdl2Audio::StopCapture() {
    if (!capture_)
        return;
    sink_.Started(false);
    capture_->Stop();
}

// A stream that dies mid-run gets the program's error box; the line on stderr says what went and what
// to look at, once.
bool Sdl2Audio::CaptureLost() {
    bool lost = captureReopenFailed_;
    if (capture_) {
        // A loss already recorded is not tested for a stall, so it keeps its own reason in
        // CaptureLossReason.
        if (!sink_.Lost() && sink_.Stalled(kCaptureStallMicros)) {
            captureStalled_ = true;
            sink_.Lose();
        }
        lost = sink_.Lost() || capture_->Gone();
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
    capture_.reset();  // joins the engine's threads: nothing delivers after this
    sink_.Started(false);
}

}  // namespace platform::sdl2
