// One recording stream, whichever engine records it. Sdl2Audio chooses the engine once, when the
// recording is opened (libpulse unless SDL_AUDIODRIVER names another SDL driver: PulseCapture.h says
// why), and from then on talks to it only through this interface; both deliver into a CaptureSink.
#pragma once

#include <cstddef>

namespace platform::sdl2 {

class CaptureEngine {
  public:
    CaptureEngine() = default;
    virtual ~CaptureEngine() = default;
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // The size of the pieces delivered from now on; only before Start. False when the stream could not
    // be set up again at that size: it is then gone.
    virtual bool SetChunk(size_t samples) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // True once the engine itself sees its stream or device gone (it may also have told the sink).
    virtual bool Gone() = 0;
};

}  // namespace platform::sdl2
