// The note detection's passes with AVX2. The first windows the block, puts it in bit-reversed order and
// runs the stages with half 1, 2, 4 and 8, all in registers, writing each element once; the values are
// those of WindowPermuted followed by the first four stages (same operations on the same values). The
// others run the remaining stages two at a time, the last one alone, as FftStagesAvx2.cpp does.
#include "analysis/fft/FftStages.h"

#if defined(__x86_64__) || defined(__i386__)

#include "analysis/fft/FftAvx2Kernels.h"
#include "analysis/fft/FftTwiddles.h"

namespace fftstages::VELLORA_FFT_ISA {
namespace {

// Between its passes the detection's transform keeps each run of eight elements split: the eight real
// parts, then the eight imaginary parts, in element order. The butterflies work on split registers, so
// this saves the shuffles of every load and store but the last.
VELLORA_AVX2 inline Lanes LoadSplit(const ComplexValue* p) {
    const float* f = &p[0].re;
    return {_mm256_loadu_ps(f), _mm256_loadu_ps(f + 8)};
}
VELLORA_AVX2 inline void StoreSplit(ComplexValue* p, const Lanes& v) {
    float* f = &p[0].re;
    _mm256_storeu_ps(f, v.re);
    _mm256_storeu_ps(f + 8, v.im);
}
VELLORA_AVX2 inline void StoreInterleaved(ComplexValue* p, const Lanes& v) {
    const __m256 lo = _mm256_unpacklo_ps(v.re, v.im);  // elements 0, 1 | 4, 5
    const __m256 hi = _mm256_unpackhi_ps(v.re, v.im);  // elements 2, 3 | 6, 7
    _mm256_storeu_ps(&p[0].re, _mm256_permute2f128_ps(lo, hi, 0x20));
    _mm256_storeu_ps(&p[4].re, _mm256_permute2f128_ps(lo, hi, 0x31));
}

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
            StoreSplit(a, top);
            StoreSplit(bb, bottom);
        }
    }
}

VELLORA_AVX2 void TwoWideStagesSplit(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign) {
    const StageTwiddles first = TwiddlesOf(half, sign);
    const StageTwiddles second = TwiddlesOf(2 * half, sign);
    for (uint32_t row = 0; row < total; row += 4 * half) {
        for (uint32_t g = 0; g < half; g += 8) {
            const Twiddles w1{_mm256_loadu_ps(first.wr + g), _mm256_loadu_ps(first.wi + g),
                              _mm256_loadu_ps(first.sum + g)};
            const Twiddles w2a{_mm256_loadu_ps(second.wr + g), _mm256_loadu_ps(second.wi + g),
                               _mm256_loadu_ps(second.sum + g)};
            const Twiddles w2b{_mm256_loadu_ps(second.wr + g + half), _mm256_loadu_ps(second.wi + g + half),
                               _mm256_loadu_ps(second.sum + g + half)};
            ComplexValue* p = data + row + g;
            Lanes x0 = LoadSplit(p);
            Lanes x1 = LoadSplit(p + half);
            Lanes x2 = LoadSplit(p + size_t{2} * half);
            Lanes x3 = LoadSplit(p + size_t{3} * half);
            Butterflies(x0, x1, w1);
            Butterflies(x2, x3, w1);
            Butterflies(x0, x2, w2a);
            Butterflies(x1, x3, w2b);
            StoreSplit(p, x0);
            StoreSplit(p + half, x1);
            StoreSplit(p + size_t{2} * half, x2);
            StoreSplit(p + size_t{3} * half, x3);
        }
    }
}

VELLORA_AVX2 void LastStageFromSplit(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign) {
    const StageTwiddles t = TwiddlesOf(half, sign);
    for (uint32_t row = 0; row < total; row += 2 * half) {
        for (uint32_t g = 0; g < half; g += 8) {
            const Twiddles w{_mm256_loadu_ps(t.wr + g), _mm256_loadu_ps(t.wi + g),
                             _mm256_loadu_ps(t.sum + g)};
            ComplexValue* top = data + row + g;
            Lanes a = LoadSplit(top);
            Lanes b = LoadSplit(top + half);
            Butterflies(a, b, w);
            StoreInterleaved(top, a);
            StoreInterleaved(top + half, b);
        }
    }
}

}  // namespace fftstages::VELLORA_FFT_ISA

#endif
