#include "Sdl2Audio.h"

namespace platform::sdl2 {

AudioStatus Sdl2Audio::OpenCapture(const AudioFormat&) {
    return AudioStatus::NoDevice;
}
size_t Sdl2Audio::ReadCapture(int16_t*, size_t) {
    return 0;
}
AudioStatus Sdl2Audio::QueryPlayback(unsigned, const AudioFormat&) {
    return AudioStatus::NoDevice;
}
AudioStatus Sdl2Audio::OpenPlayback(unsigned, const AudioFormat&) {
    return AudioStatus::NoDevice;
}
void Sdl2Audio::WritePlayback(const int16_t*, size_t) {}
void Sdl2Audio::PausePlayback(bool) {}

}  // namespace platform::sdl2
