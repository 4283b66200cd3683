#include "core/winmm/WavePoll.h"

#include "core/user32/Pollers.h"
#include "core/winmm/WaveDevices.h"

namespace platform::winmm {

std::unique_ptr<InputDevice>& InputSlot() {
    static std::unique_ptr<InputDevice> device;
    return device;
}

std::unique_ptr<OutputDevice>& OutputSlot() {
    static std::unique_ptr<OutputDevice> device;
    return device;
}

void Poll(Micros now) {
    (void)now;  // the devices are clocked by the host; nothing here runs on a timer
    if (auto& input = InputSlot())
        PollInput(*input);
    if (auto& output = OutputSlot())
        PollOutput(*output);
}

Micros NextDeadline() {
    return kForever;
}

void EnsurePolled() {
    // Once per process, when the first device opens: from then on every wake of the loop polls.
    static const int id = RegisterPoller(&Poll);
    (void)id;
}

void CloseAllWaveDevices() {
    if (auto& input = InputSlot()) {
        if (Host* host = LiveHost(input->host))
            host->Audio().CloseCapture();
        input.reset();
    }
    if (auto& output = OutputSlot()) {
        if (Host* host = LiveHost(output->host)) {
            host->Audio().FlushPlayback();
            host->Audio().ClosePlayback();
        }
        output.reset();
    }
}

}  // namespace platform::winmm
