/*
 * Checks note detection on synthetic blocks: the window table, the peak bin, the reading made from
 * it and the ten neighbour magnitudes. The fixture builds the window before each of its tests, and
 * Analyse returns the reading with the spectrum it came from, so expected values can be recomputed
 * from the same bins. Other tests feed a hand-made spectrum to ReadingOfSpectrum, go through the
 * process-wide pointers, or compare with a plain windowing followed by the reference transform.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/NoteDetection.h"
#include "analysis/fft/FftTesting.h"
#include "records/MeasurementRecords.h"
#include "tests/support/Signals.h"

namespace {

struct Analysed {
    TunerReading reading;
    int32_t peakBin = 0;
    std::vector<ComplexValue> spectrum;
};

class NoteDetection : public ::testing::Test {
  protected:
    void SetUp() override { BuildHannTable(hann.data(), FrameSamples); }

    Analysed Analyse(const std::vector<int16_t>& block) {
        Analysed a;
        a.spectrum.resize(FrameSamples);
        a.reading = DetectNoteIn(block.data(), hann.data(), a.spectrum.data(), &a.peakBin);
        return a;
    }

    std::vector<double> hann = std::vector<double>(FrameSamples);
};

TEST_F(NoteDetection, HannTableIsTheSymmetricWindow) {
    EXPECT_EQ(hann[0], 0.0);
    // The truncated 2pi leaves the last value just above 0.
    EXPECT_GT(hann[FrameSamples - 1], 1e-14);
    // If 2pi is short by d, the last value is about d squared over 4: for d near 3e-7 that is
    // 2.3e-14, between the two bounds.
    EXPECT_LT(hann[FrameSamples - 1], 5e-14);
    EXPECT_NEAR(hann[FrameSamples / 2], 1.0, 1e-6);
    // Symmetric up to the truncation of 2pi (about 1e-7).
    EXPECT_NEAR(hann[1000], hann[FrameSamples - 1 - 1000], 1e-6);
    // A symmetric window divides by its length less one, which is 0 here, so a length of 1 needs
    // its own answer. Starting from 7 proves that the 0 was written.
    double one = 7.0;
    BuildHannTable(&one, 1);
    EXPECT_EQ(one, 0.0);
}

struct DetectionCase {
    std::string name;
    std::vector<int16_t> block;
    int32_t peakBin;
    float frequency;  // of an accepted note
    int32_t semitone;
    int32_t noteIndex;
    bool waiting;
    int32_t start;  // first neighbour bin of an accepted note
};

TEST_F(NoteDetection, EdgeCases) {
    // Bins are 0.9765625 Hz apart, so peak 451 reads 440.4296875 Hz. Semitones count from 27.5 Hz
    // and noteIndex is the semitone modulo 12: 62 gives 2. The bottom edge lies between bins 26
    // and 25: 25.390625 Hz still counts as semitone 0, while bin 25 gives -1 and waits.
    const std::vector<DetectionCase> cases = {
        {"440 Hz", testsignals::Sine(440), 451, 440.4296875f, 48, 0, false, 446},
        {"82.41 Hz", testsignals::Sine(82.41), 84, 82.03125f, 19, 7, false, 80},
        {"27.5 Hz", testsignals::Sine(27.5), 28, 27.34375f, 0, 0, false, 24},
        {"25.4 Hz rounds up to A", testsignals::Sine(25.4), 26, 25.390625f, 0, 0, false, 24},
        {"24.5 Hz is below A", testsignals::Sine(24.5), 25, 0.0f, -1, 0, true, 0},
        {"1000 Hz reads B", testsignals::Sine(1000), 1024, 1000.0f, 62, 2, false, 1007},
        {"constant block", std::vector<int16_t>(FrameSamples, 1000), 3, 0.0f, -38, 0, true, 0},
    };
    for (const DetectionCase& c : cases) {
        const Analysed a = Analyse(c.block);
        const TunerReading& r = a.reading;
        EXPECT_EQ(a.peakBin, c.peakBin) << c.name;
        EXPECT_EQ(r.Waiting, c.waiting) << c.name;
        EXPECT_EQ(r.Semitone, c.semitone) << c.name;
        EXPECT_EQ(r.NoteIndex, c.noteIndex) << c.name;
        EXPECT_EQ(r.Frequency, c.frequency) << c.name;
        // The peak's magnitude over the sum of those two bins either side. The lowest peak in the
        // table is 3, so peakBin - 2 stays inside the spectrum.
        const float expectedQuality =
            BinMagnitudeOf(a.spectrum.data(), c.peakBin) / (BinMagnitudeOf(a.spectrum.data(), c.peakBin + 2) +
                                                            BinMagnitudeOf(a.spectrum.data(), c.peakBin - 2));
        EXPECT_EQ(r.Quality, expectedQuality) << c.name << ": the quality is kept in both outcomes";
        float largest = 0.0f;
        for (int j = 0; j < 10; ++j) {
            // The ten bins are placed by the note, not by the peak. 1000 Hz peaks at bin 1024 but
            // reads as the B at 987.77 Hz, near bin 1011, so its neighbours run from 1007 to 1016
            // and miss the peak. A waiting reading has zeros instead.
            const float expected = c.waiting ? 0.0f : BinMagnitudeOf(a.spectrum.data(), c.start + j);
            EXPECT_EQ(r.NeighbourBins[j], expected) << c.name << " neighbour " << j;
            largest = std::max(largest, expected);
        }
        EXPECT_EQ(r.NeighbourMax, largest) << c.name;
    }
}

TEST_F(NoteDetection, In440HzTheNoteBinsLeadTheMeter) {
    const TunerReading r = Analyse(testsignals::Sine(440)).reading;
    EXPECT_NEAR(r.Quality, 5.3f, 0.1f);
    // 440 Hz falls at bin 450.56. With neighbours starting at bin 446, bins 450 and 451 are
    // entries 4 and 5, and 451 is the nearer.
    EXPECT_EQ(r.NeighbourMax, r.NeighbourBins[5]);
    for (int j = 0; j < 10; ++j) {
        if (j != 4 && j != 5) {
            EXPECT_LT(r.NeighbourBins[j], r.NeighbourBins[4]) << "neighbour " << j;
        }
    }
}

TEST_F(NoteDetection, ZeroBlockWaitsWithoutAPeak) {
    const Analysed a = Analyse(std::vector<int16_t>(FrameSamples, 0));
    EXPECT_EQ(a.peakBin, 0);
    EXPECT_TRUE(a.reading.Waiting);
    EXPECT_EQ(a.reading.Quality, 0.0f);
    EXPECT_EQ(a.reading.Frequency, 0.0f);
    EXPECT_EQ(a.reading.NeighbourMax, 0.0f);
}

// Peaks below bin 2 have no bin two places down and no positive frequency: they wait, with quality 0,
// without reading outside the spectrum (the sanitizer build checks the reads).
TEST(ReadingOfSpectrum, PeaksBelowBinTwoWait) {
    const struct {
        int32_t onlyBin;
        int32_t peakBin;
    } cases[] = {{1, -1}, {3, 1}, {4095, 4093}};
    for (const auto& c : cases) {
        std::vector<ComplexValue> spectrum(FrameSamples, ComplexValue{0, 0});
        spectrum[c.onlyBin] = {3.0f, -4.0f};
        // Starts at a value no case expects, so a call that failed to store the peak would show.
        int32_t peakBin = 99;
        // The expected peak lies two bins below the only filled one. For bin 4095 that is 4093,
        // which is itself empty, so its quality is 0 divided by a non-zero neighbour.
        const TunerReading r = ReadingOfSpectrum(spectrum.data(), &peakBin);
        EXPECT_EQ(peakBin, c.peakBin) << "bin " << c.onlyBin;
        EXPECT_TRUE(r.Waiting) << "bin " << c.onlyBin;
        EXPECT_EQ(r.Quality, 0.0f) << "bin " << c.onlyBin;
        EXPECT_EQ(r.Frequency, 0.0f) << "bin " << c.onlyBin;
    }
}

TEST_F(NoteDetection, ProcessWideRecordsGiveTheSameReading) {
    std::vector<int16_t> block = testsignals::Sine(329.63);
    std::vector<ComplexValue> spectrum(FrameSamples);
    // DetectNote takes no arguments, so all three pointers must be set before the call.
    CaptureBlock = block.data();
    HannTable = hann.data();
    SpectrumBuffer = spectrum.data();
    const TunerReading viaRecords = DetectNote();
    // 329.63 Hz falls at bin 337.54, so 338 is the bin nearest the tone.
    const float magnitude = BinMagnitude(338);

    const Analysed direct = Analyse(block);
    const TunerReading& d = direct.reading;
    EXPECT_EQ(viaRecords.Frequency, d.Frequency);
    EXPECT_EQ(viaRecords.Quality, d.Quality);
    EXPECT_EQ(viaRecords.Semitone, d.Semitone);
    EXPECT_EQ(viaRecords.Waiting, d.Waiting);
    EXPECT_EQ(viaRecords.NeighbourMax, d.NeighbourMax);
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(viaRecords.NeighbourBins[j], d.NeighbourBins[j]) << j;
    }
    EXPECT_EQ(magnitude, BinMagnitudeOf(direct.spectrum.data(), 338));
    EXPECT_EQ(viaRecords.NoteIndex, 7);  // E
    // The pointers refer to locals and to this fixture's table, which die with the test. The
    // checks above are EXPECTs, so a mismatch does not skip this reset.
    CaptureBlock = nullptr;
    HannTable = nullptr;
    SpectrumBuffer = nullptr;
}

}  // namespace

namespace {

// The detection takes shortcuts (windowing straight into bit-reversed order, vector stages, kept
// twiddle factors): over many blocks it must read exactly what the plain steps read.
TEST_F(NoteDetection, SameReadingAsThePlainSteps) {
    testsignals::Lcg lcg{77};
    std::vector<int16_t> block(FrameSamples);
    std::vector<ComplexValue> fast(FrameSamples);
    std::vector<ComplexValue> plain(FrameSamples);
    for (int round = 0; round < 40; ++round) {
        // Gives 30.00 to 3929.99 Hz in steps of 0.01, below half of the 8000 Hz rate. The fixed
        // seed repeats the same 40 blocks on every run.
        const double hz = 30.0 + (lcg.Next() % 390000) / 100.0;
        const int noise = int(lcg.Next() % 20000);
        for (uint32_t i = 0; i < FrameSamples; ++i) {
            const double v = 8000.0 * std::sin(2.0 * M_PI * hz * i / 8000.0) +
                             (int(lcg.Next() % 20001) - 10000) * noise / 20000.0;
            block[i] = int16_t(std::clamp(std::lround(v), -32768L, 32767L));
        }
        int32_t fastPeak = 0;
        const TunerReading r = DetectNoteIn(block.data(), hann.data(), fast.data(), &fastPeak);
        for (uint32_t i = 0; i < FrameSamples; ++i) {
            // Both factors are narrowed to float before the multiplication. A product taken in
            // double and then narrowed could differ in its last bit and fail the byte comparison
            // below.
            plain[i] = {float(block[i]) * float(hann[i]), 0.0f};
        }
        ComplexFftReference(plain.data(), &FrameSamples, 1, +1);
        int32_t plainPeak = 0;
        const TunerReading p = ReadingOfSpectrum(plain.data(), &plainPeak);
        // Compares bytes, so even 0 and -0 count as different. It is an ASSERT because readings
        // from unequal spectra would say nothing more.
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), FrameSamples * sizeof(ComplexValue)), 0)
            << hz << " Hz";
        EXPECT_EQ(fastPeak, plainPeak);
        EXPECT_EQ(std::bit_cast<uint32_t>(r.Quality), std::bit_cast<uint32_t>(p.Quality));
        EXPECT_EQ(r.Semitone, p.Semitone);
        EXPECT_EQ(r.NeighbourMax, p.NeighbourMax);
    }
}

}  // namespace
