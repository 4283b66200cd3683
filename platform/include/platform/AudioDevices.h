// The sound half of the host seam: the default recording device and the playback devices. A host returns
// its devices from Host::Audio(); the SDL2 devices, the simulated devices and the null devices implement
// it. All calls come from the GUI thread; the winmm core keeps every WAVEHDR rule, devices only move samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct AudioFormat {
    uint32_t sampleRate = 8000;
    uint16_t channels = 1;
    uint16_t bitsPerSample = 16;
};

enum class AudioStatus { Ok, NoDevice, Busy, BadFormat, Failed };

class AudioDevices {
  public:
    virtual ~AudioDevices() = default;

    // Capture from the default recording device, one stream at a time. Samples arrive in order, none lost
    // while the stream is started; ReadCapture hands over what has arrived since the last read.
    virtual AudioStatus OpenCapture(const AudioFormat& format) = 0;
    // Called before StartCapture with the samples the caller's buffers hold: devices that hand samples
    // over in pieces then make them no larger, so short buffers complete as soon as they are full.
    virtual void SetCaptureChunk(size_t samples) { (void)samples; }
    virtual void StartCapture() = 0;
    virtual void StopCapture() = 0;  // pause; keeps the stream open
    virtual size_t ReadCapture(int16_t* samples, size_t maxSamples) = 0;
    virtual bool CaptureLost() = 0;  // the device went away (unplugged, server gone)
    virtual void CloseCapture() = 0;
    // The recording devices the sound server offers, by the names it shows for them, in its order; empty
    // when the devices cannot tell them apart (there is then the default alone).
    virtual std::vector<std::string> CaptureDeviceNames() { return {}; }
    // The device the next OpenCapture records from: one of CaptureDeviceNames, or empty for the default.
    virtual void ChooseCapture(const std::string& name) { (void)name; }

    // Playback devices by id: 0 is the system's default output, then the named devices.
    virtual unsigned PlaybackDeviceCount() = 0;
    virtual AudioStatus QueryPlayback(unsigned device, const AudioFormat& format) = 0;  // opens nothing
    virtual AudioStatus OpenPlayback(unsigned device, const AudioFormat& format) = 0;
    virtual size_t PlaybackRoom() = 0;  // samples that WritePlayback takes now
    virtual void WritePlayback(const int16_t* samples, size_t count) = 0;
    virtual void FlushPlayback() = 0;  // drops everything not yet played, at once
    // Called as buffers of `samples` are written: devices that play in pieces then take pieces no larger
    // (0, or more than their own piece: their own), so that what a flush cannot reach any more, the piece
    // the device has taken, is short.
    virtual void SetPlaybackChunk(size_t samples) { (void)samples; }
    // Samples written since OpenPlayback that the device has taken to play and that no flush drops any
    // more. Right after FlushPlayback it is exactly where the flush cut the stream, so a caller can go on
    // writing from the sample that follows the last one heard.
    virtual uint64_t PlaybackPosition() { return 0; }
    virtual void PausePlayback(bool paused) = 0;
    virtual bool PlaybackLost() = 0;
    virtual void ClosePlayback() = 0;
    // Stops whatever the system's simple sound player plays, which may be holding an output device.
    virtual void StopSimpleSound() {}
};

// Devices that are not there: no recording device, no output, every open answers NoDevice. For hosts
// without sound (and the stand-in used when no host is installed).
AudioDevices& NoAudioDevices();

}  // namespace platform
