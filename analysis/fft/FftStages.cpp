#include "analysis/fft/FftStages.h"

#include <algorithm>
#include <atomic>

#include "analysis/fft/FftSteps.h"
#include "analysis/fft/FftTwiddles.h"
#include "cpu/CpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fftstages {
namespace {

// Bit-reversal of the lowest `bits` bits of i, without branches.
uint32_t Reversed(uint32_t i, uint32_t bits) {
    i = ((i >> 1) & 0x55555555u) | ((i & 0x55555555u) << 1);
    i = ((i >> 2) & 0x33333333u) | ((i & 0x33333333u) << 2);
    i = ((i >> 4) & 0x0F0F0F0Fu) | ((i & 0x0F0F0F0Fu) << 4);
    i = ((i >> 8) & 0x00FF00FFu) | ((i & 0x00FF00FFu) << 8);
    i = (i >> 16) | (i << 16);
    return bits == 0 ? 0 : i >> (32 - bits);  // no bits: a shift by the full width is undefined
}

std::atomic<Kernels> kernelsInUse{Kernels::Best};

}  // namespace

void TileFactors(uint32_t half, int32_t sign, float* wr, float* wi, float* sum) {
    RecurrenceFactors(half, sign, wr, wi, sum);
    for (uint32_t lane = half; lane < 4; ++lane) {
        wr[lane] = wr[lane % half];
        wi[lane] = wi[lane % half];
        sum[lane] = sum[lane % half];
    }
}

void WindowPermuted(const int16_t* block, const double* hann, ComplexValue* spectrum) {
    if (const EightLaneKernels* k = EightLane()) {
        k->windowPermuted(block, hann, spectrum);
        return;
    }
    // Index bits (a: 3, b: 7, c: 3) go to (rev c, rev b, rev a): for each b, the 8 x 8 elements read
    // fill eight whole cache lines of the output, so the scattered writes stay cheap.
    constexpr uint32_t Rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (uint32_t b = 0; b < 128; ++b) {
        const uint32_t rb = uint32_t(Reversed7[b]) * 8;
        for (uint32_t a = 0; a < 8; ++a) {
            for (uint32_t c = 0; c < 8; ++c) {
                const uint32_t i = a * 1024 + b * 8 + c;
                spectrum[Rev3[c] * 1024 + rb + Rev3[a]] = {float(block[i]) * float(hann[i]), 0.0f};
            }
        }
    }
}

void WindowAndTransformFrame(const int16_t* block, const double* hann, ComplexValue* spectrum) {
    if (const EightLaneKernels* k = EightLane()) {
        // 13 stages: four in the first pass, four pairs, and the last on its own.
        static_assert(FrameSamples == 16u << 8 << 1);
        k->windowFirstFourStages(block, hann, spectrum);
        for (uint32_t half = 16; half < FrameSamples / 2; half *= 4) {
            k->twoWideStagesSplit(spectrum, FrameSamples, half, +1);
        }
        k->lastStageFromSplit(spectrum, FrameSamples, FrameSamples / 2, +1);
        return;
    }
    WindowPermuted(block, hann, spectrum);
    StagesOfPermuted(spectrum, FrameSamples, +1);
}

void StagesOfPermuted(ComplexValue* data, uint32_t n, int32_t sign) {
    const EightLaneKernels* k = EightLane();
    if (k != nullptr && (sign == 1 || sign == -1) && n <= MaximumCachedHalf) {
        k->firstFourStages(data, n, sign);
        uint32_t half = 16;
        for (; 2 * half < n; half *= 4) {
            k->twoWideStages(data, n, half, sign);
        }
        if (half < n) {
            k->wideStage(data, n, half, sign);
        }
        return;
    }
    FirstThreeStages(data, n, sign);
    for (uint32_t half = 8; half < n; half *= 2) {
        WideStage(data, n, half, sign);
    }
}

void UseKernels(Kernels kernels) {
    kernelsInUse.store(kernels);
}
Kernels KernelsInUse() {
    return kernelsInUse.load(std::memory_order_relaxed);
}

const EightLaneKernels* EightLane() {
    switch (KernelsInUse()) {
        case Kernels::Best:
            return cpu::HasAvx512() ? &Avx512Kernels : cpu::HasAvx2() ? &Avx2Kernels : nullptr;
        case Kernels::Avx2:
            return cpu::HasAvx2() ? &Avx2Kernels : nullptr;
        default:
            return nullptr;
    }
}

