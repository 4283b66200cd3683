// The pure parts of the reference tone and the link's wave format: the press-to-pitch mapping with its
// prescribed float/double steps, the synthesised buffer, and the format record.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioLink.h"
#include "audio/ReferenceTone.h"
#include "display/ScreenLayout.h"

namespace {

// The scale step of a 240-pixel-wide client area, as the layout computes it.
float Step240() {
    return ComputeScreenLayout(RECT{0, 0, 240, 294}).ToneScaleStep;
}

struct MappingCase {
    const char* name;
    int32_t offset;
    int32_t gridSteps;
    uint32_t periods;
    float tone;
};

void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << c.name << " (offset " << c.offset << ": " << c.gridSteps << " steps, " << c.periods << " periods, "
        << c.tone << " Hz)";
}

class ToneMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ToneMappingTest, PressMapsOntoTheFrequencyGrid) {
    const MappingCase& c = GetParam();
    const ToneMapping mapping = MapToneFrequency(c.offset, Step240());
    EXPECT_EQ(mapping.GridSteps, c.gridSteps);
    EXPECT_EQ(mapping.Periods, c.periods);
    EXPECT_EQ(std::bit_cast<uint32_t>(mapping.ToneFrequency), std::bit_cast<uint32_t>(c.tone))
        << "tone " << mapping.ToneFrequency << " expected " << c.tone;
    // Whole periods per buffer, and never above the point of the scale under the press.
    EXPECT_EQ(mapping.ToneFrequency, static_cast<float>(mapping.Periods) * 0.9765625f);
    EXPECT_LE(mapping.ToneFrequency, mapping.ScaleFrequency);
}

INSTANTIATE_TEST_SUITE_P(Keyboard240, ToneMappingTest,
                         ::testing::Values(MappingCase{"OnePixel", 1, 8469, 10, 9.765625f},
                                           MappingCase{"Middle", 120, 448694, 560, 546.875f},
                                           MappingCase{"Sixty", 60, 60627, 75, 73.2421875f},
                                           MappingCase{"LastInside", 239, 23769678, 29712, 29015.625f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToneMapping, ScaleStartsAtTenHertz) {
    const float step = Step240();
    EXPECT_FLOAT_EQ(MapToneFrequency(0, step).ScaleFrequency, 10.0f);
    EXPECT_NEAR(MapToneFrequency(120, step).ScaleFrequency, 547.72f, 0.01f);
}

// Sum, FNV-1a hash over the little-endian samples, and peak magnitude of one synthesised buffer.
struct BufferDigest {
    int64_t sum = 0;
    uint32_t hash = 2166136261u;
    int peak = 0;
};

BufferDigest Digest(const std::vector<int16_t>& samples) {
    BufferDigest d;
    for (int16_t s : samples) {
        d.sum += s;
        const auto u = static_cast<uint16_t>(s);
        for (uint8_t byte : {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)})
            d.hash = (d.hash ^ byte) * 16777619u;
        d.peak = std::max(d.peak, s < 0 ? -static_cast<int>(s) : static_cast<int>(s));
    }
    return d;
}

// Fills a buffer of `samples` samples at `rate` through the link's output buffer pointer.
std::vector<int16_t> Synthesise(float frequency, uint32_t samples = 8192, uint32_t rate = 8000) {
    std::vector<int16_t> buffer(samples, 0x5A5A);
    AudioLink.OutputData = buffer.data();
    AudioLink.BufferSamples = samples;
    AudioLink.SampleRate = rate;
    FillToneBuffer(frequency);
    AudioLink.OutputData = nullptr;
    return buffer;
}

struct ToneBufferCase {
    const char* name;
    float frequency;
    int64_t sum;
    uint32_t hash;
    int peak;
};

void PrintTo(const ToneBufferCase& c, std::ostream* os) {
    *os << c.name << " (" << c.frequency << " Hz: sum " << c.sum << ", hash 0x" << std::hex << c.hash
        << std::dec << ", peak " << c.peak << ")";
}

class ToneBufferTest : public ::testing::TestWithParam<ToneBufferCase> {};

TEST_P(ToneBufferTest, BufferMatchesItsPinnedDigest) {
    const ToneBufferCase& c = GetParam();
    const std::vector<int16_t> buffer = Synthesise(c.frequency);
    const BufferDigest d = Digest(buffer);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_LE(d.peak, 32750);
    EXPECT_EQ(d.peak, c.peak);
    EXPECT_EQ(d.sum, c.sum);
    EXPECT_EQ(d.hash, c.hash) << std::hex << "hash 0x" << d.hash;
}

INSTANTIATE_TEST_SUITE_P(Presses, ToneBufferTest,
                         ::testing::Values(ToneBufferCase{"Lowest", 9.765625f, -13, 0x939944c0u, 32749},
                                           ToneBufferCase{"Middle", 546.875f, 84, 0x70d5c24du, 32749},
                                           ToneBufferCase{"Sixty", 73.2421875f, -16, 0x64f1c5a7u, 32749},
                                           ToneBufferCase{"Aliased", 29015.625f, -2936, 0x66a07db5u, 32749}),
                         [](const auto& info) { return std::string(info.param.name); });

// A buffer of m periods has about 2 m sign changes: the pitch is the one asked for.
TEST(ToneBuffer, HoldsWholePeriodsOfTheTone) {
    const std::vector<int16_t> buffer = Synthesise(546.875f);
    int changes = 0;
    for (size_t i = 1; i < buffer.size(); ++i) changes += (buffer[i - 1] < 0) != (buffer[i] < 0);
    EXPECT_NEAR(changes, 2 * 560, 2);
}

TEST(ToneBuffer, NoBufferNoWrite) {
    AudioLink.OutputData = nullptr;
    AudioLink.BufferSamples = 8192;
    FillToneBuffer(440.0f);  // must not touch memory
    SUCCEED();
}

TEST(WaveFormat, FieldsForTheMeasurementRate) {
    AudioLink.SampleRate = 8000;
    const WAVEFORMATEX f = LinkWaveFormat();
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 8000u);
    EXPECT_EQ(f.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(f.nBlockAlign, 2);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.cbSize, 0);
}

}  // namespace
