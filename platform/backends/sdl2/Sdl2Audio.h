// The real sound devices: capture from the default source, playback through SDL2 to the system's default
// output (id 0) or a named device (ids 1 ...), 16-bit mono at the rate asked for (SDL converts when the
// server cannot). Capture goes to the sound server through libpulse (PulseCapture) unless SDL_AUDIODRIVER
// names another SDL driver, which then records too. The sound threads only move samples through a bounded,
// locked FIFO and wake the GUI thread, which takes them with ReadCapture / gives them with WritePlayback.
//
// The sound server: unless SDL_AUDIODRIVER says otherwise, SDL is asked for PulseAudio (which PipeWire
// also serves), so that with no server the first open fails at once with a clear message on stderr
// instead of SDL quietly trying ALSA devices. A device that goes away (unplugged, server gone), or a
// running recording that brings nothing for kCaptureStallMicros, shows as CaptureLost() /
// PlaybackLost(), and the winmm core fails the next buffer operation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl2/PulseCapture.h"
#include "backends/sdl2/PulseSources.h"
#include "backends/sdl2/SampleFifo.h"
#include "platform/Host.h"

namespace platform::sdl2 {

// What to check when a sound device fails to open or goes away, for the line on stderr.
inline constexpr const char* kSoundCheckHint =
    "check that a sound server (PulseAudio or PipeWire) is running and has a default recording and output "
    "device";

class Sdl2Audio final : public AudioDevices {
  public:
    // `wake` is called from SDL's audio thread whenever there is something for the GUI thread to do;
    // by default it wakes the Sdl2Host's loop.
    explicit Sdl2Audio(std::function<void()> wake = {});
    ~Sdl2Audio() override;
    Sdl2Audio(const Sdl2Audio&) = delete;
    Sdl2Audio& operator=(const Sdl2Audio&) = delete;

    AudioStatus OpenCapture(const AudioFormat& format) override;
    // Short buffers (the precise view's) get callbacks of their size, at most kCaptureCallbackSamples:
    // a stream that has not started is opened again with that size (through libpulse: its fragments
    // are resized).
    void SetCaptureChunk(size_t samples) override;
    void StartCapture() override;
    void StopCapture() override;
    size_t ReadCapture(int16_t* samples, size_t maxSamples) override;
    bool CaptureLost() override;
    // Why CaptureLost() became true, for the line on stderr.
    const char* CaptureLossReason() const;
    void CloseCapture() override;
    // The sound server's sources (PulseSources.h) when recording through libpulse; none through SDL.
    std::vector<std::string> CaptureDeviceNames() override;
    void ChooseCapture(const std::string& name) override { sources_.Choose(name); }

    unsigned PlaybackDeviceCount() override;
    AudioStatus QueryPlayback(unsigned device, const AudioFormat& format) override;
    AudioStatus OpenPlayback(unsigned device, const AudioFormat& format) override;
    size_t PlaybackRoom() override;
    void WritePlayback(const int16_t* samples, size_t count) override;
    void FlushPlayback() override;
    // Short buffers (the pitch pipe's) get callbacks of their size rounded down to a power of two, from
    // kShortestPlaybackCallback to kPlaybackCallbackSamples: an awake device of another size goes to sleep
    // and the next write opens it again with the new size.
    void SetPlaybackChunk(size_t samples) override;
    uint64_t PlaybackPosition() override;
    void PausePlayback(bool paused) override;
    bool PlaybackLost() override;
    void ClosePlayback() override;
    // There is no system chime player here, so nothing can hold an output device.
    void StopSimpleSound() override {}

    // Diagnostics for tests and measurements: samples the capture callbacks have delivered, and the
    // steady-clock time (microseconds) of the callback that delivered sample `index` (0 if too old).
    uint64_t CapturedSamples() const { return capturedTotal_.load(); }
    int64_t CaptureTimeOf(uint64_t index) const;
    uint64_t CaptureOverruns() const { return capture_ ? capture_->fifo.Dropped() : 0; }

