// The settings through vellora-render's command line: remembered in --config-dir (or the environment
// variable) across runs, a broken settings file named on stderr and kept until a setting changes, and
// bad setting values refused with a message that lists the valid names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "VelloraVersion.h"
#include "app/settings/SettingsFile.h"

namespace fs = std::filesystem;

namespace {

const std::string Render = std::string(VELLORA_BINARY_DIR) + "/tools/vellora-render/vellora-render";

struct Command {
    int exitCode = -1;
    std::string errors;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class RenderSettings : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vellora-settings-test-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // vellora-render with `args` for a second of a tone, and `events` as its script.
    Command Run(const std::string& args, const std::string& events = "", const std::string& env = "") {
        std::string command = env + " " + Render + " --input tone:220 --duration 1.5 " + args;
        if (!events.empty()) {
            WriteText(dir_ / "events", events);
            command += " --events " + (dir_ / "events").string();
        }
        command += " >/dev/null 2>" + (dir_ / "stderr").string();
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir_ / "stderr")};
    }
    fs::path Config() const { return dir_ / "config"; }
    std::string ConfigOption() const { return "--config-dir " + Config().string(); }

    fs::path dir_;
};

// A key changes A4 and the instrument in the precise view; the next run, with no options, starts in the
// precise view with them, and the file holds them.
TEST_F(RenderSettings, AKeyChangeIsRememberedByTheNextRun) {
    ASSERT_EQ(Run(ConfigOption() + " --view precise", "1 key up\n1.1 key i\n").exitCode, 0);
    const settings::LoadedSettings first = settings::LoadSettings(Config());
    EXPECT_EQ(first.warning, "");
    EXPECT_DOUBLE_EQ(first.settings.a4, 440.1);
    EXPECT_EQ(first.settings.instrument, "guitar");
    EXPECT_EQ(first.settings.view, settings::View::Precise);

    ASSERT_EQ(Run(ConfigOption(), "1 key k\n").exitCode, 0);
    const settings::LoadedSettings second = settings::LoadSettings(Config());
    EXPECT_DOUBLE_EQ(second.settings.a4, 440.1) << "kept from the first run";
    EXPECT_EQ(second.settings.transposition, "Bb") << "K only works when the remembered view is precise";
}

// The folder may come from the environment variable; a run that changes nothing writes nothing.
TEST_F(RenderSettings, TheEnvironmentVariableNamesTheFolderAndNoChangeWritesNothing) {
    const std::string env = std::string(settings::ConfigDirVariable) + "=" + Config().string();
    ASSERT_EQ(Run("--view precise --a4 442", "", env).exitCode, 0);
    EXPECT_FALSE(fs::exists(Config() / settings::SettingsFileName));
    ASSERT_EQ(Run("--view precise", "1 key down\n", env).exitCode, 0);
    EXPECT_DOUBLE_EQ(settings::LoadSettings(Config()).settings.a4, 439.9);
}

// A broken file: one stderr line naming the file and its line, the defaults used, the file untouched by
// a run that changes nothing, and replaced whole once a key changes a setting.
TEST_F(RenderSettings, ABrokenFileIsNamedKeptAndReplacedOnlyByAChange) {
    fs::create_directories(Config());
    const fs::path file = Config() / settings::SettingsFileName;
    const std::string broken = "[tuner]\na4 = 440\ninstrument = banjo\n";
    WriteText(file, broken);
    const Command quiet = Run(ConfigOption() + " --view precise");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_NE(quiet.errors.find(file.string() + ":3:"), std::string::npos) << quiet.errors;
    EXPECT_NE(quiet.errors.find("banjo"), std::string::npos) << quiet.errors;
    EXPECT_EQ(std::count(quiet.errors.begin(), quiet.errors.end(), '\n'), 1) << quiet.errors;
    EXPECT_EQ(ReadText(file), broken);

    WriteText(file, std::string("\x7f"
                                "ELF\x02\x01\x01\0\0\0garbage",
                                16));
    EXPECT_EQ(Run(ConfigOption() + " --view precise").exitCode, 0);
    EXPECT_EQ(ReadText(file).substr(0, 4),
              "\x7f"
              "ELF");

    ASSERT_EQ(Run(ConfigOption() + " --view precise", "1 key t\n").exitCode, 0);
    const settings::LoadedSettings mended = settings::LoadSettings(Config());
    EXPECT_EQ(mended.warning, "");
    EXPECT_EQ(mended.settings.temperament, "pythagorean");
}

