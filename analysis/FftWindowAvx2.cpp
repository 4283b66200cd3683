// The note detection's first pass with AVX2: window the block, put it in bit-reversed order and run
// the stages with half 1, 2, 4 and 8, all in registers, writing each element once. The values are
// those of WindowPermuted followed by the first four stages (same operations on the same values).
#include "analysis/FftStages.h"

#if defined(__x86_64__) || defined(__i386__)

#include "analysis/FftAvx2Kernels.h"
#include "analysis/FftTwiddles.h"

namespace fftstages {
using namespace avx2;
namespace {

constexpr uint32_t Rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Index bits (a: 3, b: 7, c: 3) go to (rev c, rev b, rev a). For input group b, t[c] holds the eight
// windowed samples that make up output line (rev c, rev b): element k is sample (rev k, b, c).
VELLORA_AVX2 inline void WindowedLines(const int16_t* block, const double* hann, uint32_t b, __m256 t[8]) {
    __m256 m[8];
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t i = Rev3[k] * 1024 + b * 8;
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        const __m256 x = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(samples));
        const __m256 w =
            _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_loadu_pd(hann + i))),
                                 _mm256_cvtpd_ps(_mm256_loadu_pd(hann + i + 4)), 1);
        m[k] = _mm256_mul_ps(x, w);
    }
    const __m256 u0 = _mm256_unpacklo_ps(m[0], m[1]), u1 = _mm256_unpackhi_ps(m[0], m[1]);
    const __m256 u2 = _mm256_unpacklo_ps(m[2], m[3]), u3 = _mm256_unpackhi_ps(m[2], m[3]);
    const __m256 u4 = _mm256_unpacklo_ps(m[4], m[5]), u5 = _mm256_unpackhi_ps(m[4], m[5]);
    const __m256 u6 = _mm256_unpacklo_ps(m[6], m[7]), u7 = _mm256_unpackhi_ps(m[6], m[7]);
    const __m256 v0 = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 v1 = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 v2 = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 v3 = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 v4 = _mm256_shuffle_ps(u4, u6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 v5 = _mm256_shuffle_ps(u4, u6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 v6 = _mm256_shuffle_ps(u5, u7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 v7 = _mm256_shuffle_ps(u5, u7, _MM_SHUFFLE(3, 2, 3, 2));
    t[0] = _mm256_permute2f128_ps(v0, v4, 0x20);
    t[1] = _mm256_permute2f128_ps(v1, v5, 0x20);
    t[2] = _mm256_permute2f128_ps(v2, v6, 0x20);
    t[3] = _mm256_permute2f128_ps(v3, v7, 0x20);
    t[4] = _mm256_permute2f128_ps(v0, v4, 0x31);
    t[5] = _mm256_permute2f128_ps(v1, v5, 0x31);
    t[6] = _mm256_permute2f128_ps(v2, v6, 0x31);
    t[7] = _mm256_permute2f128_ps(v3, v7, 0x31);
}

}  // namespace

VELLORA_AVX2 void WindowFirstFourStagesAvx2(const int16_t* block, const double* hann,
                                            ComplexValue* spectrum) {
    const Twiddles w1 = BothTiles(1, +1);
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
            ComplexValue* a = spectrum + Rev3[c] * 1024 + rb * 8;
            ComplexValue* bb = a + 8;
            Lanes lo{_mm256_permute2f128_ps(first[c], second[c], 0x20), zero};
            Lanes hi{_mm256_permute2f128_ps(first[c], second[c], 0x31), zero};
            TileStages(lo, hi, w1, w2, w4);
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

}  // namespace fftstages

#else  // no x86: never called (HasAvx2 is false)

namespace fftstages {
void WindowFirstFourStagesAvx2(const int16_t*, const double*, ComplexValue*) {}
}  // namespace fftstages

#endif
