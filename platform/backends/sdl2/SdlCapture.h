// Recording through SDL's own capture device, used when SDL_AUDIODRIVER names a driver other than
// PulseAudio (the default records through PulseCapture). SDL calls back with a piece of its callback size
// on its audio thread; a device that went away keeps calling back with silence, which is not sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "backends/sdl2/CaptureEngine.h"
#include "backends/sdl2/CaptureSink.h"
#include "backends/sdl2/Sdl2AudioShared.h"

namespace platform::sdl2 {

class SdlCapture final : public CaptureEngine {
  public:
    // SDL's default recording device, opened paused; null (reported on stderr) when SDL cannot.
    static std::unique_ptr<SdlCapture> Open(SdlAudioSubsystem& sdl, const AudioFormat& format,
                                            int callbackSamples, CaptureSink& sink);
    SdlCapture(const AudioFormat& format, CaptureSink& sink) : format_(format), sink_(sink) {}
    ~SdlCapture() override;

    // A new callback size opens the device again; the old one closes on a thread of its own, since
    // closing waits for its thread to finish reading a whole callback of sound (up to 512 ms), which the
    // GUI must not wait for. A paused device never calls back, so it cannot touch the sink meanwhile.
    bool SetChunk(size_t samples) override;
    void Start() override;
    void Stop() override;
    bool Gone() override;

  private:
    bool OpenDevice(int callbackSamples);
    void JoinCloser();
    static void Callback(void* self, uint8_t* stream, int bytes);

    AudioFormat format_;
    CaptureSink& sink_;
    uint32_t id_ = 0;  // SDL_AudioDeviceID
    std::thread closer_;
};

}  // namespace platform::sdl2
