// release_dialog_reference OUT.png: the screen the tuner shows once its recording device has died, drawn
// on the headless device, for the real-path fault test to compare its screenshot with.
#include <cstdio>
#include <string>

#include "app/WinMain.h"
#include "backends/headless/HeadlessHost.h"
#include "platform/Runtime.h"
#include "resources/ProgramResources.h"
#include "signals/SignalSource.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: release_dialog_reference OUT.png\n");
        return 1;
    }
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(440.0));
    host.audio().SetCaptureDiesAt(3'000'000);
    host.SetEndTime(45'000'000);  // the dialog comes after thirty seconds of retries
    host.SetKeepFrames(false);
    bool saved = false;
    host.SetFrameCallback([&](const platform::headless::Frame& frame) {
        if (!saved && frame.title == L"ZEPO Error") {
            saved = platform::headless::HeadlessHost::SavePng(frame, argv[1]);
        }
    });
    platform::RunWinMain(host, ProgramResources(), WinMain);
    if (!saved) {
        std::fprintf(stderr, "release_dialog_reference: no error dialog came up\n");
        return 1;
    }
    return 0;
}
