// The note detection's first pass with AVX2: window the block, put it in bit-reversed order and run
// the stages with half 1, 2, 4 and 8, all in registers, writing each element once. The values are
// those of WindowPermuted followed by the first four stages (same operations on the same values).
#include "analysis/fft/FftStages.h"

#if defined(__x86_64__) || defined(__i386__)

#include "analysis/fft/FftAvx2Kernels.h"
#include "analysis/fft/FftTwiddles.h"

namespace fftstages::VELLORA_FFT_ISA {
namespace {

// TileStages on a tile whose imaginary parts are all +0, as the windowed samples are, with the steps
// whose results that fixes left out. The twiddles of the stages with half 1 and 2 have wi >= +0, so
// every bottom.im * wi is +0 and (with finite values, x - (+0) = x for every x, -0 included):
//   half 1 (wr = sum = 1, wi = +0): p1 = bre, so tre = bre; p3 - p1 = (+0 + bre) - bre = +0 for every
//     finite bre (a -0 too), so tim = +0 and the imaginary parts stay +0;
//   half 2: tre = p1 = bre * wr; tim = single(double(p3) - double(p1)), which is the single difference
//     p3 - p1 (see Butterflies); the new imaginary parts are +0 + tim and +0 - tim.
// The remaining operations are the same as in TileStages, so the values are the same bits.
VELLORA_AVX2 inline void RealTileStages(Lanes& lo, Lanes& hi, const Twiddles& w2, const Twiddles& w4) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 even = _mm256_shuffle_ps(lo.re, hi.re, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 odd = _mm256_shuffle_ps(lo.re, hi.re, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 sum = _mm256_add_ps(even, odd);
    const __m256 difference = _mm256_sub_ps(even, odd);
    const __m256 re0 = _mm256_unpacklo_ps(sum, difference);
    const __m256 re1 = _mm256_unpackhi_ps(sum, difference);
    const __m256 topRe = LowHalves(re0, re1);
    const __m256 bottomRe = HighHalves(re0, re1);
    const __m256 p1 = _mm256_mul_ps(bottomRe, w2.wr);
    const __m256 p3 = _mm256_mul_ps(_mm256_add_ps(zero, bottomRe), w2.sum);
    const __m256 tim = _mm256_sub_ps(p3, p1);
    const Lanes top{_mm256_add_ps(topRe, p1), _mm256_add_ps(zero, tim)};
    const Lanes bottom{_mm256_sub_ps(topRe, p1), _mm256_sub_ps(zero, tim)};
    lo = {LowHalves(top.re, bottom.re), LowHalves(top.im, bottom.im)};
    hi = {HighHalves(top.re, bottom.re), HighHalves(top.im, bottom.im)};
    Butterflies(lo, hi, w4);
}

}  // namespace

VELLORA_AVX2 void WindowFirstFourStages(const int16_t* block, const double* hann, ComplexValue* spectrum) {
    const Twiddles w2 = BothTiles(2, +1);
    const Twiddles w4 = BothTiles(4, +1);
    const StageTwiddles eight = TwiddlesOf(8, +1);
    const Twiddles w8{_mm256_loadu_ps(eight.wr), _mm256_loadu_ps(eight.wi), _mm256_loadu_ps(eight.sum)};
    const __m256 zero = _mm256_setzero_ps();
    // Output lines rb and rb + 1 (rb even) come from input groups rev rb and rev rb + 64; together
    // they are the blocks of sixteen the first four stages work on.
    for (uint32_t rb = 0; rb < 128; rb += 2) {
        const uint32_t b = Reversed7[rb];
        __m256 first[8];
        __m256 second[8];
        WindowedLines(block, hann, b, first);
        WindowedLines(block, hann, b + 64, second);
        for (uint32_t c = 0; c < 8; ++c) {
            ComplexValue* a = spectrum + size_t{Rev3[c]} * 1024 + size_t{rb} * 8;
            ComplexValue* bb = a + 8;
            Lanes lo{_mm256_permute2f128_ps(first[c], second[c], 0x20), zero};
            Lanes hi{_mm256_permute2f128_ps(first[c], second[c], 0x31), zero};
            RealTileStages(lo, hi, w2, w4);
            Lanes top{_mm256_permute2f128_ps(lo.re, hi.re, 0x20), _mm256_permute2f128_ps(lo.im, hi.im, 0x20)};
            Lanes bottom{_mm256_permute2f128_ps(lo.re, hi.re, 0x31),
                         _mm256_permute2f128_ps(lo.im, hi.im, 0x31)};
            Butterflies(top, bottom, w8);
            _mm256_storeu2_m128(&a[4].re, &a[0].re, _mm256_unpacklo_ps(top.re, top.im));
            _mm256_storeu2_m128(&a[6].re, &a[2].re, _mm256_unpackhi_ps(top.re, top.im));
            _mm256_storeu2_m128(&bb[4].re, &bb[0].re, _mm256_unpacklo_ps(bottom.re, bottom.im));
            _mm256_storeu2_m128(&bb[6].re, &bb[2].re, _mm256_unpackhi_ps(bottom.re, bottom.im));
        }
    }
}

}  // namespace fftstages::VELLORA_FFT_ISA

#endif
