// vellora-render end to end: the demo through the real command line (readings and frames on disk), the
// frame of a 440 Hz tone, the boxes of the start's faults, and refusals of bad usage.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VelloraVersion.h"
#include "app/Commands.h"
#include "backends/headless/Png.h"
#include "core/kernel32/AllocFaults.h"
#include "core/winmm/WaveFaults.h"
#include "display/ScreenLayout.h"
#include "records/SharedTypes.h"
#include "tests/app/TunerHarness.h"
#include "tests/support/GoldenImage.h"

using namespace tuner_test;
namespace fs = std::filesystem;

namespace {

// The path comes from the build tree, so the vellora-render program has to be built before these
// tests run.
const std::string Render = std::string(VELLORA_BINARY_DIR) + "/tools/vellora-render/vellora-render";

// An exitCode of -1 means the shell did not exit normally; it lies outside the 0 to 255 that
// WEXITSTATUS can give.
struct Command {
    int exitCode = -1;
    std::string errors;
};

// The arguments pass through the shell of std::system, which splits them at spaces, so a path
// inside args must hold none. The directory is created first because the shell opens the
// redirected stderr file in it. A second run in the same directory overwrites that file, so errors
// holds the text of one run.
Command RunRender(const std::string& args, const fs::path& dir) {
    fs::create_directories(dir);
    std::string command = Render + " " + args + " 2>" + (dir / "stderr").string();
    int status = std::system(command.c_str());
    std::ifstream err(dir / "stderr");
    std::stringstream text;
    text << err.rdbuf();
    // std::system gives a wait status and not the exit code: on Linux a program that exits with 1
    // comes back as 256, from which WEXITSTATUS takes the 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// The process id keeps test processes that run at the same time apart, and what an earlier run
// left under the same name is removed. The directory itself is not created: RunRender does that,
// and a test that writes a file into it beforehand must create it first.
fs::path TempDir(const std::string& name) {
    fs::path dir =
        fs::temp_directory_path() / ("vellora-render-test-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    return dir;
}

using Row = std::vector<std::string>;
struct Readings {
    Row header;
    std::vector<Row> rows;
    // A missing column marks the test as failed but does not stop it: the caller goes on with
    // column 0, so further failures after "no column" may be mere consequences.
    size_t Column(const std::string& name) const {
        for (size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name) {
                return i;
            }
        }
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

// The first line becomes the header and the later ones the rows. Fields are split at each comma
// with no regard to quotes. A file that cannot be opened gives an empty header and no rows, which
// the callers notice through their checks on the rows or columns.
Readings ReadCsv(const fs::path& path) {
    Readings r;
    std::ifstream in(path);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        Row row;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) {
            row.push_back(field);
        }
        // std::getline yields no field after a final comma: "a,b," gives "a" and "b" alone. The
        // empty third field is added here, so that a row whose last columns are empty is as long
        // as the header.
        if (line.back() == ',') {
            row.emplace_back();
        }
        (first ? r.header : r.rows.emplace_back()) = row;
        first = false;
    }
    return r;
}

// The index of the lit key of a frame, -1 when none is lit.
int LitKeyOf(const platform::headless::Frame& frame) {
    int lit = -1;
    // Notes count in semitones up from A: the tests below pair A with 0, B with 2, D with 5, E
    // with 7 and G with 10.
    for (int note = 0; note < 12; ++note) {
        if (KeyColour(frame, note) == LitKey) {
            // EXPECT_EQ lets the loop go on, so with two lit keys the test fails and the higher
            // index is returned.
            EXPECT_EQ(lit, -1) << "two keys lit";
            lit = note;
        }
    }
    return lit;
}

// The layout is computed for the client area, which is 26 rows shorter than the frame, and its
// coordinates start below those rows. Adding 26 to y turns a client row into a frame row: client
// row 200 is frame row 226. One pure green pixel in the bottom 16 rows of the trace band is
// enough.
bool ShowsWaitingText(const platform::headless::Frame& frame) {
    RECT client{0, 0, frame.width, frame.height - 26};
    ScreenLayoutRecord layout = ComputeScreenLayout(client);
    const RECT& band = layout.TraceRect;
    for (int y = band.bottom - 16; y < band.bottom; ++y) {
        for (int x = band.left; x < band.right; ++x) {
            if (frame.pixels[static_cast<size_t>(y + 26) * frame.width + x] == 0x00FF00) {
                return true;
            }
        }
    }
    return false;
}

// Consecutive equal entries folded into one.
template <typename T>
std::vector<T> Folded(const std::vector<T>& v) {
    std::vector<T> out;
    for (const T& x : v) {
        // Only neighbours are compared, so a value that comes back later is kept: {-1, -1, 7, 7,
        // -1} becomes {-1, 7, -1}. The tests can then check the order of what was shown without
        // depending on how many ticks each state lasted.
        if (out.empty() || out.back() != x) {
            out.push_back(x);
        }
    }
    return out;
}

// One run writes both the readings and the frames, and the same tune is then checked twice: by
// note names from the CSV file and by the lit keys in the pictures. No duration is given, so the
// run has to end by itself.
TEST(RenderDemo, ShowsEveryDemoNoteWithItsKeyLitAndTheWaitingTextBetween) {
    fs::path dir = TempDir("demo");
    Command c = RunRender("--input demo --frames " + (dir / "frames").string() + " --readings " +
                              (dir / "readings.csv").string(),
                          dir);
    ASSERT_EQ(c.exitCode, 0) << c.errors;
    EXPECT_EQ(c.errors, "");

    Readings r = ReadCsv(dir / "readings.csv");
    ASSERT_GT(r.rows.size(), 150u) << "about four ticks a second over 50 s";
    size_t note = r.Column("note");
    size_t waiting = r.Column("waiting");
    size_t time = r.Column("time_s");
    std::vector<std::string> shown;
    for (const Row& row : r.rows) {
        // A waiting row counts as "..." whatever its note column holds.
        shown.push_back(row[waiting] == "1" ? "..." : row[note]);
    }
    std::vector<std::string> expected = {"...", "E",   "...", "A",   "...", "D",   "...", "G",  "...",
                                         "B",   "...", "E",   "...", "A",   "...", "G",   "..."};
    // The whole folded list must match, so a single tick with a wrong note between two right ones
    // adds entries and fails the test.
    EXPECT_EQ(Folded(shown), expected);
    EXPECT_GT(std::stod(r.rows.back()[time]), 49.0);

    // The frames: each note's own key lit, and frames with no key lit and the waiting text between.
    std::vector<int> lit;
    int waitingFrames = 0;
    // Frames are numbered from 1 without gaps, and the first number that cannot be read ends the
    // loop. Stopping at i = 151 or later means that at least 150 frames were read.
    for (int i = 1;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.png", i);
        platform::headless::PngImage png;
        if (!platform::headless::ReadPng((dir / "frames" / name).string(), png)) {
            ASSERT_GT(i, 150) << "frames missing from " << name;
            break;
        }
        // A PNG file gives the size and the pixels; the time and the window title are filled with
        // 0 and an empty string. The pixels can be moved out because png is made anew in each
        // round.
        platform::headless::Frame frame{0, png.width, png.height, std::move(png.pixels), L""};
        lit.push_back(LitKeyOf(frame));
        waitingFrames += lit.back() == -1 && ShowsWaitingText(frame) ? 1 : 0;
    }
    std::vector<int> keys = Folded(lit);
    std::vector<int> expectedKeys = {-1, 7, -1, 0, -1, 5, -1, 10, -1, 2, -1, 7, -1, 0, -1, 10, -1};
    EXPECT_EQ(keys, expectedKeys);
    // Frames with no lit key are not all required to show the text; it is enough that more than 40
    // of them do.
    EXPECT_GT(waitingFrames, 40);
    fs::remove_all(dir);
}

// The duration of 60 s reaches well past the end of one pass of the demo, so the rows after 49 s
// show whether it started again.
TEST(RenderDemo, LoopedPlaysTheStringsAgainAfterTheLastNote) {
    fs::path dir = TempDir("loop");
    Command c =
        RunRender("--input demo --loop --duration 60 --readings " + (dir / "readings.csv").string(), dir);
    ASSERT_EQ(c.exitCode, 0) << c.errors;

    Readings r = ReadCsv(dir / "readings.csv");
    size_t note = r.Column("note");
    size_t waiting = r.Column("waiting");
    size_t time = r.Column("time_s");
    std::vector<std::string> secondPass;
    for (const Row& row : r.rows) {
        if (std::stod(row[time]) > 49.0) {
            secondPass.push_back(row[waiting] == "1" ? "..." : row[note]);
        }
    }
    // Played once, the demo is silent from here on; looped, the low E string comes round again.
    std::vector<std::string> expected = {"E", "...", "A"};
    std::vector<std::string> shown = Folded(secondPass);
    // Only the first three states after 49 s matter, since the run goes on into further notes. The
    // minimum keeps resize from padding a shorter list with empty strings, so a failure prints
    // what was really shown.
    shown.resize(std::min(shown.size(), expected.size()));
    EXPECT_EQ(shown, expected);
    fs::remove_all(dir);
}

TEST(Render440, GivesTheFrameOfTheRoadOfOneNote) {
    fs::path dir = TempDir("a440");
    Command c = RunRender("--input tone:440 --duration 3 --readings " + (dir / "readings.csv").string() +
                              " --frames " + (dir / "frames").string(),
                          dir);
    ASSERT_EQ(c.exitCode, 0) << c.errors;
    Readings r = ReadCsv(dir / "readings.csv");
    ASSERT_FALSE(r.rows.empty());
    const Row& last = r.rows.back();
    EXPECT_EQ(last[r.Column("note")], "A");
    EXPECT_EQ(last[r.Column("peak_bin")], "451");
    // Semitone 48 is four whole octaves of 12, which agrees with the note A and with key 0 in the
    // frame below.
    EXPECT_EQ(last[r.Column("semitone")], "48");
    // The classic view reads 440.43 Hz for a 440 Hz tone, and the narrow tolerance pins that very
    // value. The precise view is held to 440 itself in its own test.
    EXPECT_NEAR(std::stod(last[r.Column("frequency_hz")]), 440.43, 0.005);
    EXPECT_NEAR(std::stod(last[r.Column("quality")]), 5.3, 0.2);

    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(dir / "frames")) {
        frames.push_back(e.path());
    }
    // A directory is listed in no particular order. The frame numbers are padded with zeros to
    // five digits, so sorting by name puts the frames in the order of their numbers.
    std::sort(frames.begin(), frames.end());
    // The very last frame is the screen once the window has gone; the one before is the last tick's.
    ASSERT_GE(frames.size(), 2u);
    platform::headless::PngImage png;
    ASSERT_TRUE(platform::headless::ReadPng(frames[frames.size() - 2].string(), png));
    // The pixels are copied here, not moved as in the demo's loop, because the golden comparison
    // below reads png again.
    platform::headless::Frame frame{0, png.width, png.height, png.pixels, L""};
    EXPECT_EQ(LitKeyOf(frame), 0);
    EXPECT_TRUE(golden::MatchesGolden("app/a440", golden::Image{png.width, png.height, png.pixels}));
    fs::remove_all(dir);
}

// The precise view's readings: the columns of vellora-analyse --precise, one row per 256-sample buffer
// in virtual time, "no pitch" (the fields after time_s empty) until the first reading, then A4 near 440 Hz.
TEST(RenderPrecise, WritesOneRowPerReadingWithTheColumnsOfThePreciseAnalysis) {
    fs::path dir = TempDir("precise");
    Command c = RunRender(
        "--view precise --input tone:440 --duration 2 --readings " + (dir / "readings.csv").string(), dir);
    ASSERT_EQ(c.exitCode, 0) << c.errors;
    Readings r = ReadCsv(dir / "readings.csv");
    EXPECT_EQ(r.header, (Row{"file", "time_s", "note", "midi", "frequency_hz", "cents", "cents_sigma",
                             "clarity", "mean_hz", "mean_cents", "mean_sigma"}));
    // At 8000 samples a second, buffers of 256 come 31.25 times a second, which makes 62 whole
    // buffers in 2 s; asking for 60 leaves a little room at the ends.
    ASSERT_GE(r.rows.size(), 60u) << "31.25 readings a second for 2 s";
    // The row's own time is put into the expected row, so this line checks the name and the nine
    // empty fields but not when the first reading came.
    EXPECT_EQ(r.rows.front(), (Row{"tone:440", r.rows.front()[1], "", "", "", "", "", "", "", "", ""}));
    double previous = 0;
    for (const Row& row : r.rows) {
        // The length is asserted before the fields are indexed. Rows without a pitch reach 11
        // fields through the empty one that ReadCsv adds after a final comma.
        ASSERT_EQ(row.size(), 11u);
        EXPECT_EQ(row[0], "tone:440");
        const double time = std::stod(row[1]);
        EXPECT_GE(time, previous);
        previous = time;
    }
    const Row& last = r.rows.back();
    EXPECT_EQ(last[r.Column("note")], "A4");
    EXPECT_EQ(last[r.Column("midi")], "69");
    // This is the tighter of the two pitch checks: 0.01 Hz at 440 Hz is about 0.04 cents, while
    // the cents column may be off by 0.1.
    EXPECT_NEAR(std::stod(last[r.Column("frequency_hz")]), 440.0, 0.01);
    EXPECT_NEAR(std::stod(last[r.Column("cents")]), 0.0, 0.1);
    EXPECT_NEAR(std::stod(last[r.Column("time_s")]), 2.0, 0.05);
    fs::remove_all(dir);
}

// The input files stand beside the directory, with its name as their prefix, because TempDir has
// not created it yet. RunRender creates it before the program starts, which the case that passes
// the directory itself as the events file relies on.
TEST(RenderUsage, RefusesBadUsageWithExitCodeOneAndALineThatSaysWhy) {
    fs::path dir = TempDir("usage");
    std::ofstream(dir.string() + "-events.txt") << "0.5 key enter\n1 press 10\n";
    // Creating a symlink fails if the name is taken, and TempDir clears the directory but not the
    // names beside it, so a leftover link is removed first.
    fs::remove(dir.string() + "-zero.raw");
    fs::create_symlink("/dev/zero", dir.string() + "-zero.raw");
    std::ofstream(dir.string() + "-nul.txt") << "0.5 key enter\n1 " << '\0' << " release\n";
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"--colour", "unknown option '--colour'"},
        {"--duration", "--duration needs a value"},
        {"--input /nonexistent.wav", "cannot use the input '/nonexistent.wav'"},
        {"--events " + dir.string() + "-events.txt", "-events.txt: line 2: press takes two coordinates"},
        {"--events /nonexistent", "/nonexistent: cannot read the events file: No such file or directory"},
        {"--events " + dir.string(), dir.string() + ": cannot read the events file: Is a directory"},
        {"--events /dev/zero", "/dev/zero: line 1: longer than 4096 bytes"},
        {"--input " + dir.string() + "-zero.raw --duration 3",
         "-zero.raw: too long (more than 268435456 bytes)"},
        {"--events " + dir.string() + "-nul.txt", "-nul.txt: line 2: a NUL byte at column 3"},
        {"--view precision", "--view needs classic, precise or strum"},
    };
    for (const Case& k : cases) {
        Command c = RunRender(k.args, dir);
        EXPECT_EQ(c.exitCode, 1) << k.args;
        // The message may stand anywhere in the error text, so the cases leave out what comes
        // before or after it.
        EXPECT_NE(c.errors.find(k.message), std::string::npos) << k.args << "\n" << c.errors;
    }
    // These files lie outside the directory, so remove_all below would not reach them.
    fs::remove(dir.string() + "-events.txt");
    fs::remove(dir.string() + "-nul.txt");
    fs::remove(dir.string() + "-zero.raw");
    fs::remove_all(dir);
}

// Output that cannot be written (a full disk: /dev/full) ends in a line naming the file and the reason and a
// non-zero exit; the frames stop at the first that fails. What the failed frame's name held (here a link
// to the device) was not the run's to remove: it stays, and so does the device.
TEST(RenderUsage, LostOutputIsReportedAndTheFramesStopAtTheFirstFailure) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full to write to";
    }
    fs::path dir = TempDir("full");
    // The frames directory is made before the run so that the link can wait under the name of the
    // third frame: the first two are written as usual and the third meets the full device.
    fs::create_directories(dir / "frames");
    fs::create_symlink("/dev/full", dir / "frames" / "frame-00003.png");
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"--readings /dev/full", "cannot write the readings file '/dev/full': No space left on device\n"},
        {"--output /dev/full", "cannot write the output /dev/full: No space left on device\n"},
        {"--frames " + (dir / "frames").string(),
         "frame-00003.png: No space left on device (the run stopped there)\n"},
    };
    for (const Case& k : cases) {
        Command c = RunRender("--input tone:440 --duration 2 " + k.args, dir);
        EXPECT_EQ(c.exitCode, 1) << k.args;
        // rfind with position 0 looks at the start alone, so this checks that the text begins with
        // the program's name.
        EXPECT_EQ(c.errors.rfind("vellora-render: ", 0), 0u) << c.errors;
        EXPECT_GE(c.errors.size(), k.message.size()) << c.errors;
        // The end of the error text is compared, final newline included, so nothing may follow the
        // message. The minimum keeps the start from wrapping below zero when the text is shorter
        // than the message.
        EXPECT_EQ(c.errors.substr(c.errors.size() - std::min(c.errors.size(), k.message.size())), k.message)
            << k.args;
    }
    std::vector<std::string> frames;
    for (const auto& e : fs::directory_iterator(dir / "frames")) {
        frames.push_back(e.path().filename().string());
    }
    std::sort(frames.begin(), frames.end());
    // The exact list also shows that there is no fourth frame and that no partly written file
    // stayed behind under another name.
    EXPECT_EQ(frames, (std::vector<std::string>{"frame-00001.png", "frame-00002.png", "frame-00003.png"}));
    EXPECT_EQ(fs::read_symlink(dir / "frames" / "frame-00003.png"), "/dev/full");
    EXPECT_EQ(fs::status("/dev/full").type(), fs::file_type::character);
    fs::remove_all(dir);
}

// Zero crossings upwards per second over samples [from, to) of a track at 8000 Hz.
double CrossingRate(const std::vector<short>& s, size_t from, size_t to) {
    int crossings = 0;
    // Each sample is compared with the one before it, hence the start at from + 1. A sample of
    // exactly 0 counts as positive, so a wave that touches 0 on its way up is counted once.
    for (size_t i = from + 1; i < to && i < s.size(); ++i) {
        crossings += s[i - 1] < 0 && s[i] >= 0 ? 1 : 0;
    }
    return crossings * 8000.0 / static_cast<double>(to - from);
}

TEST(RenderTone, APressAtX120PlaysItsToneIntoTheOutputAndTheReleaseStopsIt) {
    fs::path dir = TempDir("tone");
    // The events file is written before RunRender would create the directory, so it has to exist
    // by now.
    fs::create_directories(dir);
    std::ofstream(dir / "press.txt") << "1 press 120 180\n3 release\n";
    Command c = RunRender("--input silence --duration 5 --events " + (dir / "press.txt").string() +
                              " --output " + (dir / "out.wav").string(),
                          dir);
    ASSERT_EQ(c.exitCode, 0) << c.errors;
    SF_INFO info{};
    SNDFILE* file = sf_open((dir / "out.wav").string().c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.samplerate, 8000);
    std::vector<short> track(static_cast<size_t>(info.frames));
    sf_read_short(file, track.data(), info.frames);
    sf_close(file);
    // The track holds what the device played, sample i at i / 8000 s: the tone from the press on.
    ASSERT_GE(track.size(), 8000u * 5 / 2);
    // The window runs from 1.5 s to 2.5 s, well inside the press that lasts from 1 s to 3 s. Over
    // one second the count gives a whole number such as 546 or 547, hence the tolerance of 1.5.
    EXPECT_NEAR(CrossingRate(track, 8000 * 3 / 2, 8000 * 5 / 2), 546.875, 1.5);
    int loudest = 0;
    // The product is taken before the division: 8000 * 13 / 4 is sample 26000, or 3.25 s. That
    // leaves a quarter of a second after the release for the tone to end.
    for (size_t i = 8000 * 13 / 4; i < track.size(); ++i) {
        loudest = std::max(loudest, std::abs(static_cast<int>(track[i])));
    }
    EXPECT_EQ(loudest, 0) << "nothing plays after the release";
    fs::remove_all(dir);
}

// The command line's fault options: the boxes come up among the frames, Enter dismisses them, and the
// run ends with the error box's exit code.
TEST(RenderFaults, NoInputDeviceShowsTheBoxAndDialog106InTheFrames) {
    fs::path dir = TempDir("faults");
    fs::create_directories(dir);
    // The first Enter closes the message box and the second closes dialog 106.
    std::ofstream(dir / "ok.txt") << "1 key enter\n2 key enter\n";
    Command c = RunRender("--no-input-device --input tone:440 --duration 5 --events " +
                              (dir / "ok.txt").string() + " --frames " + (dir / "frames").string(),
                          dir);
    ASSERT_EQ(c.exitCode, ErrorBoxExitCode) << c.errors;
    platform::headless::PngImage box;
    platform::headless::PngImage dialog;
    // The stored pictures are read directly because it is not known beforehand which frame shows
    // them; each frame is compared with both.
    const std::string goldens = std::string(VELLORA_SOURCE_DIR) + "/tests/golden/app/";
    ASSERT_TRUE(platform::headless::ReadPng(goldens + "no-record-device-box.png", box));
    ASSERT_TRUE(platform::headless::ReadPng(goldens + "dialog-106.png", dialog));
    // Frame numbers start at 1, so 0 means not found.
    int boxAt = 0;
    int dialogAt = 0;
    int index = 0;
    for (const auto& e : fs::directory_iterator(dir / "frames")) {
        platform::headless::PngImage frame;
        ASSERT_TRUE(platform::headless::ReadPng(e.path().string(), frame));
        // The directory comes in no fixed order, so the number in the name decides which came
        // first: "frame-00012" without its first six characters gives 12.
        index = std::stoi(e.path().stem().string().substr(6));
        if (frame.pixels == box.pixels) {
            boxAt = index;
        }
        if (frame.pixels == dialog.pixels) {
            dialogAt = index;
        }
    }
    EXPECT_GT(boxAt, 0) << "the record-device box is among the frames";
    EXPECT_GT(dialogAt, boxAt) << "dialog 106 comes after the box";
    fs::remove_all(dir);
}

// The last frame of a run whose front window had `title`.
const platform::headless::Frame* LastWithTitle(const platform::headless::HeadlessHost& host,
                                               const std::wstring& title) {
    // The pointer refers to a frame held by the host, so the host must outlive it. It stays null
    // when no frame has the title, which the callers assert before using it.
    const platform::headless::Frame* found = nullptr;
    for (const auto& f : host.Frames()) {
        if (f.title == title) {
            found = &f;
        }
    }
    return found;
}

golden::Image ImageOf(const platform::headless::Frame& f) {
    return {f.width, f.height, f.pixels};
}

// A fault at the start: the press that starts the measurement meets it, the program shows its boxes,
// the Enter presses close them, and the program ends with 0 soon after the last one.
struct StartFault {
    const char* name;
    // A plain function pointer, so the lambdas given for it must capture nothing. Some faults are
    // set on the host, others through global functions that ignore it.
    void (*arrange)(platform::headless::HeadlessHost& host);
    int presses;            // Enter presses, one a second from 1 s
    int dialog;             // the error dialog shown, last
    const char* boxGolden;  // the message box shown before it, or null
};
// GoogleTest finds this function by its name and prints the case's name in messages instead of the
// bytes of the struct.
void PrintTo(const StartFault& f, std::ostream* os) {
    *os << f.name;
}