    // Samples per callback. Capture: 4096 (512 ms at 8000 Hz), so the GUI thread wakes twice a second for
    // sound; an 8192-sample buffer still completes in the callback that brings its last sample, since the
    // callbacks start with the stream. Playback: 512 (64 ms), so a tone starts and stops quickly; short
    // buffers 256 (32 ms), since what the device has taken (its callback and the server's buffer of about
    // the same size) still sounds after a flush. Shorter ones underran now and then on a busy machine.
    static constexpr int kCaptureCallbackSamples = 4096;
    static constexpr int kPlaybackCallbackSamples = 512;
    static constexpr int kShortestPlaybackCallback = 256;
    // An output that has had nothing to play for this many samples (0.5 s at 8000 Hz), or is paused,
    // closes its SDL device, whose thread would otherwise keep waking to play silence; the next write
    // (or the restart) opens it again.
    static constexpr int kIdleSamples = 4096;
    // A started recording that has delivered nothing for this long (ten callbacks' worth) is a device
    // fault, reported like a lost device.
    static constexpr int64_t kCaptureStallMicros = 5000000;

  private:
    struct Stream {
        explicit Stream(size_t capacity) : fifo(capacity) {}
        uint32_t id = 0;  // SDL_AudioDeviceID
        SampleFifo fifo;
        std::atomic<bool> lost{false};
        int callbackSamples = 0;          // capture: the size the device was opened with
        bool started = false;             // capture: StartCapture since the open
        std::atomic<bool> active{false};  // playback: something was queued, the GUI wants to hear of room
        std::atomic<bool> idle{false};    // playback: the callback has played only silence for a while
        int silentCallbacks = 0;          // playback: the callback's own count towards `idle`
    };
    struct Output {  // one opening of the SDL output device: the playback callback's own record
        Sdl2Audio* audio = nullptr;
        uint32_t id = 0;  // SDL_AudioDeviceID
        int callbackSamples = kPlaybackCallbackSamples;
        std::atomic<bool> retired{false};
    };
    struct Stamp {
        uint64_t end = 0;  // samples delivered up to and including this callback
        int64_t time = 0;
    };

    bool EnsureAudio();
    AudioStatus OpenSdlCapture(const AudioFormat& format);
    AudioStatus OpenPulseCapture(const AudioFormat& format);
    bool OpenCaptureDevice(int callbackSamples);
    void JoinCaptureCloser();
    static void CaptureCallback(void* self, uint8_t* stream, int bytes);
    void Deliver(const int16_t* samples, size_t count);
    bool CaptureStalled() const;
    static void PlaybackCallback(void* self, uint8_t* stream, int bytes);
    void Wake();
    bool Gone(const Stream& stream);
    bool WakePlayback();
    void SleepPlayback();
    void SettlePlayback();
    void ResumePlayback();
    void JoinCloser();
    bool PlaybackGone();

    std::function<void()> wake_;
    bool ownsSubsystem_ = false;
    bool initFailed_ = false;
    std::unique_ptr<Stream> capture_;
    std::unique_ptr<PulseCapture> pulseCapture_;  // the capture device when recording through libpulse
    SourceChoice sources_;
    std::atomic<bool> captureStarted_{false};
    std::atomic<int64_t> captureSince_{0};  // steady micros of the start or of the last delivery
    bool captureStalled_ = false;           // the GUI thread's: the loss was a stall

    bool captureLossReported_ = false;         // the boxes say the rest; stderr says it once
    bool captureOpenFailureReported_ = false;  // the tuner's retries fail alike: said once till one works
    bool playbackLossReported_ = false;
    std::unique_ptr<Stream> playback_;  // the output's queue, kept while its SDL device sleeps
    std::unique_ptr<Output> output_;    // the SDL device; null while it sleeps
    std::thread closer_;                // closing a device that went to sleep
    std::string playbackName_;          // the SDL device to open again, empty for the default
    AudioFormat playbackFormat_;
    int playbackChunk_ = kPlaybackCallbackSamples;  // the callback size the next opening asks for
    AudioFormat captureFormat_;
    bool captureReopenFailed_ = false;
    std::thread captureCloser_;  // closing the capture device of the old callback size
    bool playbackPaused_ = false;
    std::atomic<uint64_t> capturedTotal_{0};
    mutable std::mutex stampMutex_;
    Stamp stamps_[64];
    size_t nextStamp_ = 0;
};

}  // namespace platform::sdl2
