// The real sound devices, through SDL2: capture from the default source, playback to the system's default
// output (id 0) or a named device (ids 1 ...), 16-bit mono at the rate asked for (SDL converts when the
// server cannot). SDL calls back on its own thread; the callbacks only move samples through a bounded,
// locked FIFO and wake the GUI thread, which takes them with ReadCapture / gives them with WritePlayback.
//
// The sound server: unless SDL_AUDIODRIVER says otherwise, SDL is asked for PulseAudio (which PipeWire
// also serves), so that with no server the first open fails at once with a clear message on stderr
// instead of SDL quietly trying ALSA devices. A device that goes away (unplugged, server gone) shows as
// CaptureLost() / PlaybackLost(), and the winmm core fails the next buffer operation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "SampleFifo.h"
#include "host/Host.h"

namespace platform::sdl2 {

class Sdl2Audio {
  public:
    // `wake` is called from SDL's audio thread whenever there is something for the GUI thread to do;
    // by default it wakes the Sdl2Host's loop.
    explicit Sdl2Audio(std::function<void()> wake = {});
    ~Sdl2Audio();
    Sdl2Audio(const Sdl2Audio&) = delete;
    Sdl2Audio& operator=(const Sdl2Audio&) = delete;

    AudioStatus OpenCapture(const AudioFormat& format);
    void StartCapture();
    void StopCapture();
    size_t ReadCapture(int16_t* samples, size_t maxSamples);
    bool CaptureLost();
    void CloseCapture();

    unsigned PlaybackDeviceCount();
    AudioStatus QueryPlayback(unsigned device, const AudioFormat& format);
    AudioStatus OpenPlayback(unsigned device, const AudioFormat& format);
    size_t PlaybackRoom();
    void WritePlayback(const int16_t* samples, size_t count);
    void FlushPlayback();
    void PausePlayback(bool paused);
    bool PlaybackLost();
    void ClosePlayback();
    // There is no system chime player here, so nothing can hold an output device.
    void StopSimpleSound() {}

    // Diagnostics for tests and measurements: samples the capture callbacks have delivered, and the
    // steady-clock time (microseconds) of the callback that delivered sample `index` (0 if too old).
    uint64_t CapturedSamples() const { return capturedTotal_.load(); }
    int64_t CaptureTimeOf(uint64_t index) const;
    uint64_t CaptureOverruns() const { return capture_ ? capture_->fifo.Dropped() : 0; }

    // Samples per callback: 512 (64 ms at 8000 Hz), a balance between wake-ups and latency.
    static constexpr int kCallbackSamples = 512;

  private:
    struct Stream {
        explicit Stream(size_t capacity) : fifo(capacity) {}
        uint32_t id = 0;  // SDL_AudioDeviceID
        SampleFifo fifo;
        std::atomic<bool> lost{false};
        std::atomic<bool> active{false};  // playback: something was queued, the GUI wants to hear of room
    };
    struct Stamp {
        uint64_t end = 0;  // samples delivered up to and including this callback
        int64_t time = 0;
    };

    bool EnsureAudio();
    static void CaptureCallback(void* self, uint8_t* stream, int bytes);
    static void PlaybackCallback(void* self, uint8_t* stream, int bytes);
    void Wake();
    bool Gone(const Stream& stream);

    std::function<void()> wake_;
    bool ownsSubsystem_ = false;
    bool initFailed_ = false;
    std::unique_ptr<Stream> capture_;
    std::unique_ptr<Stream> playback_;
    std::atomic<uint64_t> capturedTotal_{0};
    mutable std::mutex stampMutex_;
    Stamp stamps_[64];
    size_t nextStamp_ = 0;
};

}  // namespace platform::sdl2
