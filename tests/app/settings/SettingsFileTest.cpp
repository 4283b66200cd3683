// The settings on disk: where they live, what a missing, broken or unreadable file gives, that a save
// is whole or not at all, never loses what was there and merges what two programs save at once.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "app/settings/SettingsFile.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

class SettingsOnDisk : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("settings-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    void Write(std::string_view text) {
        fs::create_directories(dir);
        std::ofstream(dir / SettingsFileName, std::ios::binary) << text;
    }
    std::string Contents() const {
        std::ifstream in(dir / SettingsFileName, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Only the settings file: no temporary is ever left behind.
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
    fs::path dir;
};

// Permissions bind only an ordinary user: under root (as in CI) the body runs in a child that has
// become nobody, and the child's failures fail the test.
void AsOrdinaryUser(const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(2);
        body();
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the check as nobody failed: " << status;
}

TEST_F(SettingsOnDisk, SaveThenLoadGivesTheSameSettingsAndCreatesTheFolder) {
    Settings s;
    s.view = View::Precise;
    s.a4 = 442.0;
    s.instrument = "cello";
    s.inputDevice = "Built-in Audio Analog Stereo";
    s.userTunings = {tuning::MakeUserTuning("fifths", "C2 G2 D3 A3 E4").value.value()};
    ASSERT_EQ(SaveSettings(s, dir / "nested"), "");
    const LoadedSettings back = LoadSettings(dir / "nested");
    EXPECT_EQ(back.warning, "");
    EXPECT_TRUE(back.settings == s);
    EXPECT_FALSE(NeedsSaving(back, s));
    s.a4 = 443.0;
    EXPECT_TRUE(NeedsSaving(back, s));
    ASSERT_EQ(SaveSettings(s, dir / "nested"), "");
    EXPECT_EQ(LoadSettings(dir / "nested").settings.a4, 443.0);
}

TEST_F(SettingsOnDisk, AMissingFileOrFolderGivesTheDefaultsQuietly) {
    const LoadedSettings loaded = LoadSettings(dir / "never-made");
    EXPECT_EQ(loaded.warning, "");
    EXPECT_TRUE(loaded.settings == Settings{});
    EXPECT_FALSE(NeedsSaving(loaded, Settings{}));
}

TEST_F(SettingsOnDisk, ABrokenFileIsNamedWithItsLineAndLeftAloneUntilASettingChanges) {
    const std::string garbage("[tuner]\na4 = 442\n\x01\x02\xff\xfe garbage\0\0\n", 30);
    Write(garbage);
    const LoadedSettings loaded = LoadSettings(dir);
    EXPECT_EQ(loaded.warning, (dir / SettingsFileName).string() +
                                  ":3: binary data, not settings; using the default settings");
    EXPECT_EQ(loaded.warning.find('\n'), std::string::npos);
    EXPECT_TRUE(loaded.settings == Settings{});
    Settings current = loaded.settings;
    EXPECT_FALSE(NeedsSaving(loaded, current));
    EXPECT_EQ(Contents(), garbage);
    current.view = View::Precise;
    ASSERT_TRUE(NeedsSaving(loaded, current));
    ASSERT_EQ(SaveSettings(current, dir), "");
    EXPECT_EQ(LoadSettings(dir).settings.view, View::Precise);
    // The broken file is kept beside the new one, and no temporary is left.
    EXPECT_EQ(Entries(), 2u);
    std::ifstream in(dir / "settings.ini.bad", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

TEST_F(SettingsOnDisk, AFolderInPlaceOfTheFileIsReportedAndNotReplaced) {
    fs::create_directories(dir / SettingsFileName / "inside");
    const LoadedSettings loaded = LoadSettings(dir);
    EXPECT_NE(loaded.warning.find("settings.ini: a folder, not a settings file"), std::string::npos)
        << loaded.warning;
    Settings changed;
    changed.a4 = 441.0;
    const std::string error = SaveSettings(changed, dir);
    EXPECT_NE(error.find("cannot save the settings in " + dir.string()), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir / SettingsFileName / "inside"));
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(SettingsOnDisk, AnUnreadableFileIsReportedWithTheReason) {
    AsOrdinaryUser([this] {
        Write("[tuner]\na4 = 442\n");
        fs::permissions(dir / SettingsFileName, fs::perms::none);
        const LoadedSettings loaded = LoadSettings(dir);
        EXPECT_NE(loaded.warning.find("cannot read it: Permission denied; using the default settings"),
                  std::string::npos)
            << loaded.warning;
    });
}

TEST_F(SettingsOnDisk, AReadOnlyFolderKeepsTheOldFileAndSaysWhy) {
    AsOrdinaryUser([this] {
        Write("[tuner]\na4 = 442\n");
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        Settings changed;
        changed.a4 = 450.0;
        const std::string error = SaveSettings(changed, dir);
        EXPECT_NE(error.find("cannot save the settings in " + dir.string() + ": Permission denied"),
                  std::string::npos)
            << error;
        EXPECT_EQ(LoadSettings(dir).settings.a4, 442.0);
        // A folder that is missing below the read-only one cannot be made either.
        const std::string below = SaveSettings(changed, dir / "vellora");
        EXPECT_NE(below.find("Permission denied"), std::string::npos) << below;
    });
}

TEST_F(SettingsOnDisk, FoldersThatCannotBeMadeOrWrittenEvenByRoot) {
    fs::create_directories(dir);
    std::ofstream(dir / "plain-file") << "x";
    // A folder below a file, a folder in /proc, and /proc itself: none can hold the settings.
    for (const fs::path& where :
         {dir / "plain-file" / "vellora", fs::path("/proc/vellora-test"), fs::path("/proc")}) {
        const std::string error = SaveSettings(Settings{}, where);
        EXPECT_NE(error.find("cannot save the settings in " + where.string() + ": "), std::string::npos)
            << error;
        EXPECT_EQ(LoadSettings(where).warning, "") << where;
    }
}

std::map<std::string, std::string> Environment;

const char* FakeLookup(const char* name) {
    const auto it = Environment.find(name);
    return it == Environment.end() ? nullptr : it->second.c_str();
}

TEST(ConfigDir, CommandLineThenVariableThenXdgThenHome) {
    const struct {
        const char* commandLine;
        std::map<std::string, std::string> env;
        const char* expected;
    } cases[] = {
        {"/tmp/mine", {{"VELLORA_CONFIG_DIR", "/v"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/tmp/mine"},
        {"", {{"VELLORA_CONFIG_DIR", "/v"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/v"},
        {"", {{"VELLORA_CONFIG_DIR", ""}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/x/vellora"},
        {"", {{"XDG_CONFIG_HOME", "relative/x"}, {"HOME", "/h"}}, "/h/.config/vellora"},
        {"", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/h/.config/vellora"},
        {"", {{"HOME", "/home/player"}}, "/home/player/.config/vellora"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        Environment = c.env;
        const ConfigDirChoice choice = ChooseConfigDir(c.commandLine, FakeLookup);
        EXPECT_EQ(choice.dir.string(), c.expected);
        EXPECT_EQ(choice.error.empty(), *c.expected != '\0') << choice.error;
    }
}

}  // namespace
}  // namespace settings
