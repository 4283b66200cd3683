// The command line of vellora-render: values in both spellings, defaults, and clear refusals.
#include <gtest/gtest.h>

#include "tools/vellora-render/RenderOptions.h"

using vellora::render::ParseRenderOptions;
using vellora::render::RenderOptions;

// The list holds the arguments without a program name. The duration is written with '=' and the
// other values stand as separate words, so both spellings meet in one command line.
TEST(RenderOptions, TakesEveryOptionWithItsValue) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(ParseRenderOptions({"--input",
                                    "tone:440",
                                    "--duration=4.5",
                                    "--frames",
                                    "f",
                                    "--output",
                                    "o.wav",
                                    "--readings",
                                    "r.csv",
                                    "--events",
                                    "e.txt",
                                    "--realtime",
                                    "--loop",
                                    "--screen",
                                    "480x640",
                                    "--no-input-device",
                                    "--output-devices",
                                    "0",
                                    "--fail-alloc",
                                    "3",
                                    "--view",
                                    "precise"},
                                   o, error))
        << error;
    EXPECT_EQ(o.input, "tone:440");
    // 4.5 has an exact binary form, so a plain comparison is enough.
    EXPECT_EQ(o.durationSeconds, 4.5);
    EXPECT_EQ(o.framesDir, "f");
    EXPECT_EQ(o.outputWav, "o.wav");
    EXPECT_EQ(o.readingsCsv, "r.csv");
    EXPECT_EQ(o.eventsFile, "e.txt");
    EXPECT_TRUE(o.realtime);
    EXPECT_TRUE(o.loop);
    EXPECT_EQ(o.screenWidth, 480);
    EXPECT_EQ(o.screenHeight, 640);
    EXPECT_TRUE(o.noInputDevice);
    EXPECT_EQ(o.outputDevices, 0u);
    EXPECT_EQ(o.failAlloc, 3u);
    EXPECT_TRUE(o.precise);
}

TEST(RenderOptions, DefaultsToTheDemoOnThePortraitScreen) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(ParseRenderOptions({}, o, error));
    EXPECT_EQ(o.input, "demo");
    // The duration has an unset state of its own, so a run without --duration can be told from one
    // with a number.
    EXPECT_FALSE(o.durationSeconds);
    EXPECT_FALSE(o.loop);
    EXPECT_EQ(o.screenWidth, 240);
    EXPECT_EQ(o.screenHeight, 320);
    // Zero can stand for "not given" here because --fail-alloc 0 is itself refused, as the cases
    // below show.
    EXPECT_EQ(o.failAlloc, 0u);
    EXPECT_FALSE(o.precise);
}

TEST(RenderOptions, RefusesBadUsageWithAMessageThatNamesTheProblem) {
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    // Form and range are both tested: "inf" and "10x10" are well formed and still refused. A
    // missing value and an empty one differ too: "--input" alone "needs a value", while
    // "--frames=" gets the option's own message.
    const Case cases[] = {
        {{"--loud"}, "unknown option '--loud'"},
        {{"--input"}, "--input needs a value"},
        {{"--input", "tone:abc"}, "--input needs FILE"},
        {{"--input", "tone:-5"}, "--input needs FILE"},
        {{"--duration", "0"}, "--duration needs"},
        {{"--duration", "inf"}, "--duration needs"},
        {{"--screen", "240"}, "--screen needs WxH"},
        {{"--screen", "10x10"}, "--screen needs WxH"},
        {{"--output-devices", "-1"}, "--output-devices needs"},
        {{"--fail-alloc", "0"}, "--fail-alloc needs"},
        {{"--frames="}, "--frames needs"},
        {{"--realtime=yes"}, "--realtime takes no value"},
        {{"--view", "sideways"}, "--view needs classic, precise or strum"},
        {{"--view"}, "--view needs a value"},
    };
    for (const Case& c : cases) {
        RenderOptions o;
        std::string error;
        EXPECT_FALSE(ParseRenderOptions(c.args, o, error)) << c.args[0];
        // Only the start of the message is compared, so the expected text can stop before the list
        // of accepted forms.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "expected: " << c.expected << "\nactual: " << error;
    }
}

// The shared parser's spellings on the renderer's own table: abbreviations, '=', "--", and an
// abbreviation of two options refused with both named; the settings' options kept in their order.
TEST(RenderOptions, TakesAbbreviationsAndRefusesAmbiguousOnes) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
        const char* input;
        unsigned outputDevices;
    };
    // An abbreviation must fit one option: "--output-d" can only be --output-devices, while
    // "--out" fits --output as well. A name written in full wins even if a longer one begins with
    // it, as "--input" does beside --input-device. After "--" nothing is read as an option, so an
    // "--input" there is refused as unknown.
    const Case cases[] = {
        {{"--input=tone:220", "--output-d=2"}, "", "tone:220", 2},
        {{"--input", "silence", "--output-dev", "0"}, "", "silence", 0},
        {{"--inp", "x"}, "option '--inp' is ambiguous (--input, --input-device)", "demo", 1},
        {{"--"}, "", "demo", 1},
        {{"--", "--input"}, "unknown option '--input'", "demo", 1},
        {{"--in", "x"}, "option '--in' is ambiguous (--input, --instrument, --input-device)", "demo", 1},
        {{"--out", "x"}, "option '--out' is ambiguous (--output-devices, --output)", "demo", 1},
        {{"--list"}, "option '--list' is ambiguous (--list-instruments, --list-temperaments)", "demo", 1},
    };
    for (const Case& c : cases) {
        RenderOptions o;
        // Set before parsing, so that the 1 in the table means "left alone" whatever the default
        // is.
        o.outputDevices = 1;
        std::string error;
        EXPECT_EQ(ParseRenderOptions(c.args, o, error), *c.error == '\0') << c.args[0] << ": " << error;
        // For an accepted line the expected text is empty and this comparison holds by itself; the
        // return value above is what counts there.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.args[0];
        EXPECT_EQ(o.input, c.input) << c.args[0];
        EXPECT_EQ(o.outputDevices, c.outputDevices) << c.args[0];
    }
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(ParseRenderOptions({"--a4=442", "--tra", "Bb", "--view", "precise", "--a4", "441"}, o, error))
        << error;
    // An abbreviated option is stored under its full name, "--tra" as --transpose. Both --a4
    // entries are kept in the order given, and --view, between them on the line, is the renderer's
    // own and does not appear.
    const settings::OptionValues expected = {{"--a4", "442"}, {"--transpose", "Bb"}, {"--a4", "441"}};
    EXPECT_EQ(o.settingOptions, expected);
}
