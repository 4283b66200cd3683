// What the SDL halves of the sound devices share: SDL's audio subsystem, the formats they take and the
// one stderr line of a failure. SdlStreamFormat.h has the SDL form of a format, for the sources that
// include SDL.
#pragma once

#include "platform/AudioDevices.h"

namespace platform::sdl2 {

// What to check when a sound device fails to open or goes away, for the line on stderr.
inline constexpr const char* kSoundCheckHint =
    "check that a sound server (PulseAudio or PipeWire) is running and has a default recording and output "
    "device";

// SDL's audio subsystem, started by the first half that needs it and stopped when the devices go. Unless
// SDL_AUDIODRIVER says otherwise SDL is asked for PulseAudio (which PipeWire also serves), so that with
// no server the first open fails at once with a clear message instead of SDL quietly trying ALSA devices.
class SdlAudioSubsystem {
  public:
    SdlAudioSubsystem() = default;
    ~SdlAudioSubsystem();
    SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
    SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;

    // True when SDL's audio is up; a failure is reported once and remembered.
    bool Ensure();

  private:
    bool owns_ = false;
    bool failed_ = false;
};

// Formats the devices take: mono, 16-bit, up to 384 kHz.
bool Supported(const AudioFormat& format);
// One line that says what failed (with SDL's reason) and what a user can check.
void Report(const char* what);

}  // namespace platform::sdl2
