// --files-from: many inputs in one run, named in a list; a bad list or a bad name in it is reported.
// And the progress line's words.
#include <string>
#include <vector>

#include "tests/tools/vellora-analyse/ToolFixture.h"
#include "tools/vellora-analyse/Progress.h"

namespace {

TEST_F(ToolTest, FilesFromAListAreAnalysedInOrder) {
    const std::string a = WriteWav("a.wav", 44100, 1, Tone(440, 44100, 1.2));
    const std::string b = WriteWav("b.wav", 8000, 1, Tone(330, 8000, 1.1));
    const std::string list = WriteBytes("list.txt", a + "\n\n" + b + "\r\n" + a);
    const ToolRun fromList = Run({"--files-from", list});
    ASSERT_EQ(fromList.status, 0) << fromList.err;
    const ToolRun named = Run({a, b, a});
    EXPECT_EQ(fromList.out, named.out);
    EXPECT_EQ(Lines(fromList.out).size(), 4u) << "header and one row of each file";

    // Names on the command line come first; the list may be standard input only when no file is.
    const ToolRun both = Run({b, "--files-from=" + list});
    EXPECT_EQ(both.out, Run({b, a, b, a}).out);
    const ToolRun twice = Run({"--files-from", "-", "-"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("standard input cannot be both"), std::string::npos) << twice.err;
}

TEST_F(ToolTest, BadListsAndBadNamesInThem) {
    const std::string good = WriteWav("good.wav", 8000, 1, Tone(440, 8000, 1.1));
    const struct {
        std::string name;
        std::string list;
        int status;
        std::string message;
        size_t lines;  // of the output: a failed list gives none, not even the header
    } cases[] = {
        {"missing list", Path("no-list.txt"), 2, "no-list.txt: cannot open the file list", 0},
        {"NUL byte", WriteBytes("nul.txt", good + "\n" + std::string("x\0y", 3) + "\n"), 2,
         "line 2 holds a NUL", 0},
        {"overlong line", WriteBytes("long.txt", std::string(5000, 'a') + "\n" + good), 2,
         "line 1 of the file list is longer", 0},
        {"a missing file in it", WriteBytes("some.txt", Path("gone.wav") + "\n" + good + "\n"), 2,
         "gone.wav: cannot open", 2},
        {"a directory as the list", dir_.string(), 2, "file list", 0},
        {"empty list", WriteBytes("empty.txt", ""), 0, "", 1},
    };
    for (const auto& c : cases) {
        const ToolRun r = Run({"--files-from", c.list});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(Lines(r.out).size(), c.lines) << c.name;
    }
}

TEST(ProgressLine, SaysFilesHoursSpeedAndTimeLeft) {
    EXPECT_EQ(analyse::Progress::Line(3, 10, 7200.0, 4.0, 95.0),
              "vellora-analyse: 3/10 files, 2.00 h of audio, 1800 x real time, 1:35 left");
    EXPECT_EQ(analyse::Progress::Line(0, 1, 36.0, 0.5, -1.0),
              "vellora-analyse: 0/1 files, 0.01 h of audio, 72 x real time");
    EXPECT_EQ(analyse::Progress::Line(1, 2, 0.0, 0.0, 3725.0),
              "vellora-analyse: 1/2 files, 0.00 h of audio, 0 x real time, 1:02:05 left");
}

// Not a terminal: not a byte of progress on standard error.
TEST_F(ToolTest, NoProgressWhenStandardErrorIsNoTerminal) {
    const std::string a = WriteWav("a.wav", 44100, 1, Tone(440, 44100, 20.0));
    const ToolRun r = Run({"--hop", "80", a});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
