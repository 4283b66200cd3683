// The pitch plot: pixel predicates on a picture of known readings, and --plot on the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "PitchPlot.h"
#include "ToolFixture.h"
#include "backends/headless/Png.h"
#include "tests/support/FileLimit.h"

namespace {

constexpr uint32_t kTrace = 0x143CC8;  // RGB(20, 60, 200) as a pixel
constexpr uint32_t kBand = 0xC8ECC8;
constexpr uint32_t kPaper = 0xFFFFFF;

// The geometry the picture promises: 64 pixels of labels at the left, 16 at the right, the plot from
// y 44 to 440, +50 cents at the top.
int XOf(double t, double seconds) {
    return 64 + int(std::lround(t / seconds * (1200 - 16 - 64 - 1)));
}
int YOf(double cents) {
    return 44 + int(std::lround((50.0 - cents) / 100.0 * (440 - 44 - 1)));
}

class PlotTest : public ToolTest {
  protected:
    platform::headless::PngImage Draw(const analyse::PitchPlot& plot) {
        std::string error;
        EXPECT_TRUE(plot.Write(Path("plot.png"), error)) << error;
        platform::headless::PngImage image;
        EXPECT_TRUE(platform::headless::ReadPng(Path("plot.png"), image, &error)) << error;
        EXPECT_EQ(image.width, analyse::PitchPlot::kWidth);
        EXPECT_EQ(image.height, analyse::PitchPlot::kHeight);
        return image;
    }
    static uint32_t At(const platform::headless::PngImage& image, int x, int y) {
        return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
    }
    // Rows of column x in [top, bottom) that hold `colour`.
    static int Count(const platform::headless::PngImage& image, int x, int top, int bottom, uint32_t colour) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            n += At(image, x, y) == colour ? 1 : 0;
        }
        return n;
    }
    // Pixels of the note-name band above columns [from, to) that are not paper.
    static int Ink(const platform::headless::PngImage& image, int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x) {
            n += 22 - Count(image, x, 22, 44, kPaper);
        }
        return n;
    }
};

// A4 at +10 cents for 2 s, no pitch for 1 s, A4 again at -20 cents for 1 s, 100 readings a second:
// the gap must break the trace even though the note is the same.
TEST_F(PlotTest, NotesGapsAndTheBand) {
    analyse::PitchPlot plot;
    for (int i = 1; i <= 400; ++i) {
        const double t = i / 100.0;
        const bool gap = t > 2.0 && t <= 3.0;
        plot.Add(t, !gap, 69, t <= 2.0 ? 10.0 : -20.0);
    }
    const auto image = Draw(plot);
    const struct {
        const char* name;
        double t;
        int atPlus10, atMinus20;  // trace pixels near +10 and near -20 cents in that column
    } columns[] = {{"first note", 1.0, 2, 0}, {"gap", 2.5, 0, 0}, {"second note", 3.5, 0, 2}};
    for (const auto& c : columns) {
        const int x = XOf(c.t, 4.0);
        EXPECT_EQ(Count(image, x, YOf(10) - 2, YOf(10) + 3, kTrace), c.atPlus10) << c.name;
        EXPECT_EQ(Count(image, x, YOf(-20) - 2, YOf(-20) + 3, kTrace), c.atMinus20) << c.name;
        EXPECT_EQ(Count(image, x, 44, 440, kTrace), c.atPlus10 + c.atMinus20) << c.name;
        EXPECT_EQ(At(image, x, YOf(3)), kBand) << c.name;  // in tune: within 5 cents
    }
    // The names stand above their notes, none above the gap.
    EXPECT_GT(Ink(image, XOf(0.0, 4.0), XOf(0.3, 4.0)), 20);
    EXPECT_EQ(Ink(image, XOf(2.05, 4.0), XOf(2.95, 4.0)), 0);
    EXPECT_GT(Ink(image, XOf(3.0, 4.0), XOf(3.3, 4.0)), 20);
}

// A short stretch at a change of note (the estimator still on the old note, or between two) must not
// take the place of the name of the long note after it.
TEST_F(PlotTest, TheLongNotesGetTheirNames) {
    analyse::PitchPlot plot;
    for (int i = 1; i <= 300; ++i) {
        const double t = i / 100.0;
        plot.Add(t, true, t <= 1.0 ? 69 : t <= 1.05 ? 70 : 72, 0.0);
    }
    const auto image = Draw(plot);
    EXPECT_EQ(Ink(image, XOf(1.0, 3.0) + 1, XOf(1.05, 3.0) - 1), 0);  // no name at the short stretch
    EXPECT_GT(Ink(image, XOf(1.05, 3.0), XOf(1.05, 3.0) + 12), 10);   // C5's
}

// Hours of readings keep the picture's whole span: the start and the end are both drawn.
TEST_F(PlotTest, LongRecordingsKeepTheirWholeSpan) {
    analyse::PitchPlot plot;
    const int readings = 3 * 3600 * 100;
    for (int i = 1; i <= readings; ++i) {
        plot.Add(i / 100.0, true, 60, i < readings / 2 ? 20.0 : -30.0);
    }
    const auto image = Draw(plot);
    const double seconds = readings / 100.0;
    EXPECT_EQ(Count(image, XOf(60.0, seconds), YOf(20) - 2, YOf(20) + 3, kTrace), 2);
    EXPECT_EQ(Count(image, XOf(seconds - 60.0, seconds), YOf(-30) - 2, YOf(-30) + 3, kTrace), 2);
}

TEST_F(PlotTest, CommandLine) {
    const std::string wav = WriteWav("a.wav", 8000, 1, Tone(440, 8000, 1.5));
    const std::string png = Path("a.png");
    ToolRun r = Run({"--precise", "--plot", png, wav});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run({"--precise", wav}).out, r.out);  // the rows are the same with a picture
    platform::headless::PngImage image;
    EXPECT_TRUE(platform::headless::ReadPng(png, image));
    EXPECT_GT(Count(image, XOf(1.0, 1.5), YOf(3), YOf(-3), kTrace), 0);  // A4 in tune

    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--plot", png, wav}, 1, "--plot draws the precise readings: add --precise"},
        {{"--precise", "--plot", png, wav, wav}, 1, "--plot draws one recording"},
        {{"--precise", "--plot", png}, 1, "no input files"},
        {{"--precise", wav, "--plot"}, 1, "--plot needs a value"},
        {{"--precise", "--plot=", wav}, 1, "--plot needs the name of a PNG file"},
        {{"--precise", "--plot", Path("no/such/folder/a.png"), wav}, 2, "no/such/folder/a.png: "},
        {{"--precise", "--plot", png, Path("missing.wav")}, 2, "missing.wav: cannot open"},
    };
    for (const auto& c : cases) {
        r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A picture that cannot be written leaves what the path named as it was: an older picture (on a disk
// that fills up) keeps its bytes, and a device (a full one, made here as /dev/full is) stays a device.
TEST_F(PlotTest, AFailedPictureRemovesNothingItDidNotMake) {
    const std::string wav = WriteWav("a.wav", 8000, 1, Tone(440, 8000, 1.5));
    const std::string old = Path("old.png");
    std::ofstream(old) << "an older picture";
    // The rows go to /dev/null, which no file size limit binds: only the picture meets the full disk.
    const int status = WithFileSizeLimit(1024, [&] {
        std::FILE* null = std::fopen("/dev/null", "w");
        return analyse::RunAnalyse({"--precise", "--plot", old, wav}, null, null);
    });
    EXPECT_EQ(status, 2);
    std::ifstream in(old);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "an older picture");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("")), {}), 2) << "no temporary left";
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root makes device nodes";
    }
    const std::string full = Path("full");
    ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
    // On a file system mounted nodev the node cannot be opened at all: the write fails another way, and
    // the node must still stay.
    const int probe = ::open(full.c_str(), O_WRONLY);
    const bool opens = probe >= 0;
    if (opens)
        ::close(probe);
    const ToolRun r = Run({"--precise", "--plot", full, wav});
    EXPECT_EQ(r.status, 2);
    const std::string reason = opens ? "No space left on device" : "Permission denied";
    EXPECT_NE(r.err.find(full + ": " + reason), std::string::npos) << r.err;
    EXPECT_EQ(std::filesystem::symlink_status(full).type(), std::filesystem::file_type::character);
}

}  // namespace
