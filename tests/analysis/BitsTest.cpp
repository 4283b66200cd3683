// Exact bits of the arithmetic. Any drift from the prescribed float/double rounding (a fused
// multiply-add, a step done in the wrong precision, the exact 2pi, a reordered sum) changes them.
// The inputs are built from integers or from the C library's sin and cos (the pins hold for the
// glibc of Debian 12); the results must be the same at every optimisation level and -march.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "analysis/NoteDetection.h"
#include "analysis/fft/ComplexFft.h"
#include "analysis/fft/FftTesting.h"
#include "tests/support/Signals.h"

namespace {

uint64_t Fnv1a(const void* data, size_t bytes) {
    uint64_t h = 1469598103934665603ULL;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        h = (h ^ p[i]) * 1099511628211ULL;
    }
    return h;
}

uint32_t Bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

TEST(Bits, Transform8192) {
    const uint32_t n = 8192;
    for (auto kernels : {fftstages::Kernels::Best, fftstages::Kernels::Avx2, fftstages::Kernels::Sse2,
                         fftstages::Kernels::Sse2Uncached}) {
        fftstages::UseKernels(kernels);
        for (auto* transform : {&ComplexFft, &ComplexFftReference}) {
            std::vector<ComplexValue> v = testsignals::Noise(n, 2024);
            transform(v.data(), &n, 1, +1);
            EXPECT_EQ(Fnv1a(v.data(), v.size() * sizeof(ComplexValue)), 0x93090e5415bf53bbULL);
            EXPECT_EQ(Bits(v[1].re), 0xc1ca52bau);
            EXPECT_EQ(Bits(v[1].im), 0xc301465cu);
        }
    }
    fftstages::UseKernels(fftstages::Kernels::Best);
}

TEST(Bits, HannTable) {
    std::vector<double> hann(FrameSamples);
    BuildHannTable(hann.data(), FrameSamples);
    EXPECT_EQ(Fnv1a(hann.data(), hann.size() * sizeof(double)), 0x0c3f668ba079afdcULL);
}

TEST(Bits, Reading440) {
    for (auto kernels : {fftstages::Kernels::Best, fftstages::Kernels::Avx2, fftstages::Kernels::Sse2,
                         fftstages::Kernels::Sse2Uncached}) {
        fftstages::UseKernels(kernels);
        std::vector<double> hann(FrameSamples);
        BuildHannTable(hann.data(), FrameSamples);
        std::vector<ComplexValue> spectrum(FrameSamples);
        const auto block = testsignals::Sine(440);
        const TunerReading r = DetectNoteIn(block.data(), hann.data(), spectrum.data());
        EXPECT_EQ(Bits(r.Frequency), 0x43dc3700u);  // 440.4296875
        EXPECT_EQ(Bits(r.Quality), 0x40aa1c15u);
        EXPECT_EQ(r.Semitone, 48);
        EXPECT_EQ(r.NoteIndex, 0);
        EXPECT_FALSE(r.Waiting);
        const uint32_t neighbours[10] = {0x478aa5e1u, 0x48168de3u, 0x48dc0771u, 0x4a2eda9au, 0x4b7e2e40u,
                                         0x4b89adabu, 0x4a7ce6eeu, 0x49015c00u, 0x4827ccd5u, 0x479683eeu};
        for (int j = 0; j < 10; ++j) {
            EXPECT_EQ(Bits(r.NeighbourBins[j]), neighbours[j]) << "neighbour " << j;
        }
        EXPECT_EQ(Bits(r.NeighbourMax), 0x4b89adabu);
    }
    fftstages::UseKernels(fftstages::Kernels::Best);
}

}  // namespace