namespace {

// One row of at least 64 elements. Index bits (a: 3, b: bits - 6, c: 3) go to (rev c, rev b, rev a),
// so the 8 x 8 elements of group b (eight runs of eight) land in group rev b: both groups are read
// whole, then written, each line of eight filled at once.
void BitReverseByGroups(ComplexValue* r, uint32_t bits) {
    constexpr uint32_t Rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const uint32_t stride = 1u << (bits - 3);
    ComplexValue first[8][8];
    ComplexValue second[8][8];
    for (uint32_t b = 0; b < (1u << (bits - 6)); ++b) {
        const uint32_t rb = bits > 6 ? Reversed(b, bits - 6) : 0;
        if (rb < b) {
            continue;  // done with its partner
        }
        for (uint32_t a = 0; a < 8; ++a) {
            for (uint32_t c = 0; c < 8; ++c) {
                first[a][c] = r[a * stride + b * 8 + c];
                second[a][c] = r[a * stride + rb * 8 + c];
            }
        }
        for (uint32_t c = 0; c < 8; ++c) {
            ComplexValue* toRb = r + size_t{Rev3[c]} * stride + size_t{rb} * 8;
            ComplexValue* toB = r + size_t{Rev3[c]} * stride + size_t{b} * 8;
            for (uint32_t k = 0; k < 8; ++k) {
                toRb[k] = first[Rev3[k]][c];
                toB[k] = second[Rev3[k]][c];
            }
        }
    }
}

}  // namespace

void BitReverseRows(ComplexValue* data, uint32_t total, uint32_t span) {
    uint32_t bits = 0;
    while ((1u << bits) < span) {
        ++bits;
    }
    for (uint32_t row = 0; row < total; row += span) {
        ComplexValue* r = data + row;
        if (bits >= 6) {
            BitReverseByGroups(r, bits);
            continue;
        }
        for (uint32_t i = 0; i < span; ++i) {
            // Swap each pair once, without a hard-to-predict branch: the later visit writes back what is
            // there.
            const uint32_t j = Reversed(i, bits);
            const ComplexValue a = r[i];
            const ComplexValue b = r[j];
            const bool swap = i < j;
            r[i] = swap ? b : a;
            r[j] = swap ? a : b;
        }
    }
}

}  // namespace fftstages

#if defined(__SSE2__)

