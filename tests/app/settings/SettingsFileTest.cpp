// The settings on disk: where they live, what a missing, broken or unreadable file gives, that a save
// is whole or not at all, never loses what was there and merges what two programs save at once.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "app/settings/SettingsFile.h"
#include "tests/support/FileLimit.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

// The process id in the folder's name keeps parallel test processes apart. SetUp only clears the
// folder and does not create it, so a test starts without one until Write or a save makes it.
class SettingsOnDisk : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("settings-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    // Owner permissions come back first, because an ordinary user cannot delete entries from a
    // folder left read-only. The error_code overloads keep a folder that was never made from
    // throwing here.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    void Write(std::string_view text) {
        fs::create_directories(dir);
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and closed before a test loads it.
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
        // Groups go before the user id, since a process that has given up root may no longer
        // change them. Exit code 2 tells a failed switch from a failed body, which gives 1.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(2);
        // The child leaves through _exit, so it neither runs TearDown on the folder it shares with
        // the parent nor goes on to the remaining tests.
        body();
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFEXITED is checked as well, so a child killed by a signal also fails the test.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the check as nobody failed: " << status;
}

TEST_F(SettingsOnDisk, SaveThenLoadGivesTheSameSettingsAndCreatesTheFolder) {
    Settings s;
    s.view = View::Precise;
    s.a4 = 442.0;
    s.instrument = "cello";
    s.inputDevice = "Built-in Audio Analog Stereo";
    s.userTunings = {tuning::MakeUserTuning("fifths", "C2 G2 D3 A3 E4").value.value()};
    // Neither dir nor nested exists yet, so the save has to create two levels.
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
    // The inner folder gives the obstacle some content, so finding it again after the refused save
    // shows that nothing was cleared to make room.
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
    // Under root the folder is first made inside the child, so nobody owns it and may change its
    // modes. This needs a temporary directory that nobody can write to.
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
        // Without write permission on the folder no entry can be created or renamed in it, but the
        // file itself stays writable. A save that overwrote the file in place would therefore
        // succeed and fail this test.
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
        // Root passes permission checks, so these places refuse for other reasons: a plain file
        // cannot have children, and /proc does not let files or folders be created. Loading from
        // them stays quiet, as there is simply no settings file.
        const std::string error = SaveSettings(Settings{}, where);
        EXPECT_NE(error.find("cannot save the settings in " + where.string() + ": "), std::string::npos)
            << error;
        EXPECT_EQ(LoadSettings(where).warning, "") << where;
    }
}

// What was there before a save is never lost: a file that does not parse is kept aside (a second one
// beside the first), and a file that cannot be read, a read-only one, a FIFO or a device (here through
// a link) is left exactly as it was, its mode too; loading any of them is a warning, never a hang.
TEST_F(SettingsOnDisk, ASaveLosesNothingThatWasThere) {
    const std::string typo =
        "[tuner]\ninstrumnet = mine\na4 = 442\n[tuning.mine]\nstrings = E2 A2\n"
        "[tuning.open-d]\nstrings = D2 A2 D3 F#3 A3 D4\n";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;  // makes dir/settings.ini
        const char* loadWarning;                    // part of LoadSettings' warning
        const char* saveError;                      // part of the save's error; "": saved
        const char* keptAs;                         // where the old text is afterwards
        bool ordinaryUser = false;
    } cases[] = {
        {"a typo", [&](const fs::path& f) { std::ofstream(f) << typo; }, ":2: unknown setting 'instrumnet'",
         "", "settings.ini.bad"},
        {"a typo beside an older .bad",
         [&](const fs::path& f) {
             std::ofstream(f) << typo;
             std::ofstream(f.string() + ".bad") << "older";
         },
         "unknown setting", "", "settings.ini.bad.2"},
        {"a read-only file",
         [](const fs::path& f) {
             std::ofstream(f) << "[tuner]\na4 = 442\n";
             fs::permissions(f, fs::perms(0444));
         },
         nullptr, "settings.ini is read-only, so it is not replaced", "settings.ini"},
        {"an unreadable file",
         [](const fs::path& f) {
             std::ofstream(f) << "[tuner]\na4 = 442\n";
             fs::permissions(f, fs::perms::none);
         },
         "cannot read it: Permission denied", "cannot read it: Permission denied, so it is not replaced",
         "settings.ini", true},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "settings.ini: a FIFO, not a settings file", "a FIFO, not a settings file, so it is not replaced",
         nullptr},
        {"a link to a device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         "settings.ini: a device, not a settings file",
         "a device, not a settings file, so it is not replaced", nullptr},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir);
        const auto body = [&] {
            fs::create_directories(dir);
            const fs::path file = dir / SettingsFileName;
            c.make(file);
            const auto type = fs::symlink_status(file).type();
            const auto mode = fs::symlink_status(file).permissions();
            const LoadedSettings loaded = LoadSettings(dir);
            if (c.loadWarning != nullptr) {
                EXPECT_NE(loaded.warning.find(c.loadWarning), std::string::npos)
                    << c.name << ": " << loaded.warning;
                EXPECT_NE(loaded.state, FileState::Used) << c.name;
                EXPECT_NE(loaded.notice, "") << c.name;
            }
            Settings changed = loaded.settings;
            changed.view = View::Precise;
            const SaveResult saved = SaveChanges(loaded.settings, changed, dir);
            EXPECT_NE(saved.error.find(c.saveError), std::string::npos) << c.name << ": " << saved.error;
            EXPECT_EQ(saved.error.empty(), *c.saveError == '\0') << c.name << ": " << saved.error;
            if (*c.saveError == '\0') {
                EXPECT_EQ(saved.keptAs, dir / c.keptAs) << c.name;
                EXPECT_EQ(LoadSettings(dir).settings.view, View::Precise) << c.name;
            } else {
                EXPECT_EQ(fs::symlink_status(file).type(), type) << c.name;
                EXPECT_EQ(fs::symlink_status(file).permissions(), mode) << c.name << ": the mode is kept";
                EXPECT_NE(saved.reason.find("settings not saved: "), std::string::npos) << saved.reason;
            }
            if (c.keptAs != nullptr && fs::symlink_status(dir / c.keptAs).permissions() != fs::perms::none) {
                std::ifstream in(dir / c.keptAs);
                const std::string text(std::istreambuf_iterator<char>(in), {});
                EXPECT_TRUE(text == typo || text.find("a4 = 442") != std::string::npos)
                    << c.name << ": " << text;
            }
        };
        if (c.ordinaryUser) {
            AsOrdinaryUser(body);
        } else {
            body();
        }
    }
}

// Two programs saving one folder at once: each saves only what it changed, under the folder's lock, so
// neither change is lost, however their saves interleave.
TEST_F(SettingsOnDisk, TwoSaversAtOnceKeepBothChanges) {
    Settings start;
    start.a4 = 441.0;
    ASSERT_EQ(SaveSettings(start, dir), "");
    const auto saver = [&](bool a4) {
        Settings current = start;
        for (int i = 1; i <= 40; ++i) {
            if (a4) {
                current.a4 = 400.0 + i;
            } else {
                current.pitchPipeVolume = i;
            }
            if (!SaveChanges(start, current, dir).error.empty())
                return 1;
        }
        return 0;
    };
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0)
            ::_exit(saver(k == 0));
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const LoadedSettings both = LoadSettings(dir);
    EXPECT_EQ(both.settings.a4, 440.0);
    EXPECT_EQ(both.settings.pitchPipeVolume, 40);
    EXPECT_EQ(Entries(), 1u);

    // One after the other from the same start: the second keeps the first's change.
    Settings first = both.settings, second = both.settings;
    first.instrument = "cello";
    second.transposition = "Bb";
    ASSERT_EQ(SaveChanges(both.settings, first, dir).error, "");
    ASSERT_EQ(SaveChanges(both.settings, second, dir).error, "");
    EXPECT_EQ(LoadSettings(dir).settings.instrument, "cello");
    EXPECT_EQ(LoadSettings(dir).settings.transposition, "Bb");
}

// Temporaries that killed saves left (NAME.XXXXXX, older than a moment) go at the next save; a fresh
// one (a save under way elsewhere), a backup named by hand and a file of other text stay.
TEST_F(SettingsOnDisk, LeftoverTemporariesOfKilledSavesAreRemoved) {
    fs::create_directories(dir);
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    const struct {
        const char* name;
        const char* text;
        bool aged;
        bool removed;
    } files[] = {
        {"settings.ini.Ab12Cd", "; Vellora's settings, written by the program.", true, true},
        {"settings.ini.q9ZxYw", "", true, true},
        {"settings.ini.Fresh1", "; Vellora's settings", false, false},
        {"settings.ini.backup", "; Vellora's settings, written by the program.", true, false},
        {"settings.ini.Mine42", "[tuner]\na4 = 415\n", true, false},
        {"other.ini.Ab12Cd", "", true, false},
    };
    for (const auto& f : files) {
        std::ofstream(dir / f.name) << f.text;
        if (f.aged) {
            fs::last_write_time(dir / f.name, old);
        }
    }
    Settings changed;
    changed.a4 = 442.0;
    ASSERT_EQ(SaveSettings(changed, dir), "");
    for (const auto& f : files) {
        EXPECT_EQ(fs::exists(dir / f.name), !f.removed) << f.name;
    }
}

// A settings.ini that is a link is followed: the file it names is replaced, keeping its mode, and the
// link stays a link.
TEST_F(SettingsOnDisk, ALinkIsFollowedAndTheModeKept) {
    fs::create_directories(dir / "dotfiles");
    std::ofstream(dir / "dotfiles" / "vellora.ini") << "[tuner]\na4 = 442\n";
    fs::permissions(dir / "dotfiles" / "vellora.ini", fs::perms(0640));
    fs::create_symlink("dotfiles/vellora.ini", dir / SettingsFileName);
    Settings base = LoadSettings(dir).settings, changed = base;
    changed.instrument = "violin";
    ASSERT_EQ(SaveChanges(base, changed, dir).error, "");
    EXPECT_TRUE(fs::is_symlink(dir / SettingsFileName));
    EXPECT_EQ(fs::status(dir / "dotfiles" / "vellora.ini").permissions(), fs::perms(0640));
    const Settings back = LoadSettings(dir).settings;
    EXPECT_EQ(back.instrument, "violin");
    EXPECT_EQ(back.a4, 442.0);
}

// A full disk: the save fails with the reason, the old file is intact, no temporary is left, and a
// file that did not parse is not left aside twice.
TEST_F(SettingsOnDisk, AFullDiskKeepsTheOldFile) {
    for (const std::string old : {"[tuner]\na4 = 442\n", "[tuner]\ninstrumnet = mine\n"}) {
        fs::remove_all(dir);
        Write(old);
        const LoadedSettings loaded = LoadSettings(dir);
        Settings changed = loaded.settings;
        changed.instrument = "viola";
        const int result = WithFileSizeLimit(16, [&] {
            return SaveChanges(loaded.settings, changed, dir).error.ends_with(": File too large") ? 0 : 1;
        });
        EXPECT_EQ(result, 0) << old;
        EXPECT_EQ(Contents(), old);
        EXPECT_EQ(Entries(), 1u) << old;
    }
}

// Settings that the next start could not read back are refused, and the file stays as it was.
TEST_F(SettingsOnDisk, SettingsThatWouldNotReadBackAreRefused) {
    Write("[tuner]\na4 = 442\n");
    const Settings base = LoadSettings(dir).settings;
    Settings changed = base;
    changed.inputDevice = std::string(5000, 'd');
    const SaveResult saved = SaveChanges(base, changed, dir);
    EXPECT_NE(saved.error.find("would not read back (a value longer than 4096 bytes)"), std::string::npos)
        << saved.error;
    EXPECT_EQ(Contents(), "[tuner]\na4 = 442\n");
}

// FakeLookup is a plain function and can capture nothing, so each case hands it its variables
// through this map.
std::map<std::string, std::string> Environment;

// Keeps getenv's distinction between an unset variable, which gives null, and one set to nothing,
// which gives an empty string. The pointer is good only until the map is next assigned.
const char* FakeLookup(const char* name) {
    const auto it = Environment.find(name);
    return it == Environment.end() ? nullptr : it->second.c_str();
}

// An empty variable counts as unset and a relative XDG_CONFIG_HOME is passed over, so both fall
// through to the next source. VELLORA_CONFIG_DIR is used as it stands, while the XDG and HOME
// paths get the program's own subfolder.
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
        // An error is expected exactly when no folder could be chosen, which is the last case with
        // no variables at all.
        EXPECT_EQ(choice.error.empty(), *c.expected != '\0') << choice.error;
    }
}

}  // namespace
}  // namespace settings
