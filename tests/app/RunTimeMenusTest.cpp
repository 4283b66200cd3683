// The precise view's pop-ups that are filled when they open: the recording devices under File (chosen
// with the keys or the stylus, recorded from at once and remembered by name; a list read anew each time),
// the settings file's own tunings under Strings; the classic view's File menu stays as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "GoldenImage.h"
#include "TunerHarness.h"
#include "app/PreciseMeasurement.h"
#include "app/RunTimeMenus.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "app/settings/SettingsFile.h"
#include "signals/SignalSource.h"

using namespace tuner_test;

namespace {

const std::vector<std::string> Devices = {"Simulated Microphone", "Simulated Line In"};

// The last pitched frequency the precise view read, by the time the run ends.
double g_lastHz = 0.0;
void KeepFrequency(const pitch::PitchReading& reading) {
    if (reading.pitched) {
        g_lastHz = reading.frequency_hz;
    }
}

// The default hears 440 Hz, the microphone 220 Hz, the line in 330 Hz.
void TwoDevices(platform::headless::HeadlessHost& host) {
    host.audio().SetSource(signals::MakeTone(440.0));
    host.audio().SetInputNames(Devices);
    host.audio().SetSourceOf(Devices[0], signals::MakeTone(220.0));
    host.audio().SetSourceOf(Devices[1], signals::MakeTone(330.0));
}

struct ChoiceCase {
    const char* name;
    std::string start;  // the remembered device
    std::vector<unsigned> keys;
    std::string chosen;
    double hz;
};

class DeviceMenu : public testing::TestWithParam<ChoiceCase> {
  protected:
    void TearDown() override { SetPreciseReadingObserver(nullptr); }
};

// File's items: Switch View, the default, the devices, then Exit; Down opens it with the first lit.
TEST_P(DeviceMenu, ChoosesRecordsFromAndRemembers) {
    const ChoiceCase& c = GetParam();
    const std::filesystem::path dir = testing::TempDir() + "vellora-device-menu-" + c.name;
    std::filesystem::remove_all(dir);
    platform::headless::HeadlessHost host;
    TwoDevices(host);
    for (size_t i = 0; i < c.keys.size(); ++i) {
        host.PressKey(Seconds(1.0 + 0.05 * static_cast<double>(i)), c.keys[i]);
    }
    host.SetEndTime(Seconds(3.0));
    settings::Settings s;
    s.inputDevice = c.start;
    SetStartSettings(s, settings::Settings{}, dir);
    SetStartView(TunerView::Precise);
    g_lastHz = 0.0;
    SetPreciseReadingObserver(KeepFrequency);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_EQ(host.audio().ChosenInput(), c.chosen);
    EXPECT_NEAR(g_lastHz, c.hz, 1.0) << "the view hears the chosen device";
    EXPECT_EQ(CurrentSettings().inputDevice, c.chosen);
    EXPECT_EQ(settings::LoadSettings(dir).settings.inputDevice, c.chosen) << "remembered in the file";
}

golden::Image FrameBefore(const platform::headless::HeadlessHost& host, Micros at) {
    const platform::headless::Frame* frame = &host.Frames().front();
    for (const auto& f : host.Frames()) {
        frame = f.time <= at ? &f : frame;
    }
    return golden::Image{frame->width, frame->height, frame->pixels};
}

constexpr unsigned F10 = VK_F10, Down = VK_DOWN, Up = VK_UP, Enter = VK_RETURN;

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceMenu,
    testing::Values(
        ChoiceCase{"line_in", "", {F10, Down, Down, Down, Down, Enter}, Devices[1], 330.0},
        ChoiceCase{"microphone_from_line_in", Devices[1], {F10, Down, Up, Up, Up, Enter}, Devices[0], 220.0},
        ChoiceCase{"back_to_the_default", Devices[0], {F10, Down, Down, Enter}, "", 440.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The stylus: File on the bar, then the line in, the pop-up's fourth item (20 pixels each, above the bar).
TEST(DeviceMenuStylus, ATapChoosesTheDevice) {
    platform::headless::HeadlessHost host;
    TwoDevices(host);
    const int barTop = 320 - 26, popupTop = barTop - (5 * 20 + 4);
    host.Tap(Seconds(1.0), 10, barTop + 10);
    host.Tap(Seconds(1.2), 40, popupTop + 2 + 3 * 20 + 10);
    host.SetEndTime(Seconds(2.0));
    SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_EQ(host.audio().ChosenInput(), Devices[1]);
}

// The list changes while the tuner runs (a device plugged in or pulled out at 1.5 s): the pop-up reads it
// whenever it opens, and a device that went while its pop-up was open leaves the default.
struct ChangeCase {
    const char* name;
    std::string start;  // the remembered device
    std::vector<std::string> before, after;
    std::vector<std::pair<double, unsigned>> keys;
    std::string chosen;
};

class DeviceListChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(DeviceListChange, IsSeenWhenThePopupOpensOrChooses) {
    const ChangeCase& c = GetParam();
    platform::headless::HeadlessHost host;
    TwoDevices(host);
    host.audio().SetInputNames(c.before);
    host.SetFrameCallback([&](const platform::headless::Frame& frame) {
        if (frame.time >= Seconds(1.5)) {
            host.audio().SetInputNames(c.after);
        }
    });
    for (const auto& [at, key] : c.keys) {
        host.PressKey(Seconds(at), key);
    }
    host.SetEndTime(Seconds(3.0));
    settings::Settings s;
    s.inputDevice = c.start;
    SetStartSettings(s, s, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_EQ(host.audio().ChosenInput(), c.chosen);
    EXPECT_EQ(CurrentSettings().inputDevice, c.chosen);
    EXPECT_TRUE((CurrentView() == TunerView::Precise)) << "no item other than the device's was chosen";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceListChange,
    testing::Values(
        // Before 1.5 s File has four items, so Down four times would light Exit.
        ChangeCase{"plugged_in_later",
                   "",
                   {Devices[0]},
                   Devices,
                   {{1.0, VK_F10},
                    {1.0, VK_DOWN},
                    {1.0, VK_ESCAPE},
                    {1.0, VK_ESCAPE},
                    {2.0, VK_F10},
                    {2.0, VK_DOWN},
                    {2.0, VK_DOWN},
                    {2.0, VK_DOWN},
                    {2.0, VK_DOWN},
                    {2.0, VK_RETURN}},
                   Devices[1]},
        ChangeCase{"gone_while_open",
                   Devices[0],
                   Devices,
                   {Devices[0]},
                   {{1.0, VK_F10}, {1.0, VK_DOWN}, {1.0, VK_UP}, {1.0, VK_UP}, {2.0, VK_RETURN}},
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The chosen device is marked.

TEST(DeviceMenuLook, ListsTheDevicesAndMarksTheChosenOne) {
    platform::headless::HeadlessHost host;
    TwoDevices(host);
    for (unsigned key : {F10, Down}) {
        host.PressKey(Seconds(1.0), key);
    }
    host.SetEndTime(Seconds(1.6));
    settings::Settings s;
    s.inputDevice = Devices[1];
    SetStartSettings(s, s, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_TRUE(golden::MatchesGolden("app/precise-device-menu", FrameBefore(host, Seconds(1.5))));
}

// The view names the device it records from when that is not the default.
TEST(DeviceMenuLook, TheViewNamesTheChosenDevice) {
    platform::headless::HeadlessHost host;
    TwoDevices(host);
    host.SetEndTime(Seconds(1.6));
    settings::Settings s;
    s.inputDevice = Devices[1];
    SetStartSettings(s, s, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_TRUE(golden::MatchesGolden("app/precise-chosen-device", FrameBefore(host, Seconds(1.5))));
}

TEST(DeviceMenuLook, ItemTextsAreMarkedAndCutToTheScreen) {
    EXPECT_EQ(InputItemText("USB Mic", true), L"\u2713 USB Mic");
    EXPECT_EQ(InputItemText("USB Mic", false), L"USB Mic");
    const std::wstring cut = InputItemText("Monitor of Built-in Audio Analog", false);
    EXPECT_EQ(cut, L"Monitor of Built-in Audio Ana\u2026");
}

// The user's own tunings follow the built-in instruments in Strings, before "Next instrument"; the list
// is longer than the screen, so it pages, and Up from the first item turns to the last page.
TEST(StringsMenu, ListsTheUsersTunings) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(146.83));
    for (unsigned key : {F10, unsigned{VK_RIGHT}, unsigned{VK_RIGHT}, Down, Up, Up}) {
        host.PressKey(Seconds(1.0), key);
    }
    host.PressKey(Seconds(1.55), Enter);
    host.SetEndTime(Seconds(2.0));
    settings::Settings s;
    s.userTunings = {tuning::Instrument{"open-d", "open-d", {{38, 6}, {45, 5}, {50, 4}}},
                     tuning::Instrument{"nashville", "nashville", {{52, 6}, {57, 5}}}};
    SetStartSettings(s, s, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_EQ(CurrentSettings().instrument, "nashville");
    EXPECT_TRUE(golden::MatchesGolden("app/precise-own-tunings", FrameBefore(host, Seconds(1.5))));
}

// The classic view's File menu has no device items: F10, Down, Up lands on Exit, which ends the run early.
TEST(ClassicFileMenu, KeepsItsTwoItems) {
    platform::headless::HeadlessHost host;
    TwoDevices(host);
    for (unsigned key : {F10, Down, Up, Enter}) {
        host.PressKey(Seconds(1.0), key);
    }
    host.SetEndTime(Seconds(5.0));
    SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    SetStartView(TunerView::Classic);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_LT(host.Now(), Seconds(2.0)) << "Exit was the last item";
}

}  // namespace
