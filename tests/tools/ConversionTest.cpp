#include <gtest/gtest.h>
#include <samplerate.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BlockReading.h"
#include "Engine.h"
#include "PreciseRate.h"
#include "ThreadPool.h"
#include "analysis/NoteDetection.h"
#include "analysis/pitch/PitchTracker.h"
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

// The engine's converted stream: with a pool (whole segments on its threads) or without one (each
// segment converted as the input comes), pushed in chunks whose sizes follow `chunk`.
std::vector<int16_t> EngineStream(const std::vector<float>& sound, int rate, int outputRate,
                                  analyse::ThreadPool* pool, const std::function<size_t(size_t)>& chunk,
                                  std::vector<size_t>* afterPush = nullptr) {
    std::vector<int16_t> out;
    analyse::EngineSettings settings;
    settings.rate = rate;
    settings.outputRate = outputRate;
    settings.blocks = false;
    analyse::Engine engine(
        settings, {{}, [&out](const std::vector<int16_t>& s) { out.insert(out.end(), s.begin(), s.end()); }},
        pool);
    for (size_t at = 0, i = 0; at < sound.size(); ++i) {
        const size_t n = std::min(chunk(i), sound.size() - at);
        EXPECT_TRUE(engine.Push(sound.data() + at, n));
        at += n;
        if (afterPush != nullptr) {
            afterPush->push_back(out.size());
        }
    }
    EXPECT_TRUE(engine.Finish());
    return out;
}

// Converting each segment as its input comes gives the very samples of whole segments, whatever the
// chunks, for lengths that end just before, on and after a segment's end and its context, and for
// other output rates.
TEST(Conversion, LiveSegmentsAreTheSegmentsBitForBit) {
    analyse::ThreadPool pool(3);
    const struct {
        int rate, outputRate;
    } rates[] = {{44100, 8000},  {48000, 8000},  {11025, 8000},  {7999, 8000},   {192000, 8000},
                 {96000, 48000}, {44100, 16000}, {22050, 16000}, {999983, 8000}, {1000, 8000}};
    for (const auto& r : rates) {
        const signals::SegmentPlan plan = signals::PlanSegments(r.rate, r.outputRate);
        for (const uint64_t length :
             {plan.inputPerSegment * 2 + plan.context, plan.inputPerSegment * 2 + plan.context + 1,
              plan.inputPerSegment + plan.context - 1, plan.inputPerSegment - plan.context,
              plan.inputPerSegment * 3 + 777, uint64_t(100)}) {
            std::vector<float> sound(length);
            uint32_t lcg = 11;
            for (size_t i = 0; i < sound.size(); ++i) {
                lcg = lcg * 1664525u + 1013904223u;
                sound[i] = float(9000.0 * std::sin(double(i) * 0.021) + double(int32_t(lcg >> 20) - 2048));
            }
            const auto whole = EngineStream(sound, r.rate, r.outputRate, &pool, [](size_t) { return 16384; });
            uint32_t seed = 3;
            const auto live = EngineStream(sound, r.rate, r.outputRate, nullptr, [&seed](size_t) {
                seed = seed * 1664525u + 1013904223u;
                return size_t(1 + (seed >> 16) % 5000);
            });
            EXPECT_EQ(live, whole) << r.rate << " to " << r.outputRate << ", " << length << " samples";
            EXPECT_NEAR(double(live.size()), double(length) * r.outputRate / r.rate, 1.0) << r.rate;
        }
    }
}

// Without a pool the converted samples come as the input does: after each push of 10 ms, all but the
// converter's own look-ahead (its filter and blocks, under 0.2 s at every rate) has come out.
TEST(Conversion, LiveSamplesComeWithEveryPush) {
    for (const int rate : {16000, 22050, 44100, 48000, 96000}) {
        std::vector<float> sound(size_t(rate) * 3, 100.0f);
        std::vector<size_t> afterPush;
        EngineStream(
            sound, rate, 8000, nullptr, [rate](size_t) { return size_t(rate / 100); }, &afterPush);
        double worst = 0.0;
        for (size_t i = 20; i < afterPush.size(); ++i) {
            worst = std::max(worst, double(i + 1) * 0.01 - double(afterPush[i]) / 8000.0);
        }
        EXPECT_LT(worst, 0.2) << rate;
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

namespace {

// The precise path at a rate other than 8000/s: the choice of rate, the hop in the tracker's samples,
// and the stream converted to that rate reaching a tracker made for it, one reading every 10 ms.
TEST(PreciseRate, TheInputsOwnRateUpTo48kHzAndTheHopInItsSamples) {
    for (const auto& [in, out] : {std::pair{8000, 8000},
                                  {11025, 11025},
                                  {44100, 44100},
                                  {48000, 48000},
                                  {96000, 48000},
                                  {192000, 48000}}) {
        EXPECT_EQ(analyse::NativePreciseRate(in), out) << in;
    }
    for (const auto& [rate, hop, expected] : {std::tuple{8000, 80u, 80u},
                                              {16000, 80u, 160u},
                                              {44100, 80u, 441u},
                                              {48000, 8u, 48u},
                                              {22050, 80u, 221u}}) {
        analyse::EngineSettings s;
        s.outputRate = rate;
        s.hop = hop;
        const pitch::PitchConfig config = analyse::PreciseTrackerConfig(s);
        EXPECT_EQ(config.hop, expected) << rate;
        EXPECT_EQ(config.rate, double(rate));
    }
}

TEST(PreciseRate, AStreamAtAnotherRateReachesATrackerMadeForIt) {
    constexpr int kRate = 48000;
    std::vector<float> sound(size_t(kRate) * 2);
    for (size_t i = 0; i < sound.size(); ++i) {
        sound[i] = float(12000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / kRate));
    }
    for (const int outputRate : {8000, 16000, 48000}) {
        analyse::EngineSettings s;
        s.rate = kRate;
        s.outputRate = outputRate;
        s.hop = 80;
        s.blocks = false;
        pitch::PitchTracker tracker(analyse::PreciseTrackerConfig(s));
        std::vector<pitch::PitchReading> readings;
        uint64_t converted = 0;
        analyse::Engine engine(s,
                               {{},
                                [&](const std::vector<int16_t>& samples) {
                                    converted += samples.size();
                                    tracker.Push(samples);
                                    while (auto r = tracker.Next()) {
                                        readings.push_back(*r);
                                    }
                                }},
                               nullptr);
        ASSERT_TRUE(engine.Push(sound.data(), sound.size()));
        ASSERT_TRUE(engine.Finish());
        EXPECT_EQ(converted, 2u * uint64_t(outputRate)) << outputRate;
        ASSERT_EQ(readings.size(), 200u) << outputRate;
        EXPECT_NEAR(readings[150].time_s, 1.51, 1e-9) << outputRate;
    }
}

}  // namespace
