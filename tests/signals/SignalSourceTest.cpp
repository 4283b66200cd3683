// The signal sources the simulated microphone hears: descriptions, the demo, sound files, raw files.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "signals/Demo.h"
#include "signals/SignalSource.h"
#include "signals/WavFile.h"
#include "tests/support/TempDir.h"

namespace {

using namespace signals;

// Draws the samples in a single Generate call. A second Take on the same source carries on where
// the first stopped, which the index signal's test relies on.
std::vector<int16_t> Take(SignalSource& source, size_t count, uint32_t rate = 8000) {
    std::vector<int16_t> out(count);
    source.Generate(out.data(), count, rate);
    return out;
}

// Rising zero crossings per second, interpolated.
double Pitch(const std::vector<int16_t>& s, size_t from, size_t count, double rate = 8000) {
    // Minus one stands for "no crossing yet": a crossing's time cannot be negative, since i - 1 is
    // at least zero.
    double first = -1, last = -1;
    int n = 0;
    for (size_t i = from + 1; i < from + count; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            // The sample before is negative and this one is not, so the divisor is at least 1.
            // From -100 to 300 the crossing lies 100/400 = 0.25 of a sample after i - 1.
            double t = (i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
            first = first < 0 ? t : first;
            last = t;
            ++n;
        }
    // n crossings enclose n - 1 whole periods: 441 crossings spread over 8000 samples give 440 Hz.
    // Fewer than two enclose none, and the division is skipped.
    return n < 2 ? 0 : (n - 1) * rate / (last - first);
}

// The frequency within 5 % of `near` where a Hann-windowed DFT of the stretch peaks (0.05 Hz steps).
double SpectralPeakNear(const std::vector<int16_t>& s, size_t from, size_t count, double near,
                        double rate = 8000) {
    double best = 0, bestPower = -1;
    for (double f = near * 0.95; f <= near * 1.05; f += 0.05) {
        double re = 0, im = 0;
        for (size_t i = 0; i < count; ++i) {
            // The window fades both ends of the stretch to nearly zero, so its cut edges smear
            // little energy onto neighbouring frequencies. The phase may start at zero for each
            // stretch because only powers are compared.
            double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / count), phase = 2 * M_PI * f * i / rate;
            re += w * s[from + i] * std::cos(phase);
            im += w * s[from + i] * std::sin(phase);
        }
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

double Peak(const std::vector<int16_t>& s, size_t from, size_t count) {
    int peak = 0;
    // Widening to int first lets -32768 count as 32768, which int16_t cannot hold.
    for (size_t i = from; i < from + count; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

TEST(SignalSources, DescriptionsMakeTheirSignals) {
    struct Case {
        const char* spec;
        double pitch;  // 0: not a tone
        double peak;
    };
    const Case cases[] = {{"tone:440", 440, 16384}, {"tone:82.41:8000", 82.41, 8000}, {"silence", 0, 0}};
    for (const Case& c : cases) {
        SourceResult made = MakeSignalSource(c.spec);
        ASSERT_TRUE(made.source) << c.spec << ": " << made.error;
        auto s = Take(*made.source, 16000);
        if (c.pitch > 0) {
            EXPECT_NEAR(Pitch(s, 0, s.size()), c.pitch, 0.01) << c.spec;
        }
        // The sampled peak may miss the crest slightly, so a tone gets a thousandth plus one unit
        // (about 17 for 16384), while silence gets one unit.
        EXPECT_NEAR(Peak(s, 0, s.size()), c.peak, c.peak * 0.001 + 1) << c.spec;
    }
    for (const char* bad : {"tone:", "tone:abc", "tone:440:40000", "noise", "file:"}) {
        SourceResult made = MakeSignalSource(bad);
        EXPECT_FALSE(made.source) << bad;
        EXPECT_FALSE(made.error.empty()) << bad;
    }
}

TEST(SignalSources, TheIndexSignalCountsAcrossCalls) {
    auto source = MakeIndexSignal();
    // The two declarators are evaluated in order, so b begins at sample 70000.
    auto a = Take(*source, 70000), b = Take(*source, 10);
    EXPECT_EQ(a[1], 1);
    // The counter wraps as a 16-bit value: 32768 reads as -32768, 65536 as 0, and 70000 leaves
    // 4464.
    EXPECT_EQ(a[32768], -32768);
    EXPECT_EQ(a[65536], 0);
    EXPECT_EQ(static_cast<uint16_t>(b[0]), 70000 % 65536);
}

TEST(SignalSources, TheDemoPlaysEachStringInTuneWithSilenceBetween) {
    auto demo = Take(*MakeDemo(false), size_t{60} * 8000);
    // The first six are the open strings E2 A2 D3 G3 B3 E4 in equal temperament at A4 = 440. The
    // last two are deliberately off it: 12 cents above A3 (220 Hz) and 18 cents below G3.
    const double expected[] = {82.4069, 110.0, 146.8324, 195.9977, 246.9417, 329.6276, 221.5330, 193.9713};
    const size_t slot = static_cast<size_t>((DemoNoteSeconds + DemoGapSeconds) * 8000);
    for (size_t note = 0; note < 8; ++note) {
        size_t start = note * slot;
        // Measuring starts 800 samples, a tenth of a second, into the note to leave its onset out.
        EXPECT_NEAR(SpectralPeakNear(demo, start + 800, 8000, expected[note]), expected[note], 0.1)
            << "note " << note;
        EXPECT_GT(Peak(demo, start, 8000), 4000) << "note " << note;
        size_t gap = start + static_cast<size_t>(DemoNoteSeconds * 8000);
        EXPECT_EQ(Peak(demo, gap, static_cast<size_t>(DemoGapSeconds * 8000)), 0)
            << "gap after note " << note;
    }
    EXPECT_EQ(Peak(demo, 8 * slot, size_t{60} * 8000 - 8 * slot), 0);  // then silence, when not looped
    auto looped = Take(*MakeDemo(true), 8 * slot + 8000);
    // The first second must return sample for sample after eight slots, so the loop includes the
    // last gap and restarts the first note from its beginning.
    EXPECT_TRUE(std::equal(looped.begin(), looped.begin() + 8000, looped.begin() + 8 * slot));
}

TEST_F(TempDir, SoundFilesAreMixedToMonoAndResampledToTheStreamRate) {
    // One second of 1000 Hz in the left channel and silence in the right, at 44100 Hz.
    std::string path = (dir / "tone.wav").string();
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<int16_t> stereo(size_t{2} * 44100);
        for (size_t i = 0; i < 44100; ++i)
            stereo[2 * i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 1000 * i / 44100.0));
        sf_writef_short(file, stereo.data(), 44100);
        // Closing the file completes its header, so this has to happen before LoadSignalFile opens
        // the path.
        sf_close(file);
    }
    SourceResult made = LoadSignalFile(path, false);
    ASSERT_TRUE(made.source) << made.error;
    auto s = Take(*made.source, 12000);
    EXPECT_NEAR(Pitch(s, 1000, 6000), 1000.0, 0.05);
    EXPECT_NEAR(Peak(s, 1000, 6000), 10000, 200);  // the two channels averaged
    // One second becomes 8000 samples at the stream's rate; the 100 after that leave room for the
    // resampler's tail.
    EXPECT_EQ(Peak(s, 8100, 3900), 0);             // played once, then silence
}

TEST_F(TempDir, RawFilesAreTakenAsTheyStandAndBadOnesAreRefused) {
    std::string raw = (dir / "index.s16").string(), odd = (dir / "odd.raw").string();
    {
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < 1000; ++i) {
            int16_t v = static_cast<int16_t>(i * 30 - 15000);
            // Low byte first, whatever the host's byte order: -15000 is 0xC568 and is stored as 68
            // C5.
            out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>((v >> 8) & 0xFF));
        }
        std::ofstream(odd, std::ios::binary) << "abc";
    }
    // Hostile raw inputs cost bounded memory: a 2 GB (sparse) file is refused by its size unread, a link
    // to an endless device is read only up to the limit.
    const std::string huge = (dir / "huge.raw").string(), zero = (dir / "zero.raw").string();
    std::ofstream(huge, std::ios::binary).put('x');
    std::filesystem::resize_file(huge, uint64_t{2} << 30);
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directory(dir / "folder.raw");
    SourceResult made = LoadSignalFile(raw, true);
    ASSERT_TRUE(made.source) << made.error;
    auto s = Take(*made.source, 2000);
    // The first two samples, the file's last, then the first and last of the second pass: sample
    // 1000 must read -15000 again, like sample 0.
    for (int i : {0, 1, 999, 1000, 1999})
        EXPECT_EQ(s[i], static_cast<int16_t>((i % 1000) * 30 - 15000)) << i;  // exact, and looped
    struct Case {
        std::string path, message;
    };
    for (const Case& c :
         {Case{odd, "odd number of bytes"}, Case{(dir / "missing.wav").string(), "missing.wav"},
          Case{(dir / "missing.s16").string(), "cannot open: No such file or directory"},
          Case{huge, "huge.raw: too long (more than 268435456 bytes)"},
          Case{zero, "zero.raw: too long (more than 268435456 bytes)"},
          Case{(dir / "folder.raw").string(), "folder.raw: read error: Is a directory"}}) {
        SourceResult bad = LoadSignalFile(c.path, false);
        EXPECT_FALSE(bad.source) << c.path;
        EXPECT_NE(bad.error.find(c.message), std::string::npos) << bad.error;
    }
}

}  // namespace
