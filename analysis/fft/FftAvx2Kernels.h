// The AVX2 building blocks of the transform's stages: eight butterflies per call, each lane doing
// the steps of fftsteps::Butterfly (-ffp-contract=off: no fused multiply-adds). Only for functions
// compiled with VELLORA_AVX2 and called where the processor has what it names. The files that use it
// are built twice: for AVX2 alone (namespace avx2), and with VELLORA_FFT_AVX512 defined (namespace
// avx512), where the products go to double and back eight at a time in one 512-bit register instead
// of two halves: the same conversions and subtractions lane by lane, so the same bits.
// Internal to analysis/fft.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

// GCC 12's 512-bit conversion intrinsics start from an undefined register and warn about it there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstdint>

#include "analysis/fft/FftStages.h"

#if defined(VELLORA_FFT_AVX512)
#define VELLORA_AVX2 __attribute__((target("avx2,avx512f,avx512vl")))
#define VELLORA_FFT_ISA avx512
#else
#define VELLORA_AVX2 __attribute__((target("avx2")))
#define VELLORA_FFT_ISA avx2
#endif

namespace fftstages::VELLORA_FFT_ISA {

struct Lanes {
    __m256 re;
    __m256 im;
};

struct Twiddles {
    __m256 wr;
    __m256 wi;
    __m256 sum;
};

VELLORA_AVX2 inline __m256 Narrow(__m256d low, __m256d high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1);
}

VELLORA_AVX2 inline __m256d Low(__m256 v) {
    return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}
VELLORA_AVX2 inline __m256d High(__m256 v) {
    return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}

// single((double(p3) - double(p1)) - double(p2)) in every lane.
VELLORA_AVX2 inline __m256 ImaginaryOfProducts(__m256 p1, __m256 p2, __m256 p3) {
#if defined(VELLORA_FFT_AVX512)
    const __m512d d1 = _mm512_cvtps_pd(p1);
    return _mm512_cvtpd_ps(_mm512_sub_pd(_mm512_sub_pd(_mm512_cvtps_pd(p3), d1), _mm512_cvtps_pd(p2)));
#else
    const __m256d p1l = Low(p1), p1h = High(p1);
    const __m256d p2l = Low(p2), p2h = High(p2);
    const __m256d p3l = Low(p3), p3h = High(p3);
    return Narrow(_mm256_sub_pd(_mm256_sub_pd(p3l, p1l), p2l), _mm256_sub_pd(_mm256_sub_pd(p3h, p1h), p2h));
#endif
}

VELLORA_AVX2 inline void Butterflies(Lanes& top, Lanes& bottom, const Twiddles& w) {
    const __m256 p1 = _mm256_mul_ps(bottom.re, w.wr);
    const __m256 p2 = _mm256_mul_ps(bottom.im, w.wi);
    const __m256 p3 = _mm256_mul_ps(_mm256_add_ps(bottom.im, bottom.re), w.sum);
    // single(double(p1) - double(p2)) is the single-precision difference itself (proof in
    // FftSteps.h), so one float subtraction gives the same bits.
    const __m256 tre = _mm256_sub_ps(p1, p2);
    const __m256 tim = ImaginaryOfProducts(p1, p2, p3);
    bottom.re = _mm256_sub_ps(top.re, tre);
    bottom.im = _mm256_sub_ps(top.im, tim);
    top.re = _mm256_add_ps(top.re, tre);
    top.im = _mm256_add_ps(top.im, tim);
}

// Eight consecutive elements; the in-lane split leaves them in EightLaneOrder, and Store undoes it.
VELLORA_AVX2 inline Lanes Load(const ComplexValue* p) {
    const __m256 a = _mm256_loadu_ps(&p[0].re);
    const __m256 b = _mm256_loadu_ps(&p[4].re);
    return {_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
            _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
}

VELLORA_AVX2 inline void Store(ComplexValue* p, const Lanes& v) {
    _mm256_storeu_ps(&p[0].re, _mm256_unpacklo_ps(v.re, v.im));
    _mm256_storeu_ps(&p[4].re, _mm256_unpackhi_ps(v.re, v.im));
}

VELLORA_AVX2 inline __m256 Both(const float* four) {
    return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(four));
}

VELLORA_AVX2 inline Twiddles BothTiles(uint32_t half, int32_t sign) {
    float wr[4];
    float wi[4];
    float sum[4];
    TileFactors(half, sign, wr, wi, sum);
    return {Both(wr), Both(wi), Both(sum)};
}

