// The output device: playback through SDL2 to the system's default output (id 0) or a named device
// (ids 1 ...). Its queue lives as long as it is open; its SDL device only while there is something to
// play: one that has played only silence for a while, or is paused, is closed on a thread of its own
// (its thread would otherwise keep waking to play silence) and the next write opens it again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backends/sdl2/SampleFifo.h"
#include "backends/sdl2/Sdl2AudioShared.h"

namespace platform::sdl2 {

class Sdl2Output {
  public:
    // `wake` is called from SDL's audio thread when the GUI thread has room to fill or a loss to see.
    Sdl2Output(SdlAudioSubsystem& sdl, std::function<void()> wake) : sdl_(sdl), wake_(std::move(wake)) {}
    ~Sdl2Output() { Close(); }
    Sdl2Output(const Sdl2Output&) = delete;
    Sdl2Output& operator=(const Sdl2Output&) = delete;

    unsigned DeviceCount();
    AudioStatus Query(unsigned device, const AudioFormat& format);
    AudioStatus Open(unsigned device, const AudioFormat& format);
    size_t Room();
    void Write(const int16_t* samples, size_t count);
    void Flush();
    void SetChunk(size_t samples);
    uint64_t Position();
    void Pause(bool paused);
    bool Lost();
    void Close();

    // Samples per callback: 512 (64 ms), so a tone starts and stops quickly; short buffers (the pitch
    // pipe's) 256 (32 ms), since what the device has taken (its callback and the server's buffer of
    // about the same size) still sounds after a flush. Shorter ones underran now and then on a busy
    // machine.
    static constexpr int kCallbackSamples = 512;
    static constexpr int kShortestCallback = 256;
    // An output that has had nothing to play for this many samples (0.5 s at 8000 Hz) goes to sleep.
    static constexpr int kIdleSamples = 4096;

  private:
    struct Queue {
        explicit Queue(size_t capacity) : fifo(capacity) {}
        SampleFifo fifo;
        std::atomic<bool> lost{false};
        std::atomic<bool> active{false};  // something was queued, the GUI wants to hear of room
        std::atomic<bool> idle{false};    // the callback has played only silence for a while
        int silentCallbacks = 0;          // the callback's own count towards `idle`
    };
    struct Device {  // one opening of the SDL device: the callback's own record
        Sdl2Output* output = nullptr;
        uint32_t id = 0;  // SDL_AudioDeviceID
        int callbackSamples = kCallbackSamples;
        std::atomic<bool> retired{false};
    };

    static void Callback(void* self, uint8_t* stream, int bytes);
    bool Wake();
    void Sleep();
    void Settle();
    void Resume();
    void JoinCloser();
    bool Gone();

    SdlAudioSubsystem& sdl_;
    std::function<void()> wake_;
    std::unique_ptr<Queue> queue_;    // kept while the SDL device sleeps
    std::unique_ptr<Device> device_;  // null while it sleeps
    std::thread closer_;              // closing a device that went to sleep
    std::string name_;                // the SDL device to open again, empty for the default
    AudioFormat format_;
    int chunk_ = kCallbackSamples;  // the callback size the next opening asks for
    bool paused_ = false;
    bool lossReported_ = false;
};

}  // namespace platform::sdl2
