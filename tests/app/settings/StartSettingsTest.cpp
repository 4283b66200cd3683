// The settings a run starts with: the file's, then the command line's over them in their order; a bad
// command-line value stops the run, while a file that names what has gone only gives way to the defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings/SettingsFile.h"
#include "app/settings/StartSettings.h"

namespace fs = std::filesystem;

namespace {

class StartFolder : public testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("vellora-start-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        unsetenv(settings::ConfigDirVariable);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void Write(const std::string& text) { std::ofstream(dir_ / settings::SettingsFileName) << text; }
    fs::path dir_;
};

TEST_F(StartFolder, TheCommandLineGoesOverTheFileInItsOrder) {
    Write("[tuner]\na4 = 415\ninstrument = cello\ntranspose = F\n");
    const auto start = settings::ResolveStartSettings(dir_.string(), {{"--a4", "442"}, {"--a4", "443.5"}});
    EXPECT_EQ(start.error, "");
    EXPECT_EQ(start.warning, "");
    EXPECT_DOUBLE_EQ(start.start.a4, 443.5) << "the last one wins";
    EXPECT_EQ(start.start.instrument, "cello") << "kept from the file";
    EXPECT_DOUBLE_EQ(start.loaded.a4, 415.0) << "what the file held, to save only a change";
    EXPECT_EQ(start.dir, dir_);
}

TEST_F(StartFolder, AFileNamingAGoneScalaFileWarnsAndFallsBackToTheDefaultTuning) {
    Write("[tuner]\na4 = 442\ntemperament = /nonexistent/gone.scl\n");
    const auto start = settings::ResolveStartSettings(dir_.string(), {});
    EXPECT_EQ(start.error, "");
    EXPECT_NE(start.warning.find("gone.scl"), std::string::npos) << start.warning;
    EXPECT_NE(start.warning.find(settings::SettingsFileName), std::string::npos) << start.warning;
    EXPECT_EQ(start.start.temperament, "equal");
    EXPECT_DOUBLE_EQ(start.start.a4, 442.0) << "the rest of the file still holds";
}

TEST_F(StartFolder, ABadCommandLineValueIsAnErrorEvenOverAGoodFile) {
    Write("[tuner]\na4 = 442\n");
    const auto start = settings::ResolveStartSettings(dir_.string(), {{"--instrument", "banjo"}});
    EXPECT_NE(start.error.find("--instrument: unknown instrument 'banjo'"), std::string::npos) << start.error;
}

// A headless run without a folder of its own starts from the defaults and has nowhere to save, whatever
// the user's desktop folders hold; given the variable, it uses that folder.
TEST_F(StartFolder, AHeadlessRunUsesOnlyAFolderItIsGiven) {
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    fs::create_directories(dir_ / "vellora");
    std::ofstream(dir_ / "vellora" / settings::SettingsFileName) << "[tuner]\na4 = 415\n";
    const auto none = settings::ResolveStartSettings("", {}, settings::FolderRule::GivenOnly);
    EXPECT_TRUE(none.dir.empty());
    EXPECT_DOUBLE_EQ(none.start.a4, 440.0);
    const auto desktop = settings::ResolveStartSettings("", {}, settings::FolderRule::DesktopDefaults);
    EXPECT_DOUBLE_EQ(desktop.start.a4, 415.0);
    setenv(settings::ConfigDirVariable, (dir_ / "vellora").c_str(), 1);
    const auto given = settings::ResolveStartSettings("", {}, settings::FolderRule::GivenOnly);
    EXPECT_EQ(given.dir, dir_ / "vellora");
    EXPECT_DOUBLE_EQ(given.start.a4, 415.0);
}

}  // namespace
