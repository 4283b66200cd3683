// The precise view's menus and keys as a musician meets them, through the whole WinMain: the current A4,
// instrument, temperament, root and transposition marked in their pop-ups with the keys beside the
// items; F1 and ? toggle the overlay of the keys; the key hint until a key is used, remembered in the
// settings file; a File menu with 45 recording devices, every one reachable by keys and by the stylus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TunerHarness.h"
#include "app/PreciseMeasurement.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "app/settings/SettingsFile.h"
#include "core/shell/MenuState.h"
#include "core/user32/WindowTable.h"
#include "resources/ResourceIds.h"
#include "signals/SignalSource.h"

using namespace tuner_test;

namespace {

using Options = std::vector<std::pair<const char*, const char*>>;

settings::Settings SettingsOf(const Options& options) {
    settings::Settings s;
    for (const auto& [option, value] : options) {
        EXPECT_EQ(settings::ApplyOption(s, option, value), "") << option;
    }
    return s;
}

// The items of the pop-up that is open now; empty when none is.
std::vector<platform::shell::PopupItem> OpenPopupItems() {
    for (HWND handle : platform::user32::ZOrder()) {
        const platform::user32::Window* w = platform::user32::Find(handle);
        if (w != nullptr && w->kind == platform::user32::WindowKind::Popup && !w->destroying) {
            if (auto popup = platform::shell::StateOf<platform::shell::PopupState>(handle)) {
                return popup->items;
            }
        }
    }
    return {};
}

// Opens the precise menu bar's pop-up at `button` by keys and takes its items.
std::vector<platform::shell::PopupItem> PopupOf(const settings::Settings& start, int button,
                                                std::vector<std::string> devices = {}) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(220.0));
    host.audio().SetInputNames(std::move(devices));
    host.PressKey(Seconds(1.0), VK_F10);
    for (int i = 0; i < button; ++i) {
        host.PressKey(Seconds(1.0), VK_RIGHT);
    }
    host.PressKey(Seconds(1.0), VK_DOWN);
    std::vector<platform::shell::PopupItem> items;
    host.SetFrameCallback([&](const platform::headless::Frame& frame) {
        if (items.empty() && frame.time >= Seconds(1.2)) {
            items = OpenPopupItems();
        }
    });
    host.SetEndTime(Seconds(1.4));
    SetStartSettings(start, start, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    return items;
}

struct MarkCase {
    const char* name;
    Options start;
    int button;               // 1 A4, 2 Strings, 3 Tuning
    std::vector<int> marked;  // the commands of the marked items, in their order
    std::wstring itemText;    // an item the pop-up must hold (with its key after a tab)
};

class MenuMarks : public testing::TestWithParam<MarkCase> {};

TEST_P(MenuMarks, MarkTheCurrentChoice) {
    const MarkCase& c = GetParam();
    const auto items = PopupOf(SettingsOf(c.start), c.button);
    ASSERT_FALSE(items.empty()) << "the pop-up opened";
    std::vector<int> marked;
    bool hasText = false;
    for (const auto& item : items) {
        if ((item.flags & MF_CHECKED) != 0) {
            marked.push_back(item.id);
        }
        hasText = hasText || item.text == c.itemText;
    }
    EXPECT_EQ(marked, c.marked);
    EXPECT_TRUE(hasText) << "no item reads the expected text";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuMarks,
    testing::Values(
        MarkCase{"a4_default", {}, 1, {CmdA4Reset}, L"A4 + 0.1 Hz\tUp"},
        MarkCase{"a4_orchestra", {{"--a4", "442"}}, 1, {CmdA4Orchestra}, L"A4 440 Hz\t0"},
        MarkCase{"a4_of_its_own", {{"--a4", "441.3"}}, 1, {CmdA4Shown}, L"A4 441.3 Hz"},
        MarkCase{"chromatic", {}, 2, {CmdInstrumentFirst}, L"Next instrument\tI"},
        MarkCase{"violin", {{"--instrument", "violin"}}, 2, {CmdInstrumentFirst + 7}, L"Violin"},
        MarkCase{
            "equal_in_c", {}, 3, {CmdTemperamentFirst, CmdTranspositionFirst}, L"Root C: a semitone up\tR"},
        MarkCase{"werckmeister_on_d_in_bb",
                 {{"--temperament", "werckmeister3"}, {"--temperament-root", "D"}, {"--transpose", "Bb"}},
                 3,
                 {CmdTemperamentFirst + 4, CmdTranspositionFirst + 1},
                 L"Root D: a semitone up\tR"}),
    [](const auto& info) { return std::string(info.param.name); });

// A tuning of the settings file's own is marked among the instruments, before "Next instrument".
TEST(MenuMarksOwnTuning, MarksTheUsersTuning) {
    settings::Settings s;
    s.userTunings = {tuning::Instrument{"open-d", "open-d", {{38, 6}, {45, 5}, {50, 4}}}};
    s.instrument = "open-d";
    const auto items = PopupOf(s, 2);
    ASSERT_EQ(items.size(), static_cast<size_t>(InstrumentItems + 2));
    EXPECT_EQ(items[InstrumentItems].id, CmdUserTuningFirst);
    EXPECT_NE(items[InstrumentItems].flags & MF_CHECKED, 0);
    EXPECT_EQ(items.back().id, CmdNextInstrument);
}

