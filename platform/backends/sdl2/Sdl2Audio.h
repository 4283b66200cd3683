// The real sound devices, 16-bit mono at the rate asked for (SDL converts when the server cannot): the
// recording through one CaptureEngine chosen when it is opened (PulseCapture over libpulse, or SDL's
// capture when SDL_AUDIODRIVER names another driver: SdlCapture), into a CaptureSink; playback through
// Sdl2Output. The sound threads only move samples through bounded, locked FIFOs and wake the GUI thread,
// which takes them with ReadCapture / gives them with WritePlayback.
//
// A device that goes away (unplugged, server gone), or a running recording that brings nothing for
// kCaptureStallMicros, shows as CaptureLost() / PlaybackLost(), and the winmm core fails the next buffer
// operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl2/CaptureEngine.h"
#include "backends/sdl2/CaptureSink.h"
#include "backends/sdl2/PulseSources.h"
#include "backends/sdl2/Sdl2AudioShared.h"
#include "backends/sdl2/Sdl2Output.h"
#include "platform/Host.h"

namespace platform::sdl2 {

class Sdl2Audio final : public AudioDevices {
  public:
    // `wake` is called from a sound thread whenever there is something for the GUI thread to do; by
    // default it wakes the Sdl2Host's loop.
    explicit Sdl2Audio(std::function<void()> wake = {});
    ~Sdl2Audio() override;
    Sdl2Audio(const Sdl2Audio&) = delete;
    Sdl2Audio& operator=(const Sdl2Audio&) = delete;

    AudioStatus OpenCapture(const AudioFormat& format) override;
    // Short buffers (the precise view's) get pieces of their size, at most kCaptureCallbackSamples, when
    // the stream has not started yet.
    void SetCaptureChunk(size_t samples) override;
    void StartCapture() override;
    void StopCapture() override;
    size_t ReadCapture(int16_t* samples, size_t maxSamples) override {
        return sink_.Read(samples, maxSamples);
    }
    bool CaptureLost() override;
    // Why CaptureLost() became true, for the line on stderr.
    const char* CaptureLossReason() const;
    void CloseCapture() override;
    // The sound server's sources (PulseSources.h) when recording through libpulse; none through SDL.
    std::vector<std::string> CaptureDeviceNames() override;
    void ChooseCapture(const std::string& name) override { sources_.Choose(name); }

    unsigned PlaybackDeviceCount() override { return output_.DeviceCount(); }
    AudioStatus QueryPlayback(unsigned device, const AudioFormat& format) override {
        return output_.Query(device, format);
    }
    AudioStatus OpenPlayback(unsigned device, const AudioFormat& format) override {
        return output_.Open(device, format);
    }
    size_t PlaybackRoom() override { return output_.Room(); }
    void WritePlayback(const int16_t* samples, size_t count) override { output_.Write(samples, count); }
    void FlushPlayback() override { output_.Flush(); }
    // Short buffers (the pitch pipe's) get callbacks of their size rounded down to a power of two, from
    // kShortestPlaybackCallback to kPlaybackCallbackSamples.
    void SetPlaybackChunk(size_t samples) override { output_.SetChunk(samples); }
    uint64_t PlaybackPosition() override { return output_.Position(); }
    void PausePlayback(bool paused) override { output_.Pause(paused); }
    bool PlaybackLost() override { return output_.Lost(); }
    void ClosePlayback() override { output_.Close(); }
    // There is no system chime player here, so nothing can hold an output device.
    void StopSimpleSound() override {}

    // Diagnostics for tests and measurements: samples the recording has delivered, the steady-clock time
    // (microseconds) of the piece that delivered sample `index` (0 if too old), and samples dropped
    // because the GUI thread fell 4 s behind.
    uint64_t CapturedSamples() const { return sink_.Total(); }
    int64_t CaptureTimeOf(uint64_t index) const { return sink_.TimeOf(index); }
    uint64_t CaptureOverruns() const { return sink_.Dropped(); }

    // Samples per recorded piece: 4096 (512 ms at 8000 Hz), so the GUI thread wakes twice a second for
    // sound; an 8192-sample buffer still completes in the piece that brings its last sample, since the
    // pieces start with the stream.
    static constexpr int kCaptureCallbackSamples = 4096;
    static constexpr int kPlaybackCallbackSamples = Sdl2Output::kCallbackSamples;
    static constexpr int kShortestPlaybackCallback = Sdl2Output::kShortestCallback;
    // A started recording that has delivered nothing for this long (ten pieces' worth) is a device
    // fault, reported like a lost device.
    static constexpr int64_t kCaptureStallMicros = 5000000;

  private:
    std::unique_ptr<CaptureEngine> OpenEngine(const AudioFormat& format);

    SdlAudioSubsystem sdl_;  // declared first: it stops after both devices have closed
    CaptureSink sink_;
    SourceChoice sources_;
    std::unique_ptr<CaptureEngine> capture_;
    int captureChunk_ = kCaptureCallbackSamples;
    bool captureStarted_ = false;              // StartCapture since the open
    bool captureReopenFailed_ = false;         // a new piece size could not be set up: the stream is gone
    bool captureStalled_ = false;              // the loss was a stall
    bool captureLossReported_ = false;         // the boxes say the rest; stderr says it once
    bool captureOpenFailureReported_ = false;  // the tuner's retries fail alike: said once till one works
    Sdl2Output output_;
};

}  // namespace platform::sdl2
