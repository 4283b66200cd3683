// Recording from the sound server's sources through libpulse (PipeWire serves the same protocol),
// on libpulse's own threaded main loop. SDL's PulseAudio capture is not used: while its device is paused,
// its capture thread drops the server's fragments one per main-loop iteration and returns only once the
// stream has nothing readable; a stream that keeps a fragment queued (the source already running, a busy
// machine) keeps it there for good, so it never sees the unpause and the program stays deaf. Here the
// stream is corked until Start, and samples that arrive while stopped are dropped as they come.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl2/CaptureEngine.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;
struct pa_mainloop_api;
struct timeval;

namespace platform::sdl2 {

class PulseCapture final : public CaptureEngine {
  public:
    // `deliver` gets the recorded samples a fragment at a time (the server sends them in smaller pieces,
    // as often as its source produces them: waking the owner for each would wake its GUI a hundred times
    // a second instead of twice); `tick` is called once a second while running (lost = false)
    // and when the stream or the server goes (lost = true), both on libpulse's thread, so the owner
    // notices a stream that stopped delivering. Neither runs after the destructor has returned.
    using Deliver = std::function<void(const int16_t* samples, size_t count)>;
    using Tick = std::function<void(bool lost)>;
    PulseCapture(Deliver deliver, Tick tick);
    ~PulseCapture() override;

    // Connects and opens a corked 16-bit mono stream on the source of that server name (empty: the
    // server's default); false (with `error` set) if the server or the source cannot be reached.
    bool Open(uint32_t sampleRate, size_t fragmentSamples, const std::string& source, const char** error);
    // The size of the pieces `deliver` gets from now on (and of the server's fragments); before Start.
    void SetFragment(size_t samples);
    bool SetChunk(size_t samples) override {
        SetFragment(samples);
        return true;
    }
    void Start() override;
    void Stop() override;
    // The loss reaches the owner through `tick`.
    bool Gone() override { return lost_.load(); }

  private:
    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnRead(pa_stream* stream, size_t bytes, void* self);
    void Cork(bool corked);
    void Collect(const int16_t* samples, size_t count);
    void Fail();
    static void OnTick(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);
    bool WaitUntilReady(const char** error);
    void Close();

    Deliver deliver_;
    Tick tick_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* timer_ = nullptr;
    std::vector<int16_t> fragment_;  // libpulse's thread only: the samples of the fragment being filled
    size_t filled_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> lost_{false};
};

// True when the libpulse recording path is the one to use: SDL_AUDIODRIVER unset, empty or `pulseaudio`.
bool UsePulseCapture();

}  // namespace platform::sdl2
