// Runs the tuner on a headless host and records what it did: the dialogs it showed (with the state of the
// measurement at that moment) and the frames it presented.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "backends/headless/HeadlessHost.h"
#include "platform/Runtime.h"

namespace tuner_test {

using platform::Micros;
constexpr Micros Seconds(double s) {
    return static_cast<Micros>(s * 1e6);
}

// The measurement's state when a dialog was about to be shown.
struct DialogSeen {
    int id = 0;
    Micros at = 0;
    bool running = false;
    bool captureBlock = false;
    bool spectrumBuffer = false;
    bool hannTable = false;
    bool inputOpen = false;
};

// Every dialog ShowResourceDialog was asked for since the last WatchDialogs, in order.
const std::vector<DialogSeen>& DialogsSeen();
void WatchDialogs();

std::vector<int> DialogIds();

// A device with the tuner's resources registered on it, for tests that drive the main window themselves.
class TunerDevice : public testing::Test {
  protected:
    TunerDevice();
    ~TunerDevice() override;

    // Creates the main window as WinMain does; false when CreateMainWindow refused.
    bool CreateWindow();
    // Runs the message loop as WinMain does until `until` (virtual time) or the quit message; true when
    // the loop is still going.
    bool PumpUntil(Micros until);
    // Runs the loop until the start command has been handled (Running is set) or the loop ends.
    bool PumpUntilStarted();
    // Presses Enter (OK of an open dialog) at `at`.
    void PressEnterAt(Micros at) { host.PressKey(at, 0x0D); }

    platform::headless::HeadlessHost host;
    platform::HostScope scope{host};
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    int quitCode = -1;
};

// Runs the whole WinMain on `host` until the host closes it; returns its exit code.
int RunTuner(platform::headless::HeadlessHost& host);

// Black keys are lit in their upper half; white keys below the black keys' ends. The colour of a key's
// middle at the given row band, from the last frame's client area.
uint32_t KeyColour(const platform::headless::Frame& frame, int noteIndex);

inline constexpr uint32_t LitKey = 0xFF0000;

}  // namespace tuner_test