// Four elements of tile a in the low lane and the same four of tile b in the high lane, split.
VELLORA_AVX2 inline Lanes LoadPair(const ComplexValue* a, const ComplexValue* b) {
    const __m256 x = _mm256_loadu2_m128(&b[0].re, &a[0].re);
    const __m256 y = _mm256_loadu2_m128(&b[2].re, &a[2].re);
    return {_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)),
            _mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1))};
}

VELLORA_AVX2 inline void StorePair(ComplexValue* a, ComplexValue* b, const Lanes& v) {
    _mm256_storeu2_m128(&b[0].re, &a[0].re, _mm256_unpacklo_ps(v.re, v.im));
    _mm256_storeu2_m128(&b[2].re, &a[2].re, _mm256_unpackhi_ps(v.re, v.im));
}

VELLORA_AVX2 inline __m256 LowHalves(__m256 x, __m256 y) {
    return _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(x), _mm256_castps_pd(y)));
}
VELLORA_AVX2 inline __m256 HighHalves(__m256 x, __m256 y) {
    return _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(x), _mm256_castps_pd(y)));
}

// The stages with half 1, 2 and 4 of a tile of eight held as lo (elements 0..3) and hi (4..7), in
// each 128-bit lane.
VELLORA_AVX2 inline void TileStages(Lanes& lo, Lanes& hi, const Twiddles& w1, const Twiddles& w2,
                                    const Twiddles& w4) {
    // Half 1: tops are the even elements.
    Lanes top{_mm256_shuffle_ps(lo.re, hi.re, _MM_SHUFFLE(2, 0, 2, 0)),
              _mm256_shuffle_ps(lo.im, hi.im, _MM_SHUFFLE(2, 0, 2, 0))};
    Lanes bottom{_mm256_shuffle_ps(lo.re, hi.re, _MM_SHUFFLE(3, 1, 3, 1)),
                 _mm256_shuffle_ps(lo.im, hi.im, _MM_SHUFFLE(3, 1, 3, 1))};
    Butterflies(top, bottom, w1);
    lo = {_mm256_unpacklo_ps(top.re, bottom.re), _mm256_unpacklo_ps(top.im, bottom.im)};
    hi = {_mm256_unpackhi_ps(top.re, bottom.re), _mm256_unpackhi_ps(top.im, bottom.im)};
    // Half 2: tops are elements 0, 1, 4, 5.
    top = {LowHalves(lo.re, hi.re), LowHalves(lo.im, hi.im)};
    bottom = {HighHalves(lo.re, hi.re), HighHalves(lo.im, hi.im)};
    Butterflies(top, bottom, w2);
    lo = {LowHalves(top.re, bottom.re), LowHalves(top.im, bottom.im)};
    hi = {HighHalves(top.re, bottom.re), HighHalves(top.im, bottom.im)};
    // Half 4: tops are elements 0..3.
    Butterflies(lo, hi, w4);
}

constexpr uint32_t Rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Eight doubles rounded to single.
VELLORA_AVX2 inline __m256 SinglesOf(const double* eight) {
#if defined(VELLORA_FFT_AVX512)
    return _mm512_cvtpd_ps(_mm512_loadu_pd(eight));
#else
    return Narrow(_mm256_loadu_pd(eight), _mm256_loadu_pd(eight + 4));
#endif
}

// Index bits (a: 3, b: 7, c: 3) go to (rev c, rev b, rev a). For input group b, t[c] holds the eight
// windowed samples that make up output line (rev c, rev b): element k is sample (rev k, b, c).
VELLORA_AVX2 inline void WindowedLines(const int16_t* block, const double* hann, uint32_t b, __m256 t[8]) {
    __m256 m[8];
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t i = Rev3[k] * 1024 + b * 8;
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        const __m256 x = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(samples));
        m[k] = _mm256_mul_ps(x, SinglesOf(hann + i));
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

// In FftWindowAvx2.cpp; the kernel table of FftStagesAvx2.cpp names them.
void WindowFirstFourStages(const int16_t* block, const double* hann, ComplexValue* spectrum);
void TwoWideStagesSplit(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign);
void LastStageFromSplit(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign);

}  // namespace fftstages::VELLORA_FFT_ISA

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif
