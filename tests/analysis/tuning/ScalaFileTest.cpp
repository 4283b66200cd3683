/*
 * Follows a Scala scale from text to a reading: ParseScala turns the text into a name, a
 * description and degrees in cents, the result goes into a Tuning as its temperament, and
 * ReadFrequency then finds the nearest degree and its target frequency. A parse gives a value or
 * an error text, and refused texts are checked by a fragment of that error. The last tests load
 * files from the temporary folder, where missing, unreadable and special files each give a message
 * of their own.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/tuning/KeyboardMap.h"
#include "analysis/tuning/ScalaFile.h"
#include "analysis/tuning/Tuning.h"

namespace tuning {
namespace {

constexpr const char* Meantone19 =
    "! meantone19.scl\n"
    "!\n"
    "  Nineteen equal divisions, written three ways\n"
    " 19\n"
    "!\n";

// The list holds 18 degrees in cents and then the period 2/1; the 1/1 is implied and has no line
// of its own. std::to_string writes six decimals, so the first degree is 63.157895, and the point
// is what marks it as cents and not as a ratio.
std::string Edo19() {
    std::string text = Meantone19;
    for (int k = 1; k < 19; ++k)
        text += std::to_string(k * 1200.0 / 19) + " step " + std::to_string(k) + "\n";
    return text + "2/1 the octave\n";
}

TEST(ScalaParse, ReadsDescriptionRatiosCentsAndIgnoresCommentsAndTrailingText) {
    // A value with a point is read as cents and one without as a ratio: 701.955 stays as it is,
    // while 9/8 becomes 1200 * log2(9/8) = 203.910 and a bare 2 means 2/1, or 1200.
    const auto s = ParseScala(
        "! just.scl\n!\nPtolemy's major\n 7\n!\n 9/8\n5/4 third\n\t4/3\n701.955\n+884.359 sixth\n15/8\n2\n",
        "just.scl");
    ASSERT_TRUE(s.value) << s.error;
    EXPECT_EQ(s.value->name, "just.scl");
    EXPECT_EQ(s.value->description, "Ptolemy's major");
    const double expected[] = {203.910, 386.314, 498.045, 701.955, 884.359, 1088.269, 1200.0};
    ASSERT_EQ(s.value->degrees.size(), 7u);
    for (size_t k = 0; k < 7; ++k) EXPECT_NEAR(s.value->degrees[k], expected[k], 0.001) << k;
}

TEST(ScalaParse, AnEmptyDescriptionAndCarriageReturnsAreFine) {
    // The first line that is not a comment is the description even when it is blank. Were it
    // skipped, the 1 would be taken for the description and 2/1 for the count. The carriage return
    // has to go too, since the description is expected to be empty.
    const auto s = ParseScala("\r\n1\r\n2/1\r\n", "octave");
    ASSERT_TRUE(s.value) << s.error;
    EXPECT_EQ(s.value->description, "");
    EXPECT_EQ(s.value->degrees.size(), 1u);
}

TEST(ScalaApplied, NineteenEqualDivisionsReadsItsOwnDegrees) {
    Tuning t = DefaultTuning();
    t.temperament = ParseScala(Edo19(), "19edo.scl").value.value();
    t.root = 0;
    // Not a twelve-note scale: its 1/1 is C4 at its equal-tempered 261.6256 Hz.
    const double c4 = 261.6256;
    const double step = 1200.0 / 19;
    const std::pair<int, int> cases[] = {{0, 0}, {3, 0}, {11, 0}, {18, 0}, {5, 1}, {7, -2}};
    for (const auto& [degree, octave] : cases) {
        const double target = c4 * std::exp2((degree * step + 1200.0 * octave) / 1200.0);
        // 10 cents is well under half a step, about 31.6, so the nearest degree is still the one
        // the target was made from.
        const auto r = ReadFrequency(target * std::exp2(10.0 / 1200.0), t);  // 10 cents sharp
        ASSERT_TRUE(r);
        EXPECT_EQ(r->degree, degree);
        EXPECT_NEAR(r->targetHz, target, target * 1e-6);
        EXPECT_NEAR(r->cents, 10.0, 0.01);
    }
}

TEST(ScalaApplied, AScaleThatRepeatsAtTheTwelfthNotTheOctave) {
    // Thirteen equal steps of the tritave 3/1, rooted on A, so its 1/1 is A4 = 440 Hz.
    std::string text = "Equal tritave\n13\n";
    for (int k = 1; k < 13; ++k) text += std::to_string(k * 1200.0 * std::log2(3.0) / 13) + "\n";
    text += "3/1\n";
    Tuning t = DefaultTuning();
    t.temperament = ParseScala(text, "bp.scl").value.value();
    t.root = 9;
    const double step = 1200.0 * std::log2(3.0) / 13;
    // The step is 1901.955 / 13 = 146.304 cents. 880 Hz is 1200 cents up, or 8.2 steps, so it
    // reads as degree 8 at 1170.434 cents, 29.566 cents sharp. The cases a period up and down must
    // come back as degree 0 with the target moved by the whole 3/1.
    const struct {
        double hz;
        int degree;
        double target;
    } cases[] = {
        {440.0 * 3, 0, 1320.0},                            // one period up: 3/1, not 2/1
        {880.0, 8, 440.0 * std::exp2(8 * step / 1200.0)},  // an octave is no degree
        {440.0 / 3 * 1.001, 0, 440.0 / 3},                 // one period down
        {440.0 * std::exp2(2 * step / 1200.0), 2, 440.0 * std::exp2(2 * step / 1200.0)},
    };
    for (const auto& c : cases) {
        const auto r = ReadFrequency(c.hz, t);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->degree, c.degree) << c.hz;
        EXPECT_NEAR(r->targetHz, c.target, c.target * 1e-9) << c.hz;
        EXPECT_NEAR(r->cents, 1200.0 * std::log2(c.hz / c.target), 1e-6) << c.hz;
    }
}

TEST(ScalaApplied, ATwelveNoteFileBehavesAsTheBuiltInOfTheSameRatios) {
    const auto file = ParseScala(
        "Five-limit\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n16/9\n15/8\n2/1\n", "ji.scl");
    ASSERT_TRUE(file.value) << file.error;
    Tuning fromFile = DefaultTuning();
    fromFile.temperament = *file.value;
    Tuning builtIn = DefaultTuning();
    builtIn.temperament = ParseTemperament("just").value.value();
    // The ten notes 40 to 85 in steps of 5 are never 6 or 11 semitones above a C, octaves aside;
    // root 4 brings in both, through 70 and 75, so all twelve intervals above a root get compared.
    for (const int root : {0, 4, 9})
        for (int midi = 40; midi < 90; midi += 5) {
            fromFile.root = builtIn.root = root;
            const double hz = EqualTemperedHz(midi, 440.0);
            EXPECT_NEAR(ReadFrequency(hz, fromFile)->targetHz, ReadFrequency(hz, builtIn)->targetHz, 1e-9);
        }
}

struct BadScala {
    const char* name;
    // A std::string and not a char pointer, because the binary case contains zero bytes; its
    // length of 13 is given explicitly, or the text would end at the first of them.
    std::string text;
    const char* message;
};

class ScalaRefuses : public testing::TestWithParam<BadScala> {};

TEST_P(ScalaRefuses, WithTheLineAndTheReason) {
    const auto s = ParseScala(GetParam().text, "bad.scl");
    EXPECT_FALSE(s.value);
    EXPECT_NE(s.error.find(GetParam().message), std::string::npos) << s.error;
}

// 'nan.' has a point and so is judged as cents, where it is still refused. The long count and the
// long numerator do not fit in 64 bits and must be refused, not wrapped. The \x7f is kept apart
// from ELF because E is a hexadecimal digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScalaRefuses,
    testing::Values(
        BadScala{"Empty", "", "no description and note count"},
        BadScala{"OnlyComments", "! a\n! b\n", "no description and note count"},
        BadScala{"Garbage", "lorem ipsum\ndolor sit amet\nconsectetur\n",
                 "line 2: 'dolor' is not a number of notes"},
        BadScala{"ZeroNotes", "none\n0\n", "line 2: the scale has no notes"},
        BadScala{"HundredThousandNotes", "huge\n100000\n", "line 2: 100000 notes is more than the 4096"},
        BadScala{"CountOverflow", "huge\n99999999999999999999999\n", "not a number of notes"},
        BadScala{"NegativeCount", "minus\n-3\n", "'-3' is not a number of notes"},
        BadScala{"NegativeRatio", "d\n2\n-3/2\n2/1\n", "line 3: '-3/2' is a negative ratio"},
        BadScala{"NonNumericRatio", "d\n2\nthree/2\n2/1\n", "line 3: 'three/2' is neither a ratio nor cents"},
        BadScala{"ZeroDenominator", "d\n1\n3/0\n", "line 3: '3/0' is not a ratio above zero"},
        BadScala{"ZeroRatio", "d\n1\n0/5\n", "'0/5' is not a ratio above zero"},
        BadScala{"BadCents", "d\n1\n12.3.4\n", "'12.3.4' is not a number of cents"},
        BadScala{"OutOfRangeCents", "d\n1\n1.5e999\n", "is not a number of cents"},
        BadScala{"NanWithDot", "d\n1\nnan.\n", "is not a number of cents"},
        BadScala{"FarCents", "d\n2\n250000.0\n1200.0\n", "line 3: a pitch more than 100000 cents"},
        BadScala{"RatioOverflow", "d\n1\n999999999999999999999/2\n", "neither a ratio nor cents"},
        BadScala{"MissingNotes", "d\n3\n9/8\n5/4\n", "ends after 2 of 3 notes"},
        BadScala{"BlankPitch", "d\n2\n\n2/1\n", "line 3: a pitch is missing"},
        BadScala{"PeriodAtUnison", "d\n2\n3/2\n1/1\n", "period the scale repeats at"},
        BadScala{"PeriodBelow", "d\n1\n-100.0\n", "period the scale repeats at"},
        BadScala{"BinaryGarbage",
                 std::string("\x7f"
                             "ELF\x02\x01\x01\0\0\0\n3\n",
                             13),
                 "line 1: binary data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScalaFile, ReadsFromDiskAndNamesThePathInErrors) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "scala-file-test";
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(dir / "pelog.scl")
        << "! pelog.scl\nPelog, approximate\n7\n120.\n270.\n540.\n670.\n785.\n950.\n2/1\n";
    const auto good = LoadScalaFile(dir / "pelog.scl");
    ASSERT_TRUE(good.value) << good.error;
    EXPECT_EQ(good.value->name, "pelog.scl");
    EXPECT_EQ(good.value->degrees.size(), 7u);

    const auto missing = LoadScalaFile(dir / "none.scl");
    EXPECT_NE(missing.error.find("none.scl: cannot open"), std::string::npos) << missing.error;
    const auto folder = LoadScalaFile(dir);
    EXPECT_NE(folder.error.find("a folder"), std::string::npos) << folder.error;
    // One long comment line, ten bytes over the limit: without the size check it would be refused
    // for having no description instead.
    std::ofstream(dir / "big.scl") << std::string(MaxScalaFileBytes + 10, '!');
    const auto big = LoadScalaFile(dir / "big.scl");
    EXPECT_NE(big.error.find("larger than 1 MiB"), std::string::npos) << big.error;
    std::ofstream(dir / "neg.scl") << "x\n1\n-2/1\n";
    const auto neg = LoadScalaFile(dir / "neg.scl");
    EXPECT_NE(neg.error.find("neg.scl: line 3: '-2/1' is a negative ratio"), std::string::npos) << neg.error;
    // As a --temperament value, a path is a Scala file.
    EXPECT_TRUE(ParseTemperament((dir / "pelog.scl").string()).value);
    EXPECT_FALSE(ParseTemperament((dir / "none.scl").string()).value);
}

// A tuning file that is missing, unreadable, a link loop or a FIFO: each its own message with the
// system's reason, for scale files and keyboard mappings alike, and a FIFO is never opened (no wait).
TEST(TuningFiles, MissingUnreadableAndNotRegularAreToldApart) {
    namespace fs = std::filesystem;
    // The process id keeps parallel runs apart. Leftovers are removed first because mkfifo and
    // create_symlink fail when the name already exists.
    const auto dir = fs::path(testing::TempDir()) / ("tuning-files-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "locked") << "x\n1\n2/1\n";
    fs::permissions(dir / "locked", fs::perms::none);
    fs::create_symlink("loop", dir / "loop");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        const char* file;
        const char* message;  // after "PATH: "
        bool ordinaryUser;    // root reads any file
    } cases[] = {
        {"none", "cannot open the KIND: No such file or directory", false},
        {"locked", "cannot read the KIND: Permission denied", true},
        {"loop", "cannot read the KIND: Too many levels of symbolic links", false},
        {"fifo", "not a regular file, so not a KIND", false},
    };
    for (const auto& c : cases) {
        if (c.ordinaryUser && ::geteuid() == 0) {
            continue;  // checked as nobody below
        }
        for (const std::string kind : {"scale file", "keyboard mapping"}) {
            const fs::path path = dir / c.file;
            const std::string error =
                kind == "scale file" ? LoadScalaFile(path).error : LoadKeyboardMap(path).error;
            std::string expected = path.string() + ": " + c.message;
            expected.replace(expected.find("KIND"), 4, kind);
            EXPECT_EQ(error, expected);
        }
    }
    if (::geteuid() == 0) {
        // Giving up root cannot be undone, so it is done in a child and the parent keeps its
        // rights for removing the folder. The groups go first, because after setresuid the child
        // may no longer change them. _exit leaves without running the test program's exit handlers
        // or flushing its copied buffers.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool nobody = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                                ::setresuid(65534, 65534, 65534) == 0;
            ::_exit(nobody &&
                            LoadScalaFile(dir / "locked").error ==
                                (dir / "locked").string() + ": cannot read the scale file: Permission denied"
                        ? 0
                        : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "as nobody";
    }
    // A path far too long for the system is named by its start only.
    const std::string error = LoadScalaFile(dir / (std::string(5000, 'p') + ".scl")).error;
    EXPECT_NE(error.find("...: cannot read the scale file: File name too long"), std::string::npos)
        << error.substr(0, 300);
    // The file name alone is 5004 characters, so a message below 400 shows that the path was cut.
    EXPECT_LT(error.size(), 400u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tuning
