// vellora's command line: the settings' options in their order over the shared parser's spellings,
// --help or --version (the first given), and other words kept to be named and ignored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/vellora/StartOptions.h"

namespace {

using vellora::ParseStartOptions;
using vellora::StartOptions;

TEST(StartOptions, TakesTheSettingsInTheirOrderAndKeepsOtherWords) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string error;
        // The expected pairs hold the full option name even where the arguments shorten it:
        // "--inst guitar" is expected as "--instrument", "guitar".
        settings::OptionValues settings;
        std::vector<std::string> ignored;
        std::string configDir;
    };
    // The prefixes show where a name becomes unique: "--inst" fits only --instrument, while "--in"
    // also fits --input-device and is refused. An unknown option does not swallow the word after
    // it, so "--bogus x" leaves two ignored words. A view that is refused still stands in the
    // settings beside its error, whereas "--a4" without a value leaves no pair at all.
    const Case cases[] = {
        {"both spellings",
         {"--a4=442", "--view", "precise"},
         "",
         {{"--a4", "442"}, {"--view", "precise"}},
         {},
         ""},
        {"abbreviations",
         {"--inst", "guitar", "--temperament-r=D", "--conf", "d"},
         "",
         {{"--instrument", "guitar"}, {"--temperament-root", "D"}},
         {},
         "d"},
        {"unknown options and words, in their order",
         {"--bogus", "x", "--a4", "441", "-q", "--x=1"},
         "",
         {{"--a4", "441"}},
         {"--bogus", "x", "-q", "--x=1"},
         ""},
        {"after --, words only", {"--", "--a4", "441"}, "", {}, {"--a4", "441"}, ""},
        {"ambiguous",
         {"--list"},
         "option '--list' is ambiguous (--list-instruments, --list-temperaments)",
         {},
         {},
         ""},
        {"ambiguous as well",
         {"--in", "x"},
         "option '--in' is ambiguous (--instrument, --input-device)",
         {},
         {},
         ""},
        {"a missing value", {"--a4"}, "--a4 needs a value", {}, {}, ""},
        {"a bad view",
         {"--view=side"},
         "--view needs classic, precise or strum",
         {{"--view", "side"}},
         {},
         ""},
    };
    for (const Case& c : cases) {
        // The parser fills the object it is given, so each case starts from a new one.
        StartOptions o;
        EXPECT_EQ(ParseStartOptions(c.args, o), c.error) << c.name;
        EXPECT_EQ(o.settings, c.settings) << c.name;
        EXPECT_EQ(o.ignored, c.ignored) << c.name;
        EXPECT_EQ(o.configDir, c.configDir) << c.name;
        EXPECT_EQ(o.answer, nullptr) << c.name;
    }
}

TEST(StartOptions, AnswersTheFirstOfHelpAndVersion) {
    const struct {
        std::vector<std::string> args;
        std::string answer;
    } cases[] = {
        {{"-h"}, "--help"},
        {{"--he", "--version"}, "--help"},
        {{"--vers", "--help"}, "--version"},
        {{"--a4", "442", "--help", "--a4"}, "--help"},  // answered even before the missing value
    };
    for (const auto& c : cases) {
        StartOptions o;
        // The returned message is left unchecked, as the last case ends in an option without its
        // value; what counts is that the answer was already set.
        ParseStartOptions(c.args, o);
        // This has to stop the test on null, because the next check compares the answer with a
        // std::string.
        ASSERT_NE(o.answer, nullptr) << c.args[0];
        EXPECT_EQ(o.answer, c.answer) << c.args[0];
    }
    StartOptions o;
    // One more letter than the ambiguous "--list" is enough here: "--list-t" fits
    // --list-temperaments but not --list-instruments.
    EXPECT_EQ(ParseStartOptions({"--list-t"}, o), "");
    EXPECT_TRUE(o.listTemperaments);
}

}  // namespace
