// Stand-in for the SDL2 audio devices until the real ones land: it reports no devices, so capture and
// playback fail cleanly with NoDevice. Same calls, names and signatures as the audio part of Host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/Host.h"

namespace platform::sdl2 {

class Sdl2Audio {
  public:
    AudioStatus OpenCapture(const AudioFormat& format);
    void StartCapture() {}
    void StopCapture() {}
    size_t ReadCapture(int16_t* samples, size_t maxSamples);
    bool CaptureLost() { return false; }
    void CloseCapture() {}

    unsigned PlaybackDeviceCount() { return 0; }
    AudioStatus QueryPlayback(unsigned device, const AudioFormat& format);
    AudioStatus OpenPlayback(unsigned device, const AudioFormat& format);
    size_t PlaybackRoom() { return 0; }
    void WritePlayback(const int16_t* samples, size_t count);
    void FlushPlayback() {}
    void PausePlayback(bool paused);
    bool PlaybackLost() { return false; }
    void ClosePlayback() {}
    void StopSimpleSound() {}
};

}  // namespace platform::sdl2