// The keys of the view: what each sequence leaves of the overlay and of the hint.
struct KeyHintCase {
    const char* name;
    TunerView view;
    std::vector<unsigned> keys;
    bool overlay;
    bool learned;  // the hint is gone, and the file says so
};

class KeyHint : public testing::TestWithParam<KeyHintCase> {};

TEST_P(KeyHint, FollowsTheKeys) {
    const KeyHintCase& c = GetParam();
    const std::filesystem::path dir = testing::TempDir() + "vellora-key-hint-" + c.name;
    std::filesystem::remove_all(dir);
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(220.0));
    for (size_t i = 0; i < c.keys.size(); ++i) {
        host.PressKey(Seconds(1.0 + 0.1 * static_cast<double>(i)), c.keys[i]);
    }
    std::vector<PreciseSettings> at;
    host.SetFrameCallback([&](const platform::headless::Frame& frame) {
        if ((at.empty() && frame.time >= Seconds(0.5)) || (at.size() == 1 && frame.time >= Seconds(2.5))) {
            at.push_back(PreciseSettingsNow());
        }
    });
    host.SetEndTime(Seconds(3.0));
    SetStartSettings(settings::Settings{}, settings::Settings{}, dir);
    SetStartView(c.view);
    EXPECT_EQ(RunTuner(host), 0);
    if (c.view == TunerView::Precise) {
        ASSERT_EQ(at.size(), 2U);
        EXPECT_TRUE(at[0].keyHint) << "the first start shows the hint";
        EXPECT_FALSE(at[0].keys.empty()) << "the overlay has the keys to show";
        EXPECT_EQ(at[1].keyHint, !c.learned);
        EXPECT_EQ(at[1].keyOverlay, c.overlay);
    }
    EXPECT_EQ(CurrentSettings().keysLearned, c.learned);
    EXPECT_EQ(settings::LoadSettings(dir).settings.keysLearned, c.learned) << "remembered";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyHint,
    testing::Values(KeyHintCase{"none", TunerView::Precise, {}, false, false},
                    KeyHintCase{"f1", TunerView::Precise, {VK_F1}, true, true},
                    KeyHintCase{"f1_twice", TunerView::Precise, {VK_F1, VK_F1}, false, true},
                    KeyHintCase{"question_mark", TunerView::Precise, {VK_OEM_2}, true, true},
                    KeyHintCase{"f1_then_question_mark", TunerView::Precise, {VK_F1, VK_OEM_2}, false, true},
                    KeyHintCase{"a_setting_key", TunerView::Precise, {'T'}, false, true},
                    KeyHintCase{"a_key_of_no_use", TunerView::Precise, {'Z'}, false, false},
                    KeyHintCase{"classic_f1", TunerView::Classic, {VK_F1}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A start with the keys learned shows no hint.
TEST(KeyHintRemembered, NoHintOnceLearned) {
    platform::headless::HeadlessHost host;
    bool hint = true;
    host.SetFrameCallback(
        [&](const platform::headless::Frame&) { hint = hint && PreciseSettingsNow().keyHint; });
    host.SetEndTime(Seconds(1.0));
    settings::Settings s;
    s.keysLearned = true;
    SetStartSettings(s, s, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_FALSE(hint);
}

std::vector<std::string> ManyDevices(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back("Device " + std::to_string(i));
    }
    return names;
}

// 45 devices: File holds every one (Switch View, the default, 45, Exit).
TEST(ManyDevices, FileHoldsEveryDevice) {
    const auto items = PopupOf(settings::Settings{}, 0, ManyDevices(45));
    ASSERT_EQ(items.size(), 48U);
    EXPECT_EQ(items[46].text, L"Device 45");
    EXPECT_EQ(items[47].id, CmdExit);
}

// The keys reach the last device: Down from the first item 46 times.
TEST(ManyDevices, TheKeysReachTheLast) {
    platform::headless::HeadlessHost host;
    const auto names = ManyDevices(45);
    host.audio().SetInputNames(names);
    host.PressKey(Seconds(1.0), VK_F10);
    host.PressKey(Seconds(1.0), VK_DOWN);
    for (int i = 0; i < 46; ++i) {
        host.PressKey(Seconds(1.0), VK_DOWN);
    }
    host.PressKey(Seconds(1.0), VK_RETURN);
    host.SetEndTime(Seconds(2.0));
    SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_EQ(host.audio().ChosenInput(), "Device 45");
}

// The stylus pages: File, then the row that pages down three times, then the page's first item. The
// pop-up shows 11 items a page between its two paging rows (13 rows of 20 pixels above the menu bar).
TEST(ManyDevices, TheStylusPagesToThem) {
    platform::headless::HeadlessHost host;
    host.audio().SetInputNames(ManyDevices(45));
    constexpr int BarTop = 320 - 26;
    constexpr int PopupTop = BarTop - (13 * 20 + 4);
    constexpr int PageDownY = PopupTop + 2 + 12 * 20 + 10;
    constexpr int FirstItemY = PopupTop + 2 + 20 + 10;
    host.Tap(Seconds(1.0), 10, BarTop + 10);
    for (int i = 0; i < 3; ++i) {
        host.Tap(Seconds(1.2 + 0.2 * i), 60, PageDownY);
    }
    host.Tap(Seconds(2.0), 60, FirstItemY);
    host.SetEndTime(Seconds(2.5));
    SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    // Page 4 starts at item 33: Switch View and the default come first, so device 32.
    EXPECT_EQ(host.audio().ChosenInput(), "Device 32");
}

}  // namespace
