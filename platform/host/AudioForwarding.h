// A Host whose audio calls all go to one audio object (a SimAudio, an Sdl2Audio, another host), for hosts
// that add a clock, a screen or recording around devices they do not implement themselves. `Derived`
// names the object with `AudioTarget()`; StopSimpleSound keeps the Host default unless Derived passes it on.
#pragma once

#include "platform/Host.h"

namespace platform {

template <class Derived>
class AudioForwarding : public Host {
  public:
    AudioStatus OpenCapture(const AudioFormat& f) override { return Target().OpenCapture(f); }
    void StartCapture() override { Target().StartCapture(); }
    void StopCapture() override { Target().StopCapture(); }
    size_t ReadCapture(int16_t* s, size_t n) override { return Target().ReadCapture(s, n); }
    bool CaptureLost() override { return Target().CaptureLost(); }
    void CloseCapture() override { Target().CloseCapture(); }
    unsigned PlaybackDeviceCount() override { return Target().PlaybackDeviceCount(); }
    AudioStatus QueryPlayback(unsigned d, const AudioFormat& f) override {
        return Target().QueryPlayback(d, f);
    }
    AudioStatus OpenPlayback(unsigned d, const AudioFormat& f) override {
        return Target().OpenPlayback(d, f);
    }
    size_t PlaybackRoom() override { return Target().PlaybackRoom(); }
    void WritePlayback(const int16_t* s, size_t n) override { Target().WritePlayback(s, n); }
    void FlushPlayback() override { Target().FlushPlayback(); }
    void PausePlayback(bool p) override { Target().PausePlayback(p); }
    bool PlaybackLost() override { return Target().PlaybackLost(); }
    void ClosePlayback() override { Target().ClosePlayback(); }

  private:
    auto& Target() { return static_cast<Derived&>(*this).AudioTarget(); }
};

}  // namespace platform
