// The analyser's rate converter against the sinc converter it replaced: tones in the band the tuner
// reads must come through at their level, tones above 4 kHz must not fold back into it, and neither may
// be worse than with the old converter on the same tone.
#include <gtest/gtest.h>
#include <samplerate.h>

#include <cmath>
#include <string>
#include <vector>

#include "signals/Conversion.h"

namespace {

constexpr double kAmplitude = 20000.0;
constexpr double kSeconds = 2.0;

std::vector<float> Tone(double hz, int rate) {
    std::vector<float> v(size_t(kSeconds * rate));
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] = float(kAmplitude * std::sin(2.0 * M_PI * hz * double(i) / rate));
    }
    return v;
}

std::vector<double> Converted(const std::vector<float>& in, int rate) {
    std::vector<int16_t> out;
    std::string error;
    const signals::SegmentPlan whole{uint64_t(in.size()), 0, 0, rate};
    EXPECT_TRUE(signals::ConvertSegment(whole, 0, 0, in, true, out, error)) << error;
    return {out.begin(), out.end()};
}

// The old converter, unrounded.
std::vector<double> ConvertedBySinc(const std::vector<float>& in, int rate) {
    std::vector<float> out(in.size() * 8000 / size_t(rate) + 64);
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = long(in.size());
    d.data_out = out.data();
    d.output_frames = long(out.size());
    d.src_ratio = 8000.0 / rate;
    d.end_of_input = 1;
    EXPECT_EQ(src_simple(&d, SRC_SINC_FASTEST, 1), 0);
    return {out.begin(), out.begin() + d.output_frames_gen};
}

// Level of the output's middle half relative to the input tone, in dB: the amplitude of a
// least-squares sinusoid at `hz` for pass-band tones, the whole RMS (as an amplitude) for stop-band tones.
double LevelDb(const std::vector<double>& out, double hz, bool fit) {
    double yc = 0.0, ys = 0.0, cc = 0.0, ss = 0.0, cs = 0.0, power = 0.0;
    const size_t from = out.size() / 4;
    const size_t to = out.size() * 3 / 4;
    for (size_t i = from; i < to; ++i) {
        const double c = std::cos(2.0 * M_PI * hz * double(i) / 8000.0);
        const double s = std::sin(2.0 * M_PI * hz * double(i) / 8000.0);
        yc += out[i] * c;
        ys += out[i] * s;
        cc += c * c;
        ss += s * s;
        cs += c * s;
        power += out[i] * out[i];
    }
    const double det = cc * ss - cs * cs;
    const double a = (yc * ss - ys * cs) / det;
    const double b = (ys * cc - yc * cs) / det;
    const double amplitude = fit ? std::hypot(a, b) : std::sqrt(2.0 * power / double(to - from));
    return 20.0 * std::log10(std::max(amplitude, 1e-9) / kAmplitude);
}

struct ToneCase {
    int rate;
    double hz;
};

std::string Name(const testing::TestParamInfo<ToneCase>& info) {
    return std::to_string(info.param.rate) + "_" + std::to_string(int(info.param.hz)) + "Hz";
}

class PassBand : public testing::TestWithParam<ToneCase> {};

// Within 0.01 dB up to 3.5 kHz (the tuner's notes and their first partials).
TEST_P(PassBand, TonesKeepTheirLevel) {
    const auto [rate, hz] = GetParam();
    const std::vector<float> in = Tone(hz, rate);
    const double ours = LevelDb(Converted(in, rate), hz, true);
    const double old = LevelDb(ConvertedBySinc(in, rate), hz, true);
    EXPECT_NEAR(ours, 0.0, 0.01) << hz << " Hz at " << rate << "/s (old converter: " << old << " dB)";
    EXPECT_LE(std::fabs(ours), std::fabs(old) + 0.005) << "old converter: " << old << " dB";
}

INSTANTIATE_TEST_SUITE_P(Tones, PassBand,
                         testing::Values(ToneCase{44100, 41.2}, ToneCase{44100, 440}, ToneCase{44100, 1318.5},
                                         ToneCase{44100, 2637}, ToneCase{44100, 3500}, ToneCase{48000, 110},
                                         ToneCase{48000, 3000}, ToneCase{22050, 880}, ToneCase{11025, 3300},
                                         ToneCase{96000, 196}),
                         Name);

class StopBand : public testing::TestWithParam<ToneCase> {};

// Above the output's 4 kHz nothing folds back louder than the 16-bit rounding (about -90 dB here).
TEST_P(StopBand, TonesAboveTheBandDoNotFoldBack) {
    const auto [rate, hz] = GetParam();
    const std::vector<float> in = Tone(hz, rate);
    const double ours = LevelDb(Converted(in, rate), hz, false);
    const double old = LevelDb(ConvertedBySinc(in, rate), hz, false);
    EXPECT_LT(ours, -85.0) << hz << " Hz at " << rate << "/s (old converter: " << old << " dB)";
    EXPECT_LE(ours, old + 1.0) << "old converter: " << old << " dB";
}

INSTANTIATE_TEST_SUITE_P(Tones, StopBand,
                         testing::Values(ToneCase{44100, 4400}, ToneCase{44100, 5000}, ToneCase{44100, 7900},
                                         ToneCase{44100, 12000}, ToneCase{44100, 20000},
                                         ToneCase{48000, 4500}, ToneCase{48000, 16000}, ToneCase{22050, 6000},
                                         ToneCase{96000, 30000}),
                         Name);

}  // namespace