// A read-only folder: the run goes on, the failed save is one line on stderr, and the run that lost a
// change ends with 1.
TEST_F(RenderSettings, AFolderThatCannotBeWrittenIsSaidAndTheRunGoesOn) {
    // Root writes into read-only folders: under root the run is nobody's, for whom the folder is too.
    const char* setpriv = "/usr/bin/setpriv";
    if (geteuid() == 0 && !fs::exists(setpriv)) {
        GTEST_SKIP() << "root writes into read-only folders, and there is no setpriv to be nobody";
    }
    const std::string as =
        geteuid() == 0 ? std::string(setpriv) + " --reuid=65534 --regid=65534 --clear-groups" : "";
    fs::create_directories(Config());
    fs::permissions(Config(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
    const Command run = Run(ConfigOption() + " --view precise", "1 key up\n", as);
    fs::permissions(Config(), fs::perms::owner_all);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors.rfind("vellora-render: cannot save the settings in " + Config().string(), 0), 0u)
        << run.errors;
}

// A save that fails for any user, root too: a folder in place of the file, a read-only file. The line
// starts with the program's name, the run ends with 1, and what was there stays as it was (its mode too).
TEST_F(RenderSettings, AFailedSaveIsSaidUnderTheProgramsNameAndEndsWithOne) {
    const fs::path file = Config() / settings::SettingsFileName;
    const struct {
        const char* name;
        bool folder;
        const char* message;
    } cases[] = {
        {"a folder", true, "settings.ini: a folder, not a settings file, so it is not replaced"},
        {"a read-only file", false, "settings.ini is read-only, so it is not replaced"},
    };
    for (const auto& c : cases) {
        fs::remove_all(Config());
        fs::create_directories(c.folder ? file : Config());
        if (!c.folder) {
            WriteText(file, "[tuner]\na4 = 442\n");
            fs::permissions(file, fs::perms(0444));
        }
        const Command run = Run(ConfigOption() + " --view precise", "1 key up\n");
        EXPECT_EQ(run.exitCode, 1) << c.name;
        const std::string line = "\nvellora-render: cannot save the settings in " + Config().string() + ": ";
        EXPECT_NE(("\n" + run.errors).find(line + c.message), std::string::npos) << run.errors;
        EXPECT_EQ(fs::is_directory(file), c.folder) << c.name;
        if (!c.folder) {
            EXPECT_EQ(ReadText(file), "[tuner]\na4 = 442\n");
            EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
        }
    }
}

// A file with a typo is not used, and the first change keeps it whole as settings.ini.bad, its A4 and
// both tunings with it; the new file has the change.
TEST_F(RenderSettings, AnUnusableFileIsKeptAsBadAtTheFirstChange) {
    fs::create_directories(Config());
    const fs::path file = Config() / settings::SettingsFileName;
    const std::string typo =
        "[tuner]\ninstrumnet = mine\na4 = 442\n[tuning.mine]\nstrings = E2 A2 D3\n"
        "[tuning.open-d]\nstrings = D2 A2 D3 F#3 A3 D4\n";
    WriteText(file, typo);
    const Command run = Run(ConfigOption() + " --view precise", "1 key up\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("kept as " + file.string() + ".bad"), std::string::npos) << run.errors;
    EXPECT_EQ(ReadText(file.string() + ".bad"), typo);
    EXPECT_DOUBLE_EQ(settings::LoadSettings(Config()).settings.a4, 440.1);
}

// A FIFO (or a device) in place of the file is a warning, not a wait for a writer that never comes.
TEST_F(RenderSettings, AFifoIsAWarningNotAHang) {
    fs::create_directories(Config());
    const fs::path file = Config() / settings::SettingsFileName;
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const Command run = Run(ConfigOption() + " --view precise", "1 key up\n", "timeout 30");
    EXPECT_EQ(run.exitCode, 1) << run.errors;  // the change could not be saved
    EXPECT_NE(run.errors.find(file.string() + ": a FIFO, not a settings file; using the default settings"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::fifo);
}

// Two runs in real time saving one folder: the first changes A4, the second the instrument later; the
// file keeps both.
TEST_F(RenderSettings, TwoRunsAtOnceKeepBothChanges) {
    fs::create_directories(Config());
    WriteText(dir_ / "up", "0.3 key up\n");
    WriteText(dir_ / "instrument", "1.2 key i\n");
    const std::string one =
        Render + " --input tone:220 --duration 1.6 --realtime --view precise " + ConfigOption();
    const std::string command = one + " --events " + (dir_ / "up").string() + " >/dev/null 2>&1 & " + one +
                                " --events " + (dir_ / "instrument").string() + " >/dev/null 2>&1; wait";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const settings::LoadedSettings both = settings::LoadSettings(Config());
    EXPECT_DOUBLE_EQ(both.settings.a4, 440.1);
    EXPECT_EQ(both.settings.instrument, "guitar");
}

// A remembered device that is not there is named on stderr cut to a short line, however long its name.
TEST_F(RenderSettings, ALongDeviceNameIsCutInItsMessage) {
    settings::Settings s;
    s.inputDevice = std::string(4000, 'm');
    ASSERT_EQ(settings::SaveSettings(s, Config()), "");
    const Command run = Run(ConfigOption() + " --view precise");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.errors.find("the recording device 'mmmm"), std::string::npos) << run.errors.substr(0, 300);
    EXPECT_LT(run.errors.size(), 300u) << run.errors.substr(0, 300);
}

// A value that the settings file could not hold is refused on the command line, and the message does
// not repeat all of it.
TEST_F(RenderSettings, ADeviceNameTooLongToKeepIsRefused) {
    const Command run = Run(ConfigOption() + " --input-device " + std::string(5000, 'd'));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("--input-device: "), std::string::npos) << run.errors;
    EXPECT_LT(run.errors.size(), 300u) << run.errors;
    EXPECT_FALSE(fs::exists(Config() / settings::SettingsFileName));
}

struct BadOption {
    const char* name;
    const char* args;
    const char* message;
};

class RenderBadSettings : public RenderSettings, public testing::WithParamInterface<BadOption> {};

TEST_P(RenderBadSettings, AreRefusedWithTheReason) {
    const BadOption& c = GetParam();
    const Command run = Run(ConfigOption() + " " + c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(Config() / settings::SettingsFileName)) << "nothing saved";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderBadSettings,
    testing::Values(BadOption{"a4_zero", "--a4 0", "--a4: A4 must lie between 400 and 480 Hz, not '0'"},
                    BadOption{"a4_nan", "--a4 nan", "--a4: A4 must be a finite frequency in Hz, not 'nan'"},
                    BadOption{"a4_too_fine", "--a4 440.05", "--a4"},
                    BadOption{"unknown_instrument", "--instrument banjo",
                              "the instruments are: chromatic, guitar, drop-d, dadgad, open-g, bass"},
                    BadOption{
                        "unknown_temperament", "--temperament kirnberger",
                        "the temperaments are: equal, pythagorean, just, meantone, werckmeister3, vallotti"},
                    BadOption{"missing_scala_file", "--temperament /nonexistent/x.scl", "x.scl"},
                    BadOption{"bad_root", "--temperament-root H", "--temperament-root"},
                    BadOption{"bad_transposition", "--transpose A", "--transpose"},
                    BadOption{"missing_value", "--instrument", "--instrument needs a value"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
