/*
 * Checks the numeric steps between a decoder and a reading: rounding to 16 bits, conversion to
 * 8000/s in segments, and the refined frequency with its distance in cents. The segment test sends
 * one sound down two paths, a single ConvertSegment call and RunEngine over a VectorDecoder, and
 * compares the samples. The reading tests skip conversion and fill blocks directly at 8000/s.
 */
#include <gtest/gtest.h>
#include <samplerate.h>

#include <cmath>
#include <string>
#include <vector>

#include "BlockReading.h"
#include "Engine.h"
#include "analysis/NoteDetection.h"
#include "signals/AudioInput.h"
#include "signals/Conversion.h"

namespace {

using signals::ToSample;

// Halves go to the even neighbour, so 2.5 gives 2. Values beyond the 16-bit range, infinities
// included, stop at its ends, and NaN becomes 0.
TEST(Conversion, SamplesRoundAndSaturate) {
    const struct {
        float in;
        int16_t out;
    } cases[] = {{0.4f, 0},     {0.6f, 1},           {-0.6f, -1},     {2.5f, 2},         {32766.7f, 32767},
                 {1e9f, 32767}, {-32768.4f, -32768}, {-1e9f, -32768}, {INFINITY, 32767}, {-INFINITY, -32768},
                 {NAN, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ToSample(c.in), c.out) << c.in;
    }
}

// A decoder over a vector, at any rate.
class VectorDecoder : public signals::Decoder {
  public:
    VectorDecoder(std::vector<float> samples, int rate) : samples_(std::move(samples)) { sampleRate_ = rate; }
    // Returns fewer samples than asked near the end and 0 once all are read, which marks the end
    // of the sound.
    size_t Read(float* out, size_t max) override {
        const size_t n = std::min(max, samples_.size() - pos_);
        std::copy(samples_.begin() + long(pos_), samples_.begin() + long(pos_ + n), out);
        pos_ += n;
        return n;
    }

  private:
    std::vector<float> samples_;
    size_t pos_ = 0;
};

// Converting in segments must give the samples of one converter over the whole sound (up to the last
// bit of rounding): a segment placed one sample off, a lost or doubled stretch, shows at once.
TEST(Conversion, SegmentsJoinSeamlessly) {
    for (int rate : {44100, 48000, 11025, 22050, 192000, 7999}) {
        // The extra 777 samples keep the length from being a whole number of seconds. At 192000/s,
        // 3 s keep the vector small.
        std::vector<float> sound(size_t(rate) * (rate > 100000 ? 3 : 13) + 777);
        uint32_t lcg = 5;
        for (size_t i = 0; i < sound.size(); ++i) {
            lcg = lcg * 1664525u + 1013904223u;
            // The top 12 bits give noise from -2048 to 2047 on a sine of 8000, so the sum never
            // clips. The noise makes a shift by one sample visible, and the fixed seed repeats it
            // on each run.
            sound[i] = float(8000.0 * std::sin(double(i) * 0.013) + double(int32_t(lcg >> 20) - 2048));
        }
        std::vector<int16_t> whole;
        std::string error;
        const signals::SegmentPlan single{uint64_t(sound.size()), 0, 0, rate};
        ASSERT_TRUE(signals::ConvertSegment(single, 0, 0, sound, true, whole, error)) << error;

        std::vector<int16_t> segmented;
        VectorDecoder decoder(sound, rate);
        analyse::EngineSettings settings;
        analyse::EngineCallbacks callbacks{{}, [&segmented](const std::vector<int16_t>& s) {
                                               // Pieces are joined in the order they are delivered,
                                               // so segments arriving out of order would fail the
                                               // comparison.
                                               segmented.insert(segmented.end(), s.begin(), s.end());
                                           }};
        EXPECT_EQ(analyse::RunEngine(decoder, settings, callbacks, nullptr), "");
        ASSERT_EQ(segmented.size(), whole.size()) << rate;
        int worst = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            worst = std::max(worst, std::abs(int(segmented[i]) - int(whole[i])));
        }
        EXPECT_LE(worst, 1) << rate;
    }
}

// refined_hz: within 0.1 cent for steady pure tones from 40 to 2000 Hz.
TEST(Readings, RefinedFrequencyWithinATenthOfACent) {
    std::vector<double> hann(FrameSamples);
    BuildHannTable(hann.data(), FrameSamples);
    std::vector<ComplexValue> spectrum(FrameSamples);
    std::vector<int16_t> block(FrameSamples);
    double worst = 0.0;
    // Each step is about 23.6 cents, so the tones fall at many different places between two bins.
    for (double hz = 40.0; hz <= 2000.0; hz *= 1.0137) {
        for (uint32_t i = 0; i < FrameSamples; ++i) {
            block[i] = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * hz * i / 8000.0 + 0.3)));
        }
        const analyse::BlockRow row =
            analyse::AnalyseBlock(block.data(), hann.data(), spectrum.data(), 440.0);
        ASSERT_TRUE(row.refinedHz.has_value()) << hz;
        const double cents = 1200.0 * std::log2(*row.refinedHz / hz);
        worst = std::max(worst, std::fabs(cents));
        EXPECT_LT(std::fabs(cents), 0.1) << hz << " Hz read as " << *row.refinedHz;
    }
    RecordProperty("worst_cents", std::to_string(worst));
}

TEST(Readings, CentsFromTheNearestNote) {
    EXPECT_NEAR(analyse::CentsFromNearestNote(440.0, 440.0), 0.0, 1e-9);
    // 0.3 of a semitone up reads as +30 cents; at 0.7 the next note is nearer, so the result is
    // -30.
    EXPECT_NEAR(analyse::CentsFromNearestNote(440.0 * std::pow(2.0, 0.3 / 12), 440.0), 30.0, 1e-9);
    EXPECT_NEAR(analyse::CentsFromNearestNote(440.0 * std::pow(2.0, 0.7 / 12), 440.0), -30.0, 1e-9);
    // The frequency is rounded to four decimals, hence the wider tolerance.
    EXPECT_NEAR(analyse::CentsFromNearestNote(261.6256, 440.0), 0.0, 1e-3);  // middle C
}

}  // namespace
