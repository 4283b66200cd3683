#include "SimAudio.h"

namespace platform::headless {

AudioStatus SimAudio::OpenCapture(const AudioFormat& format) {
    (void)format;
    return AudioStatus::NoDevice;
}

size_t SimAudio::ReadCapture(int16_t* samples, size_t maxSamples) {
    (void)samples;
    (void)maxSamples;
    return 0;
}

AudioStatus SimAudio::QueryPlayback(unsigned device, const AudioFormat& format) {
    (void)device;
    (void)format;
    return AudioStatus::NoDevice;
}

AudioStatus SimAudio::OpenPlayback(unsigned device, const AudioFormat& format) {
    return QueryPlayback(device, format);
}

void SimAudio::WritePlayback(const int16_t* samples, size_t count) {
    (void)samples;
    (void)count;
}

}  // namespace platform::headless
