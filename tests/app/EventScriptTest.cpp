// The --events script of vellora-render: what each line becomes, and bad lines named by their number.
#include <gtest/gtest.h>

#include "EventScript.h"

using vellora::render::ParseEventScript;
using vellora::render::ScriptEvent;
using Kind = ScriptEvent::Kind;

// The script mixes a CRLF ending, leading blanks, a tab and a last line without a newline. Its
// comment and its empty line give no event, so eight lines make six events.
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
                         "5 key ctrl+v",
                         240, 320, events, error))
        << error;
    ASSERT_EQ(events.size(), 6u);
    // Seconds in the script become whole microseconds: 1.5 is 1'500'000, and 3.25 further down is
    // 3'250'000.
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
}

TEST(EventScript, NamesTheLineOfEveryKindOfMistakeAndKeepsWhatWasThere) {
    struct Case {
        const char* text;
        const char* expected;  // the start of the message
    };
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
    };
    for (const Case& c : cases) {
        std::vector<ScriptEvent> events(1);
        std::string error;
        EXPECT_FALSE(ParseEventScript(c.text, 240, 320, events, error)) << c.text;
        // A backward search limited to position 0 matches at the very start or not at all, so this
        // is a prefix test.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u)
            << "input: " << c.text << "\nexpected: " << c.expected << "\nactual: " << error;
        EXPECT_EQ(events.size(), 1u) << c.text;
    }
}
