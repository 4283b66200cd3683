// The stride-1 stages eight butterflies at a time with AVX2, chosen at run time where the processor has
// it. Every lane performs the steps of fftsteps::Butterfly (no fused multiply-adds: the compiler may
// not contract across intrinsics with -ffp-contract=off), so the bits are those of the SSE2 and scalar
// stages.
#include "analysis/fft/FftStages.h"

#if defined(__x86_64__) || defined(__i386__)

#include "analysis/fft/FftAvx2Kernels.h"
#include "analysis/fft/FftTwiddles.h"

namespace fftstages::VELLORA_FFT_ISA {

VELLORA_AVX2 void WideStage(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign) {
    const StageTwiddles t = TwiddlesOf(half, sign);
    const uint32_t full = 2 * half;
    for (uint32_t row = 0; row < total; row += full) {
        for (uint32_t g = 0; g < half; g += 8) {
            const Twiddles w{_mm256_loadu_ps(t.wr8 + g), _mm256_loadu_ps(t.wi8 + g),
                             _mm256_loadu_ps(t.sum8 + g)};
            ComplexValue* top = data + row + g;
            Lanes a = Load(top);
            Lanes b = Load(top + half);
            Butterflies(a, b, w);
            Store(top, a);
            Store(top + half, b);
        }
    }
}

// Two tiles of eight at once, one per 128-bit lane, through the same steps as the SSE2 tile stages.
VELLORA_AVX2 void FirstThreeStages(ComplexValue* data, uint32_t total, int32_t sign) {
    const Twiddles w1 = BothTiles(1, sign);
    const Twiddles w2 = BothTiles(2, sign);
    const Twiddles w4 = BothTiles(4, sign);
    for (uint32_t tile = 0; tile < total; tile += 16) {
        ComplexValue* a = data + tile;
        ComplexValue* b = data + tile + 8;
        Lanes lo = LoadPair(a, b);
        Lanes hi = LoadPair(a + 4, b + 4);
        TileStages(lo, hi, w1, w2, w4);
        StorePair(a, b, lo);
        StorePair(a + 4, b + 4, hi);
    }
}

// Two stages in one pass (half and 2 * half) over rows of 4 * half: x0..x3 are the four quarters.
VELLORA_AVX2 void TwoWideStages(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign) {
    const StageTwiddles first = TwiddlesOf(half, sign);
    const StageTwiddles second = TwiddlesOf(2 * half, sign);
    for (uint32_t row = 0; row < total; row += 4 * half) {
        for (uint32_t g = 0; g < half; g += 8) {
            const Twiddles w1{_mm256_loadu_ps(first.wr8 + g), _mm256_loadu_ps(first.wi8 + g),
                              _mm256_loadu_ps(first.sum8 + g)};
            const Twiddles w2a{_mm256_loadu_ps(second.wr8 + g), _mm256_loadu_ps(second.wi8 + g),
                               _mm256_loadu_ps(second.sum8 + g)};
            const Twiddles w2b{_mm256_loadu_ps(second.wr8 + g + half), _mm256_loadu_ps(second.wi8 + g + half),
                               _mm256_loadu_ps(second.sum8 + g + half)};
            ComplexValue* p = data + row + g;
            Lanes x0 = Load(p);
            Lanes x1 = Load(p + half);
            Lanes x2 = Load(p + size_t{2} * half);
            Lanes x3 = Load(p + size_t{3} * half);
            Butterflies(x0, x1, w1);
            Butterflies(x2, x3, w1);
            Butterflies(x0, x2, w2a);
            Butterflies(x1, x3, w2b);
            Store(p, x0);
            Store(p + half, x1);
            Store(p + size_t{2} * half, x2);
            Store(p + size_t{3} * half, x3);
        }
    }
}

// The stages with half 1, 2, 4 and 8 over blocks of sixteen: the two tiles of eight ride in the two
// 128-bit lanes for the first three, then meet for the fourth.
VELLORA_AVX2 void FirstFourStages(ComplexValue* data, uint32_t total, int32_t sign) {
    const Twiddles w1 = BothTiles(1, sign);
    const Twiddles w2 = BothTiles(2, sign);
    const Twiddles w4 = BothTiles(4, sign);
    const StageTwiddles eight = TwiddlesOf(8, sign);
    const Twiddles w8{_mm256_loadu_ps(eight.wr), _mm256_loadu_ps(eight.wi), _mm256_loadu_ps(eight.sum)};
    for (uint32_t tile = 0; tile < total; tile += 16) {
        ComplexValue* a = data + tile;
        ComplexValue* b = data + tile + 8;
        Lanes lo = LoadPair(a, b);
        Lanes hi = LoadPair(a + 4, b + 4);
        TileStages(lo, hi, w1, w2, w4);
        // Half 8: tile a against tile b, in element order 0..7 across the lanes.
        Lanes top{_mm256_permute2f128_ps(lo.re, hi.re, 0x20), _mm256_permute2f128_ps(lo.im, hi.im, 0x20)};
        Lanes bottom{_mm256_permute2f128_ps(lo.re, hi.re, 0x31), _mm256_permute2f128_ps(lo.im, hi.im, 0x31)};
        Butterflies(top, bottom, w8);
        _mm256_storeu2_m128(&a[4].re, &a[0].re, _mm256_unpacklo_ps(top.re, top.im));
        _mm256_storeu2_m128(&a[6].re, &a[2].re, _mm256_unpackhi_ps(top.re, top.im));
        _mm256_storeu2_m128(&b[4].re, &b[0].re, _mm256_unpacklo_ps(bottom.re, bottom.im));
        _mm256_storeu2_m128(&b[6].re, &b[2].re, _mm256_unpackhi_ps(bottom.re, bottom.im));
    }
}

// The windowed block, written to bit-reversed places (see WindowPermuted in FftStages.h). Index bits
// (a: 3, b: 7, c: 3) go to (rev c, rev b, rev a): for each b the 8 x 8 products M[a][c] are transposed
// in registers, so that output line rev c (eight elements from rev b * 8) is M[rev k][c] for k = 0..7.
VELLORA_AVX2 void WindowPermuted(const int16_t* block, const double* hann, ComplexValue* spectrum) {
    const __m256 zero = _mm256_setzero_ps();
    for (uint32_t b = 0; b < 128; ++b) {
        __m256 t[8];
        WindowedLines(block, hann, b, t);
        const uint32_t rb = uint32_t(Reversed7[b]) * 8;
        for (uint32_t c = 0; c < 8; ++c) {
            float* line = &spectrum[Rev3[c] * 1024 + rb].re;
            const __m256 lo = _mm256_unpacklo_ps(t[c], zero);  // elements 0, 1 | 4, 5
            const __m256 hi = _mm256_unpackhi_ps(t[c], zero);  // elements 2, 3 | 6, 7
            _mm256_storeu_ps(line, _mm256_permute2f128_ps(lo, hi, 0x20));
            _mm256_storeu_ps(line + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
        }
    }
}

}  // namespace fftstages::VELLORA_FFT_ISA

namespace fftstages {
namespace isa = VELLORA_FFT_ISA;
#if defined(VELLORA_FFT_AVX512)
const EightLaneKernels Avx512Kernels =
#else
const EightLaneKernels Avx2Kernels =
#endif
    {&isa::WideStage,      &isa::FirstThreeStages,      &isa::FirstFourStages,    &isa::TwoWideStages,
     &isa::WindowPermuted, &isa::WindowFirstFourStages, &isa::TwoWideStagesSplit, &isa::LastStageFromSplit};
}  // namespace fftstages

#else  // no x86: never used (cpu::HasAvx2 is false)

namespace fftstages {
#if defined(VELLORA_FFT_AVX512)
const EightLaneKernels Avx512Kernels{};
#else
const EightLaneKernels Avx2Kernels{};
#endif
}  // namespace fftstages

#endif
