// The --events script of vellora-render: what each line becomes, and bad lines named by their number.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tools/vellora-render/EventScript.h"

using namespace std::string_literals;
using vellora::render::ParseEventScript;
using vellora::render::ReadEventScript;
using vellora::render::ScriptEvent;
using Kind = ScriptEvent::Kind;

// Feeds scripts to the parser as text and as open files, for a screen of 240 x 320. Good lines
// become events in order, with the time in whole microseconds. A bad line makes the call return
// false with a message that opens with the line's number. The events go into a vector the caller
// passes in, and the tests check its size after failures too.
TEST(EventScript, ReadsEveryKindOfLineSkippingBlanksAndComments) {
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(
        ParseEventScript("# a tap on the keyboard\n"
                         "1.5 press 120 200\r\n"
                         "\n"
                         "  2\trelease\n"
                         "3 key ctrl+a\n"
                         "3.25 key enter\n"
                         "4 key escape\n"
                         "5 key ctrl+v\n"
                         "6 key ctrl+s",
                         240, 320, events, error))
        << error;
    // Nine lines less the comment and the blank one. The text also mixes in a CR before a newline,
    // leading spaces, a tab as separator and a last line without a newline.
    ASSERT_EQ(events.size(), 7u);
    // Seconds in the script become microseconds: 1.5 gives 1,500,000.
    EXPECT_EQ(events[0].atMicros, 1'500'000);
    EXPECT_EQ(events[0].kind, Kind::Press);
    EXPECT_EQ(events[0].x, 120);
    EXPECT_EQ(events[0].y, 200);
    EXPECT_EQ(events[1].kind, Kind::Release);
    EXPECT_EQ(events[1].atMicros, 2'000'000);
    EXPECT_EQ(events[2].kind, Kind::CtrlA);
    EXPECT_EQ(events[3].kind, Kind::Enter);
    EXPECT_EQ(events[3].atMicros, 3'250'000);
    EXPECT_EQ(events[4].kind, Kind::Escape);
    EXPECT_EQ(events[5].kind, Kind::CtrlV);
    EXPECT_EQ(events[6].kind, Kind::CtrlS);
}

TEST(EventScript, NamesTheLineOfEveryKindOfMistakeAndKeepsWhatWasThere) {
    std::string manyEvents;
    // The <= makes one line more than the limit, so the last one is refused; its number and the
    // limit are spelled out in the expected message.
    for (size_t i = 0; i <= vellora::render::MaxScriptEvents; ++i) {
        manyEvents += "0 release\n";
    }
    struct Case {
        // A std::string because two cases hold a NUL byte, where a plain C string would end; their
        // literals carry the s suffix to keep their full length.
        std::string text;
        const char* expected;  // the start of the message
    };
    // Blank lines count towards the line number, and columns count from 1. Coordinates are whole
    // numbers from 0 to one less than the screen's size, so x 240 is already off a screen 240
    // wide.
    const Case cases[] = {
        {"1 press 10 10\nsoon release\n", "line 2: 'soon' is not a time"},
        {"-1 release\n", "line 1: '-1' is not a time"},
        {"nan release\n", "line 1: 'nan' is not a time"},
        {"1e7 release\n", "line 1: '1e7' is not a time"},
        {"1\n", "line 1: an event"},
        {"\n\n1 press 10\n", "line 3: press takes two coordinates"},
        {"1 press 240 10\n", "line 1: press position 240 10 is not on the 240x320 screen"},
        {"1 press -1 10\n", "line 1: press position"},
        {"1 press 1.5 10\n", "line 1: press position"},
        {"1 release now\n", "line 1: release takes nothing"},
        {"1 key ctrl+q\n", "line 1: unknown key 'ctrl+q'"},
        {"1 key\n", "line 1: key takes one name"},
        {"1 jump\n", "line 1: unknown event 'jump'"},
        {"1 release\n2 rel\0ease\n"s, "line 2: a NUL byte at column 6 (an events file is text)"},
        {"\0"s, "line 1: a NUL byte at column 1"},
        {"1 release\n" + std::string(5000, ' ') + "2 release\n", "line 2: longer than 4096 bytes"},
        {"# " + std::string(4094, 'x') + "\n1 jump\n", "line 2: unknown event"},  // 4096 bytes is no error
        {manyEvents, "line 1000001: more than 1000000 events"},
    };
    for (const Case& c : cases) {
        // One event is there beforehand, so the size shows both that a failure does not clear the
        // vector and that good lines before the bad one are not added.
        std::vector<ScriptEvent> events(1);
        std::string error;
        // Cut short for the messages: the script with too many events is some 10 MB long.
        const std::string shown = c.text.substr(0, 40);
        EXPECT_FALSE(ParseEventScript(c.text, 240, 320, events, error)) << shown;
        // rfind from position 0 can only match at the very start, so this asks whether the error
        // begins with the expected words.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u)
            << "input: " << shown << "\nexpected: " << c.expected << "\nactual: " << error;
        EXPECT_EQ(events.size(), 1u) << shown;
    }
}

// Read from a file, a script costs bounded memory whatever the file is: a device that never ends a line,
// a directory, a file of text.
TEST(EventScript, ReadsFilesLineByLineAndStopsAtWhatIsNoScript) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vellora-events-test";
    std::filesystem::create_directories(dir);
    // The temporary stream closes here, so the text is on disk before fopen reads it.
    std::ofstream(dir / "ok.txt") << "1 press 10 10\n\n2 release";
    struct Case {
        std::filesystem::path path;
        const char* expected;  // the start of the message; empty when it reads
        size_t events;
    };
    // /dev/zero never sends a newline and must be stopped by the line limit. A directory opens for
    // reading but fails at the first read, and an empty file is a valid script of no events.
    const Case cases[] = {
        {dir / "ok.txt", "", 2},
        {"/dev/zero", "line 1: longer than 4096 bytes", 0},
        {dir, "cannot read the events file: Is a directory", 0},
        {"/dev/null", "", 0},
    };
    for (const Case& c : cases) {
        // The pointer closes the file at the end of each round; ReadEventScript only borrows it.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(c.path.c_str(), "rb"), std::fclose);
        ASSERT_TRUE(in) << c.path;
        std::vector<ScriptEvent> events;
        std::string error;
        // Reading must succeed exactly when no message is expected. An empty expected text matches
        // any error in the next check, so there the result and the event count decide.
        EXPECT_EQ(ReadEventScript(in.get(), 240, 320, events, error), *c.expected == '\0') << c.path;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.path << ": " << error;
        EXPECT_EQ(events.size(), c.events) << c.path;
    }
    std::filesystem::remove_all(dir);
}
