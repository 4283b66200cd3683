// Simulated audio devices of the headless host. Minimal stand-in: no capture device, no playback device.
#pragma once

#include "host/Host.h"

namespace platform::headless {

class SimAudio {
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
    void PausePlayback(bool paused) { (void)paused; }
    bool PlaybackLost() { return false; }
    void ClosePlayback() {}
    void StopSimpleSound() {}

    void AdvanceTo(Micros now) { (void)now; }
    Micros NextEvent(Micros now) const {
        (void)now;
        return kForever;
    }
};

}  // namespace platform::headless
