/*
 * Records 16-bit mono samples on libpulse's loop thread and regroups them into fixed-size
 * fragments for the owner. Open builds the loop, the context and a corked stream in that order.
 * Start and Stop flip running_ and the cork, and OnRead hands what arrives to Collect, which calls
 * deliver_. Once the loop thread runs, the owner's side takes LoopLock to touch the stream or the
 * fragment, since callbacks use them under the same lock. A broken connection is reported through
 * Fail, and Close takes everything down.
 */
#include "backends/sdl2/PulseCapture.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace platform::sdl2 {
namespace {

constexpr pa_usec_t kTickMicros = 1000000;

// Holds libpulse's loop lock for a scope; callbacks run with it held, so they never take it.
class LoopLock {
  public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

}  // namespace

bool UsePulseCapture() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver == nullptr || *driver == '\0' || std::strcmp(driver, "pulseaudio") == 0;
}

PulseCapture::PulseCapture(Deliver deliver, Tick tick)
    : deliver_(std::move(deliver)), tick_(std::move(tick)) {}

PulseCapture::~PulseCapture() {
    Close();
}

bool PulseCapture::Open(uint32_t sampleRate, size_t fragmentSamples, const std::string& source,
                        const char** error) {
    *error = "out of memory";
    // The loop thread does not run yet, so the fragment can be set without the lock.
    fragment_.assign(fragmentSamples, 0);
    filled_ = 0;
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr)
        return false;
    // The client is named after the program, as SDL names it, so the server's lists show who records.
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), program_invocation_short_name);
    if (context_ == nullptr)
        return false;
    // Set before connecting, so that no state change is missed; its signal is what wakes
    // WaitUntilReady. On a failure from here on, what was built stays in the members until Close
    // frees it.
    pa_context_set_state_callback(context_, &PulseCapture::OnContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
        *error = pa_strerror(pa_context_errno(context_));
        return false;
    }
    // The loop thread is running now, and pa_threaded_mainloop_wait in WaitUntilReady needs this
    // lock held.
    LoopLock lock(loop_);
    if (!WaitUntilReady(error))
        return false;
    const pa_sample_spec spec{PA_SAMPLE_S16NE, sampleRate, 1};
    stream_ = pa_stream_new(context_, "Recording", &spec, nullptr);
    if (stream_ == nullptr) {
        *error = pa_strerror(pa_context_errno(context_));
        return false;
    }
    pa_stream_set_state_callback(stream_, &PulseCapture::OnStreamState, this);
    pa_stream_set_read_callback(stream_, &PulseCapture::OnRead, this);
    // The server sends a fragment at a time, so the reader wakes once per fragment (512 ms at 8000 Hz).
    pa_buffer_attr attr{};
    // UINT32_MAX leaves a value to the server; tlength, prebuf and minreq matter to playback
    // streams only.
    attr.maxlength = UINT32_MAX;
    attr.tlength = attr.prebuf = attr.minreq = UINT32_MAX;
    // In bytes, not samples: 4096 samples make 8192 bytes, which is 512 ms at 8000 Hz.
    attr.fragsize = static_cast<uint32_t>(fragmentSamples * sizeof(int16_t));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(stream_, source.empty() ? nullptr : source.c_str(), &attr, flags) < 0 ||
        !WaitUntilReady(error)) {
        *error = pa_strerror(pa_context_errno(context_));
        return false;
    }
    // The timer fires once and OnTick sets it again. It is created last, so an Open that fails has
    // no timer to free.
    timer_ = pa_context_rttime_new(context_, pa_rtclock_now() + kTickMicros, &PulseCapture::OnTick, this);
    return true;
}

// With the loop locked: until the context (and the stream, once there is one) is ready, or has failed.
// libpulse answers every request within its own reply timeout, so this does not wait for ever.
bool PulseCapture::WaitUntilReady(const char** error) {
    // The wait gives up the lock while it sleeps, which lets the state callbacks run and signal. A
    // wake-up does not say what changed, so both states are read afresh each time round.
    for (;;) {
        const pa_context_state_t c = pa_context_get_state(context_);
        // A stream not yet created counts as ready, so Open's first call waits for the context
        // alone.
        const pa_stream_state_t s = stream_ != nullptr ? pa_stream_get_state(stream_) : PA_STREAM_READY;
        if (!PA_CONTEXT_IS_GOOD(c) || !PA_STREAM_IS_GOOD(s)) {
            *error = pa_strerror(pa_context_errno(context_));
            return false;
        }
        if (c == PA_CONTEXT_READY && s == PA_STREAM_READY)
            return true;
        pa_threaded_mainloop_wait(loop_);
    }
}

