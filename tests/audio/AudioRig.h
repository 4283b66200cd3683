// A small stage for the audio engine's tests: a headless host with its simulated devices, an owner window
// whose procedure hands the wave messages to the engine, and a pump that runs the message loop for a
// stretch of virtual time. Each test is its own process, so the engine's process-wide state starts fresh.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "audio/AudioLink.h"
#include "audio/CaptureStream.h"
#include "audio/ReferenceTone.h"
#include "core/winmm/WaveFaults.h"
#include "platform/Host.h"
#include "platform/backends/headless/HeadlessHost.h"
#include "records/MeasurementRecords.h"
#include "win32/windows.h"

// A fault plan with one failing call: the `at`-th call of the operation `which`.
inline platform::winmm::WaveFaults FailingCall(platform::winmm::FaultAt platform::winmm::WaveFaults::*which,
                                               unsigned at) {
    platform::winmm::WaveFaults faults;
    (faults.*which).at = at;
    return faults;
}

// The hooks of `faults` that fail, for test names and failure messages: "inAdd from call 1".
inline std::string DescribeFaults(const platform::winmm::WaveFaults& faults) {
    using platform::winmm::FaultAt;
    using platform::winmm::WaveFaults;
    const std::pair<const char*, FaultAt WaveFaults::*> hooks[] = {{"inPrepare", &WaveFaults::inPrepare},
                                                                   {"inAdd", &WaveFaults::inAdd},
                                                                   {"inStart", &WaveFaults::inStart},
                                                                   {"outPrepare", &WaveFaults::outPrepare},
                                                                   {"outWrite", &WaveFaults::outWrite}};
    std::string out;
    for (const auto& [name, hook] : hooks) {
        const FaultAt& fault = faults.*hook;
        if (fault.at != 0)
            out += (out.empty() ? "" : ", ") + std::string(name) + " from call " + std::to_string(fault.at);
    }
    return out.empty() ? "no wave faults" : out;
}

class AudioRig : public ::testing::Test {
  public:
    AudioRig();
    ~AudioRig() override;

    platform::headless::SimAudio& Audio() { return host.audio(); }

    // Opens the link as the start command does (play, record and loop on, 8000 Hz, 8192 samples).
    int OpenAsStart(HWND owner);
    int OpenAsStart() { return OpenAsStart(window); }

    // Runs the message loop for `ms` milliseconds of virtual time.
    void RunFor(unsigned ms) { Pump(window, ms); }
    static void Pump(HWND timerWindow, unsigned ms);

    // Allocates CaptureBlock as the start command does.
    void AllocateCaptureBlock();

    // The message boxes shown so far; the rig dismisses each one as soon as its loop runs.
    struct Box {
        std::wstring caption;
        std::wstring text;
        bool owned = false;
    };
    static std::vector<Box>& Boxes();
    static std::vector<std::wstring> BoxTexts();
    // The dialogs the program showed, by id. Each is closed with OK after DialogMs of virtual time (at
    // least 1 ms), its modal loop dispatching the window's messages meanwhile.
    static std::vector<int>& Dialogs();
    static unsigned DialogMs;

    // What the owner window received.
    struct Received {
        int captureData = 0;  // MM_WIM_DATA
        int outputDone = 0;   // MM_WOM_DONE
        int closeRequests = 0;
        int dialogsClosed = 0;          // real modal dialogs found up and closed with OK
        std::vector<WAVEHDR*> headers;  // of the MM_WIM_DATA messages, in order
    };
    static Received& Got();

    platform::headless::HeadlessHost host;
    platform::HostScope scope{host};
    HWND window = nullptr;
};
