// What the precise view says of the settings file: a save that failed, and a file that could not be
// used at the start, are one line on the view, not only on stderr; a save that works says nothing and
// writes what changed since the last one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TunerHarness.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "app/settings/SettingsFile.h"
#include "signals/SignalSource.h"
#include "tests/support/TempDir.h"

using namespace tuner_test;

namespace {

namespace fs = std::filesystem;

class SettingsNoticeTest : public TempDir {
  protected:
    // The last frame of a second in the precise view with A4 raised by a key at 0.5 s, saving into
    // `config`, starting with the file's `notice`.
    platform::headless::Frame RunWithKey(const fs::path& config, const std::string& notice = {}) {
        platform::headless::HeadlessHost host;
        host.audio().SetSource(signals::MakeTone(440.0));
        host.SetEndTime(Seconds(1.0));
        host.PressKey(Seconds(0.5), VK_UP);
        SetStartSettings(settings::Settings{}, settings::Settings{}, config, notice);
        SetStartView(TunerView::Precise);
        EXPECT_EQ(RunTuner(host), 0);
        platform::headless::Frame last = host.Frames().front();
        for (const auto& frame : host.Frames()) {
            if (frame.time <= Seconds(0.9)) {
                last = frame;
            }
        }
        return last;
    }
    static size_t Differing(const platform::headless::Frame& a, const platform::headless::Frame& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
            n += a.pixels[i] != b.pixels[i];
        }
        return n;
    }
};

TEST_F(SettingsNoticeTest, AFailedSaveIsShownOnTheView) {
    const platform::headless::Frame saved = RunWithKey(dir / "good");
    EXPECT_EQ(::SettingsNotice(), "");
    EXPECT_FALSE(SettingsUnsaved());

    fs::create_directories(dir / "bad" / "settings.ini");  // a folder: no save can replace it
    const platform::headless::Frame failed = RunWithKey(dir / "bad");
    EXPECT_EQ(::SettingsNotice().rfind("settings not saved: ", 0), 0u) << ::SettingsNotice();
    EXPECT_TRUE(SettingsUnsaved());
    EXPECT_EQ(WithSettingsNotice("no 'USB': the default input"),
              "no 'USB': the default input; " + ::SettingsNotice());
    EXPECT_GT(Differing(saved, failed), 0u) << "the view shows the notice";

    // A notice from the start (an unusable file) is on the view until a save goes well.
    RunWithKey(dir / "good", "settings.ini:3 unusable: defaults used");
    EXPECT_EQ(::SettingsNotice(), "");
}

// A setting changed and changed back is saved back; a setting another program saved meanwhile stays.
TEST_F(SettingsNoticeTest, EachSaveWritesWhatChangedSinceTheLast) {
    const fs::path config = dir / "config";
    SetStartSettings(settings::Settings{}, settings::Settings{}, config);
    settings::Settings s = CurrentSettings();
    s.a4 = 442.0;
    ASSERT_EQ(ChangeSettings(s), "");
    settings::Settings other = settings::LoadSettings(config).settings;
    other.instrument = "cello";  // another tuner's save
    ASSERT_EQ(settings::SaveSettings(other, config), "");
    s.a4 = 440.0;
    ASSERT_EQ(ChangeSettings(s), "");
    const settings::Settings back = settings::LoadSettings(config).settings;
    EXPECT_EQ(back.a4, 440.0);
    EXPECT_EQ(back.instrument, "cello");
}

}  // namespace