namespace fftstages {
namespace {

// Four butterflies side by side: real and imaginary parts in separate registers.
struct Lanes {
    __m128 re;
    __m128 im;
};

struct Twiddles {
    __m128 wr;
    __m128 wi;
    __m128 sum;
};

// The lower and upper two floats of v, widened.
inline __m128d Low(__m128 v) {
    return _mm_cvtps_pd(v);
}
inline __m128d High(__m128 v) {
    return _mm_cvtps_pd(_mm_movehl_ps(v, v));
}
inline __m128 Narrow(__m128d low, __m128d high) {
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// The steps of fftsteps::Butterfly in every lane: single products, double combining sums.
inline void Butterflies(Lanes& top, Lanes& bottom, const Twiddles& w) {
    const __m128 p1 = _mm_mul_ps(bottom.re, w.wr);
    const __m128 p2 = _mm_mul_ps(bottom.im, w.wi);
    const __m128 p3 = _mm_mul_ps(_mm_add_ps(bottom.im, bottom.re), w.sum);
    const __m128d p1l = Low(p1), p1h = High(p1);
    const __m128d p2l = Low(p2), p2h = High(p2);
    const __m128d p3l = Low(p3), p3h = High(p3);
    const __m128 tre = Narrow(_mm_sub_pd(p1l, p2l), _mm_sub_pd(p1h, p2h));
    const __m128 tim = Narrow(_mm_sub_pd(_mm_sub_pd(p3l, p1l), p2l), _mm_sub_pd(_mm_sub_pd(p3h, p1h), p2h));
    bottom.re = _mm_sub_ps(top.re, tre);
    bottom.im = _mm_sub_ps(top.im, tim);
    top.re = _mm_add_ps(top.re, tre);
    top.im = _mm_add_ps(top.im, tim);
}

// Four consecutive elements, split into real and imaginary parts, and back.
inline Lanes Load(const ComplexValue* p) {
    const __m128 a = _mm_loadu_ps(&p[0].re);
    const __m128 b = _mm_loadu_ps(&p[2].re);
    return {_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
}

inline void Store(ComplexValue* p, const Lanes& v) {
    _mm_storeu_ps(&p[0].re, _mm_unpacklo_ps(v.re, v.im));
    _mm_storeu_ps(&p[2].re, _mm_unpackhi_ps(v.re, v.im));
}

// The factors of a stage with `half` <= 4 groups; lane j serves group j mod half.
Twiddles TileTwiddles(uint32_t half, int32_t sign) {
    float wr[4];
    float wi[4];
    float sum[4];
    TileFactors(half, sign, wr, wi, sum);
    return {_mm_loadu_ps(wr), _mm_loadu_ps(wi), _mm_loadu_ps(sum)};
}

}  // namespace

void FirstThreeStages(ComplexValue* data, uint32_t total, int32_t sign) {
    if (const EightLaneKernels* k = EightLane()) {
        k->firstThreeStages(data, total, sign);
        return;
    }
    const Twiddles w1 = TileTwiddles(1, sign);
    const Twiddles w2 = TileTwiddles(2, sign);
    const Twiddles w4 = TileTwiddles(4, sign);
    // A tile of eight elements goes through the stages with half 1, 2 and 4 in registers:
    // lo holds elements 0..3, hi elements 4..7.
    for (uint32_t tile = 0; tile < total; tile += 8) {
        Lanes lo = Load(data + tile);
        Lanes hi = Load(data + tile + 4);
        // Half 1: tops are the even elements.
        Lanes top{_mm_shuffle_ps(lo.re, hi.re, _MM_SHUFFLE(2, 0, 2, 0)),
                  _mm_shuffle_ps(lo.im, hi.im, _MM_SHUFFLE(2, 0, 2, 0))};
        Lanes bottom{_mm_shuffle_ps(lo.re, hi.re, _MM_SHUFFLE(3, 1, 3, 1)),
                     _mm_shuffle_ps(lo.im, hi.im, _MM_SHUFFLE(3, 1, 3, 1))};
        Butterflies(top, bottom, w1);
        lo = {_mm_unpacklo_ps(top.re, bottom.re), _mm_unpacklo_ps(top.im, bottom.im)};
        hi = {_mm_unpackhi_ps(top.re, bottom.re), _mm_unpackhi_ps(top.im, bottom.im)};
        // Half 2: tops are elements 0, 1, 4, 5.
        top = {_mm_movelh_ps(lo.re, hi.re), _mm_movelh_ps(lo.im, hi.im)};
        bottom = {_mm_movehl_ps(hi.re, lo.re), _mm_movehl_ps(hi.im, lo.im)};
        Butterflies(top, bottom, w2);
        lo = {_mm_movelh_ps(top.re, bottom.re), _mm_movelh_ps(top.im, bottom.im)};
        hi = {_mm_movehl_ps(bottom.re, top.re), _mm_movehl_ps(bottom.im, top.im)};
        // Half 4: tops are elements 0..3.
        Butterflies(lo, hi, w4);
        Store(data + tile, lo);
        Store(data + tile + 4, hi);
    }
}

void WideStage(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign) {
    const Kernels kernels = KernelsInUse();
    const bool keptFactors =
        (sign == 1 || sign == -1) && half <= MaximumCachedHalf && kernels != Kernels::Sse2Uncached;
    const EightLaneKernels* k = EightLane();
    if (keptFactors && k != nullptr) {
        k->wideStage(data, total, half, sign);
        return;
    }
    if (keptFactors) {
        const StageTwiddles t = TwiddlesOf(half, sign);
        for (uint32_t row = 0; row < total; row += 2 * half) {
            for (uint32_t g = 0; g < half; g += 4) {
                const Twiddles w{_mm_loadu_ps(t.wr + g), _mm_loadu_ps(t.wi + g), _mm_loadu_ps(t.sum + g)};
                ComplexValue* top = data + row + g;
                Lanes a = Load(top);
                Lanes b = Load(top + half);
                Butterflies(a, b, w);
                Store(top, a);
                Store(top + half, b);
            }
        }
        return;
    }
    // The recurrence is sequential: its factors are made a chunk at a time, then the butterflies of
    // that chunk of groups run four at a time over every row.
    constexpr uint32_t Chunk = 64;
    alignas(16) float wr[Chunk];
    alignas(16) float wi[Chunk];
    alignas(16) float sum[Chunk];
    const fftsteps::Rotation rot = fftsteps::StageRotation(sign, 2 * half);
    const uint32_t full = 2 * half;
    float w = 1.0f;
    float v = 0.0f;
    for (uint32_t first = 0; first < half; first += Chunk) {
        const uint32_t count = std::min(Chunk, half - first);
        for (uint32_t g = 0; g < count; ++g) {
            wr[g] = w;
            wi[g] = v;
            sum[g] = v + w;
            fftsteps::AdvanceTwiddle(w, v, rot);
        }
        for (uint32_t row = 0; row < total; row += full) {
            for (uint32_t g = 0; g < count; g += 4) {
                const Twiddles t{_mm_load_ps(wr + g), _mm_load_ps(wi + g), _mm_load_ps(sum + g)};
                ComplexValue* top = data + row + first + g;
                Lanes a = Load(top);
                Lanes b = Load(top + half);
                Butterflies(a, b, t);
                Store(top, a);
                Store(top + half, b);
            }
        }
    }
}

}  // namespace fftstages

#else  // no SSE2: never called (Available is false)

namespace fftstages {
void FirstThreeStages(ComplexValue*, uint32_t, int32_t) {}
void WideStage(ComplexValue*, uint32_t, uint32_t, int32_t) {}
}  // namespace fftstages

#endif
