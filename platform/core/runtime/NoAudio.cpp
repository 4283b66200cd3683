/*
 * Stands in for audio hardware with one shared object that holds no state. Opening or querying a
 * device reports NoDevice, sizes and counts are zero, and the remaining calls do nothing, so their
 * order does not matter.
 */
#include "platform/AudioDevices.h"

namespace platform {
namespace {

class NoDevices final : public AudioDevices {
  public:
    AudioStatus OpenCapture(const AudioFormat&) override { return AudioStatus::NoDevice; }
    void StartCapture() override {}
    void StopCapture() override {}
    size_t ReadCapture(int16_t*, size_t) override { return 0; }
    // Nothing can be lost because nothing opens; callers learn of the absence from OpenCapture.
    bool CaptureLost() override { return false; }
    void CloseCapture() override {}
    unsigned PlaybackDeviceCount() override { return 0; }
    AudioStatus QueryPlayback(unsigned, const AudioFormat&) override { return AudioStatus::NoDevice; }
    AudioStatus OpenPlayback(unsigned, const AudioFormat&) override { return AudioStatus::NoDevice; }
    size_t PlaybackRoom() override { return 0; }
    void WritePlayback(const int16_t*, size_t) override {}
    void FlushPlayback() override {}
    void PausePlayback(bool) override {}
    bool PlaybackLost() override { return false; }
    void ClosePlayback() override {}
};

}  // namespace

AudioDevices& NoAudioDevices() {
    static NoDevices devices;
    return devices;
}

}  // namespace platform
