// The open wave devices of the process: at most one input and one output device at a time, as the host
// has one capture and one playback stream. Internal to the winmm core; GUI thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "core/winmm/WaveHeaders.h"

namespace platform::winmm {

// A queued buffer. Its length and fill level are kept here, so an application that scribbles on a queued
// header cannot make the device write outside the buffer.
struct Queued {
    WAVEHDR* header = nullptr;
    DWORD length = 0;  // whole samples, in bytes
    DWORD done = 0;    // bytes recorded (input) or fed to the host in this pass (output)
};

struct InputDevice {
    HWAVEIN handle = nullptr;
    Host* host = nullptr;  // the host it was opened on
    WAVEFORMATEX format{};
    Callback callback;
    bool started = false;
    bool lost = false;         // the host lost the device; buffer operations fail from now on
    std::deque<Queued> queue;  // filled front first
};

struct OutputDevice {
    HWAVEOUT handle = nullptr;
    Host* host = nullptr;
    WAVEFORMATEX format{};
    Callback callback;
    bool paused = false;
    bool lost = false;
    std::deque<Queued> queue;  // written buffers, oldest first; finished ones leave from the front
    size_t playIndex = 0;      // the buffer being fed to the host

    // An active loop: the queue index of its WHDR_BEGINLOOP buffer and the passes still to play.
    bool looping = false;
    size_t loopStart = 0;
    DWORD loopsLeft = 0;
    size_t loopSamples = 0;  // samples fed since the loop's pass began (an empty loop ends at once)
};

std::unique_ptr<InputDevice>& InputSlot();
std::unique_ptr<OutputDevice>& OutputSlot();

// Moves captured samples into the queued input buffers and completes the full ones (WaveIn.cpp).
void PollInput(InputDevice& device);
// Feeds the host's playback queue from the written buffers and completes the finished ones (WaveOut.cpp).
void PollOutput(OutputDevice& device);

}  // namespace platform::winmm
