// The recording device the settings name, on the simulated devices through the whole WinMain: a device
// that is there is recorded from; one that is gone falls back to the default with one stderr line and a
// line on the precise view; a name cut to fit the device's caps still finds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TunerHarness.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "signals/SignalSource.h"

using namespace tuner_test;

namespace {

struct DeviceCase {
    const char* name;
    std::vector<std::string> devices;
    std::string wanted;  // the settings' input device
    std::string chosen;  // what the host was asked to record from
    bool fallBack;
};

class InputDevice : public testing::TestWithParam<DeviceCase> {};

// Yellow text over the strip's top: the fall-back's line.
bool ShowsNotice(const platform::headless::Frame& frame) {
    for (int y = 240; y < 254; ++y) {
        for (int x = 6; x < 200; ++x) {
            const uint32_t p = frame.pixels[(static_cast<size_t>(y) * static_cast<size_t>(frame.width)) +
                                            static_cast<size_t>(x)];
            if ((p >> 16) > 150 && ((p >> 8) & 0xFF) > 120 && (p & 0xFF) < 60) {
                return true;
            }
        }
    }
    return false;
}

TEST_P(InputDevice, IsChosenByNameOrFallsBack) {
    const DeviceCase& c = GetParam();
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(440.0));
    host.audio().SetInputNames(c.devices);
    host.SetEndTime(Seconds(1.0));
    settings::Settings s;
    s.inputDevice = c.wanted;
    SetStartSettings(s, s, {});
    SetStartView(TunerView::Precise);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunTuner(host), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(host.audio().ChosenInput(), c.chosen);
    EXPECT_EQ(errors, c.fallBack ? "vellora: the recording device '" + c.wanted +
                                       "' is not available; recording from the default\n"
                                 : "");
    ASSERT_GT(host.Frames().size(), 10U);
    EXPECT_EQ(ShowsNotice(host.Frames()[host.Frames().size() - 5]), c.fallBack);
}

const std::vector<std::string> Two = {"Built-in Microphone", "USB Mic"};

INSTANTIATE_TEST_SUITE_P(Cases, InputDevice,
                         testing::Values(DeviceCase{"Default", Two, "", "", false},
                                         DeviceCase{"Present", Two, "USB Mic", "USB Mic", false},
                                         DeviceCase{"Gone", Two, "USB Headset", "", true},
                                         DeviceCase{"NoNamedDevices", {}, "USB Mic", "", true},
                                         DeviceCase{"APrefixIsNotTheName", Two, "USB", "", true},
                                         DeviceCase{"CutToItsCaps",
                                                    {"Monitor of Built-in Audio Analog Stereo"},
                                                    "Monitor of Built-in Audio Analog Stereo",
                                                    "Monitor of Built-in Audio Analog Stereo",
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