// Once a second, only while running: the owner checks that samples still come.
void PulseCapture::OnTick(pa_mainloop_api* /*api*/, pa_time_event* event, const struct timeval* /*when*/,
                          void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    if (capture.running_.load() && capture.tick_)
        capture.tick_(false);
    // Set again even while stopped, otherwise the ticks would not come back after the next Start.
    pa_context_rttime_restart(capture.context_, event, pa_rtclock_now() + kTickMicros);
}

void PulseCapture::SetFragment(size_t samples) {
    // A fragment of 0 samples would keep Collect looping for ever, because it could take nothing
    // from its input.
    if (loop_ == nullptr || stream_ == nullptr || samples == 0)
        return;
    // Collect writes to fragment_ on libpulse's thread, so the resize must exclude it. A partly
    // filled fragment is discarded.
    LoopLock lock(loop_);
    fragment_.assign(samples, 0);
    filled_ = 0;
    pa_buffer_attr attr{};
    attr.maxlength = attr.tlength = attr.prebuf = attr.minreq = UINT32_MAX;
    attr.fragsize = static_cast<uint32_t>(samples * sizeof(int16_t));
    // Dropping the reference does not cancel the request; nothing here waits for the server's
    // answer.
    if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseCapture::Start() {
    if (loop_ != nullptr) {
        LoopLock lock(loop_);
        filled_ = 0;  // what was collected before the stop is stale
    }
    // Set after filled_ is reset and before the stream is uncorked: OnRead then adds nothing to
    // the stale part and does not drop the first new samples.
    running_ = true;
    Cork(false);
}

void PulseCapture::Stop() {
    // Cleared before corking, so samples still on their way until the server has corked the stream
    // are dropped by OnRead.
    running_ = false;
    Cork(true);
}

void PulseCapture::Cork(bool corked) {
    if (stream_ == nullptr || lost_.load())
        return;
    LoopLock lock(loop_);
    if (pa_operation* op = pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseCapture::OnContextState(pa_context* context, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    // Until the stream exists, a failing context is Open's own error, which WaitUntilReady
    // returns; after that it counts as a loss.
    if (capture.stream_ != nullptr && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        capture.Fail();
    pa_threaded_mainloop_signal(capture.loop_, 0);
}

void PulseCapture::OnStreamState(pa_stream* stream, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        capture.Fail();
    pa_threaded_mainloop_signal(capture.loop_, 0);
}

void PulseCapture::Fail() {
    // A server that goes away can break both the context and the stream. The exchange lets the
    // first report through, so the owner hears of the loss once.
    if (!lost_.exchange(true) && tick_)
        tick_(true);
}

// Everything readable now: delivered while running, dropped while stopped; holes carry no samples.
void PulseCapture::OnRead(pa_stream* stream, size_t /*bytes*/, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        // Zero bytes means the buffer is empty, and libpulse forbids a drop then.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        if (data != nullptr && capture.running_.load())
            capture.Collect(static_cast<const int16_t*>(data), bytes / sizeof(int16_t));
        // Holes (null data with a length) and unwanted samples must be dropped too, or the next
        // peek would return the same piece again.
        pa_stream_drop(stream);
    }
}

// Cuts pieces of any length into full fragments. With a 4096-sample fragment holding 4000, a piece
// of 500 gives 96 to complete it, which is delivered, and the other 404 start the next one. The
// pointer passed to deliver_ is into fragment_, which later samples overwrite.
void PulseCapture::Collect(const int16_t* samples, size_t count) {
    while (count > 0) {
        const size_t n = std::min(count, fragment_.size() - filled_);
        std::copy_n(samples, n, fragment_.begin() + static_cast<std::ptrdiff_t>(filled_));
        filled_ += n;
        samples += n;
        count -= n;
        if (filled_ == fragment_.size()) {
            deliver_(fragment_.data(), filled_);
            filled_ = 0;
        }
    }
}

// Also cleans up after an Open that failed halfway, hence the null checks. It takes the lock and
// then joins the loop thread, so it must not run on that thread, which rules out destroying the
// object from deliver_ or tick_.
void PulseCapture::Close() {
    if (loop_ == nullptr)
        return;
    {
        LoopLock lock(loop_);
        if (timer_ != nullptr)
            pa_threaded_mainloop_get_api(loop_)->time_free(timer_);
        timer_ = nullptr;
        if (stream_ != nullptr) {
            // Callbacks are removed before disconnecting, so that the owner's own close is not
            // reported as a loss.
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_ != nullptr) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
    }
    // Called after the lock is released: stop waits for the loop thread, which needs the lock to
    // finish. Once it returns, no callback can run.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

}  // namespace platform::sdl2