class StartFaults : public testing::TestWithParam<StartFault> {
  protected:
    // These faults are set through global functions and not on the host, so they would outlast the
    // test and strike the next one in the same process. TearDown also runs when an ASSERT has left
    // the test early.
    void TearDown() override {
        platform::kernel32::ClearAllocationFaults();
        platform::winmm::ClearWaveFaults();
    }
};

TEST_P(StartFaults, ShowTheirBoxesAndEndWithTheErrorCode) {
    const StartFault& f = GetParam();
    platform::headless::HeadlessHost host;
    f.arrange(host);
    for (int i = 1; i <= f.presses; ++i) {
        host.PressKey(Seconds(i), VK_RETURN);
    }
    // The limit of 10 s only stops a run that does not end by itself. With two presses, at 1 s and
    // 2 s, the program must be gone before 3 s, so reaching the limit fails the check on Now.
    host.SetEndTime(Seconds(10));
    EXPECT_EQ(RunTuner(host), ErrorBoxExitCode);
    EXPECT_LT(host.Now(), Seconds(f.presses + 1));
    // Only the error dialog is expected in this list; the message box that comes before it in the
    // first case is looked up by its title instead.
    EXPECT_EQ(DialogIds(), std::vector<int>{f.dialog});
    const auto* dialog = LastWithTitle(host, L"ZEPO Error");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(golden::MatchesGolden("app/dialog-" + std::to_string(f.dialog), ImageOf(*dialog)));
    if (f.boxGolden != nullptr) {
        // Titles are compared whole, so "Error" does not pick up the dialog titled "ZEPO Error".
        const auto* box = LastWithTitle(host, L"Error");
        ASSERT_NE(box, nullptr);
        EXPECT_LT(box->time, dialog->time);
        EXPECT_TRUE(golden::MatchesGolden(f.boxGolden, ImageOf(*box)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFaults,
    testing::Values(
        // No recording device: the audio link's message box, then dialog 106.
        StartFault{"NoRecordDevice", [](auto& host) { host.audio().SetInputPresent(false); }, 2, 106,
                   "app/no-record-device-box"},
        // No memory for the transform's work array (SpectrumBuffer).
        StartFault{"Memory",
                   [](auto&) { platform::kernel32::FailAllocationsOfSize(size_t{FrameSamples} * 8); }, 1, 104,
                   nullptr},
        // The first record buffer is refused.
        StartFault{"RecordBuffer",
                   [](auto&) {
                       platform::winmm::WaveFaults faults;
                       faults.inAdd = {1, 0, MMSYSERR_NOMEM};
                       platform::winmm::SetWaveFaults(faults);
                   },
                   1, 105, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfoBox, ShowsTheVersionNoticeGuideAndIcon) {
    platform::headless::HeadlessHost host;
    host.PressKey(Seconds(1), 'A', true);
    // Enter closes the box a second before the end time, and the run then ends with 0, unlike the
    // error boxes above.
    host.PressKey(Seconds(2), VK_RETURN);
    host.SetEndTime(Seconds(3));
    EXPECT_EQ(RunTuner(host), 0);
    // That the box appears is checked whatever the install prefix; only the comparison of the
    // picture is skipped below.
    const auto* dialog = LastWithTitle(host, L"ZEPO");
    ASSERT_NE(dialog, nullptr);
    // The box names where the guide is installed, so the picture holds for the default prefix only.
    if (std::string(VELLORA_GUIDE_PATH) != "/usr/local/share/doc/vellora/Vellora.html") {
        GTEST_SKIP() << "the guide is installed elsewhere: " << VELLORA_GUIDE_PATH;
    }
    EXPECT_TRUE(golden::MatchesGolden("app/dialog-103", ImageOf(*dialog)));
}

}  // namespace
