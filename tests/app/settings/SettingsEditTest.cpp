// A save rewrites only the lines of the settings that change: the musician's comments, blank lines and
// order stay, a setting the file lacks goes at the end of its section (or a new section), and a long
// value's continuation lines go with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/settings/SettingsEdit.h"
#include "app/settings/SettingsFile.h"
#include "app/settings/SettingsText.h"

namespace settings {
namespace {

TEST(SettingsEdit, OnlyTheChangedLinesAreRewritten) {
    const std::string longName(300, 'u');
    const struct {
        const char* name;
        std::string text;
        std::function<void(Settings&)> change;
        std::string edited;
    } cases[] = {
        {"comments and order stay",
         "# my tuner\n[tuner]\n; orchestra pitch\na4 = 442\n\ninstrument = cello  \n[window]\nwidth = 0\n",
         [](Settings& s) { s.a4 = 443.0; },
         "# my tuner\n[tuner]\n; orchestra pitch\na4 = 443.0\n\ninstrument = cello  \n[window]\nwidth = 0\n"},
        {"a setting the section lacks", "[tuner]\na4 = 442 ; mine\n\n[window]\nwidth = 0\n",
         [](Settings& s) { s.transposition = "Bb"; },
         "[tuner]\na4 = 442 ; mine\ntranspose = Bb\n\n[window]\nwidth = 0\n"},
        {"a section the file lacks", "[tuner]\na4 = 442", [](Settings& s) { s.inputDevice = "USB Mic"; },
         "[tuner]\na4 = 442\n\n[audio]\ninput-device = USB Mic\n"},
        {"a folded value and a repeated one",
         "[audio]\n" + std::string("input-device = ") + longName.substr(0, 100) + "\n  " +
             longName.substr(100, 100) + "\n  " + longName.substr(200) + "\n; after\ninput-device = x\n",
         [](Settings& s) { s.inputDevice = "USB Mic"; }, "[audio]\ninput-device = USB Mic\n; after\n"},
        {"nothing changed", "; just this\n[tuner]\na4 = 442\n", [](Settings&) {},
         "; just this\n[tuner]\na4 = 442\n"},
    };
    for (const auto& c : cases) {
        const ParsedSettings before = ParseSettings(c.text);
        ASSERT_FALSE(before.error) << c.name << ": " << before.error->message;
        Settings after = before.settings;
        c.change(after);
        const auto edited = EditedSettingsText(c.text, before.settings, after);
        ASSERT_TRUE(edited) << c.name;
        EXPECT_EQ(*edited, c.edited) << c.name;
    }
}

// Through a save: the hand-written file keeps its comment, and a file that does not parse is written
// whole (it is kept aside as it was).
TEST(SettingsEdit, ASaveKeepsTheComments) {
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / ("settings-edit-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / SettingsFileName) << "; for the quartet\n[tuner]\na4 = 442\n";
    const Settings base = LoadSettings(dir).settings;
    Settings changed = base;
    changed.instrument = "viola";
    ASSERT_EQ(SaveChanges(base, changed, dir).error, "");
    std::ifstream in(dir / SettingsFileName);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "; for the quartet\n[tuner]\na4 = 442\ninstrument = viola\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace settings
