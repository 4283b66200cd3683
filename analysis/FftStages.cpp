#include "analysis/FftStages.h"

#include <algorithm>
#include <cstring>

#include "analysis/FftSteps.h"

namespace fftstages {
namespace {

// Eight lanes of floats and of doubles (compiler vector extensions: SSE2 pairs on plain x86-64, wider
// registers where the target has them; the IEEE operations per lane are the same either way).
typedef float Floats __attribute__((vector_size(32)));
typedef double Doubles __attribute__((vector_size(64)));

struct Lanes {
    Floats re;
    Floats im;
};

struct Twiddles {
    Floats wr;
    Floats wi;
    Floats sum;
};

// Eight butterflies at once; the same steps as fftsteps::Butterfly in every lane.
[[gnu::always_inline]] inline void Butterflies(Lanes& top, Lanes& bottom, const Twiddles& w) {
    const Floats p1 = bottom.re * w.wr;
    const Floats p2 = bottom.im * w.wi;
    const Floats p3 = (bottom.im + bottom.re) * w.sum;
    const Doubles d1 = __builtin_convertvector(p1, Doubles);
    const Doubles d2 = __builtin_convertvector(p2, Doubles);
    const Doubles d3 = __builtin_convertvector(p3, Doubles);
    const Floats tre = __builtin_convertvector(d1 - d2, Floats);
    const Floats tim = __builtin_convertvector((d3 - d1) - d2, Floats);
    bottom.re = top.re - tre;
    bottom.im = top.im - tim;
    top.re = top.re + tre;
    top.im = top.im + tim;
}

// Eight consecutive elements, split into their real and imaginary parts.
[[gnu::always_inline]] inline Lanes Load(const ComplexValue* p) {
    Floats a;
    Floats b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 4, sizeof b);
    return {__builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14),
            __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15)};
}

[[gnu::always_inline]] inline void Store(ComplexValue* p, const Lanes& v) {
    const Floats a = __builtin_shufflevector(v.re, v.im, 0, 8, 1, 9, 2, 10, 3, 11);
    const Floats b = __builtin_shufflevector(v.re, v.im, 4, 12, 5, 13, 6, 14, 7, 15);
    std::memcpy(p, &a, sizeof a);
    std::memcpy(p + 4, &b, sizeof b);
}

// The twiddle factors of a stage with `half` groups (half <= 4), laid out for the tops of a tile:
// lane j holds the factor of group tops[j] mod half.
Twiddles TileTwiddles(uint32_t half, int32_t sign) {
    const fftsteps::Rotation rot = fftsteps::StageRotation(sign, 2 * half);
    float wr[4];
    float wi[4];
    float w = 1.0f;
    float v = 0.0f;
    for (uint32_t g = 0; g < half; ++g) {
        wr[g] = w;
        wi[g] = v;
        fftsteps::AdvanceTwiddle(w, v, rot);
    }
    Twiddles t{};
    for (uint32_t lane = 0; lane < 8; ++lane) {
        const uint32_t g = lane % half;
        t.wr[lane] = wr[g];
        t.wi[lane] = wi[g];
        t.sum[lane] = wi[g] + wr[g];
    }
    return t;
}

// One small stage over a tile of sixteen elements held as (lo, hi) = elements 0..7 and 8..15.
// The tops of stage `half` are the elements whose index has bit `half` clear.
#define VELLORA_TILE_STAGE(lo, hi, w, T0, T1, T2, T3, T4, T5, T6, T7, B0, B1, B2, B3, B4, B5, B6, B7, L, H) \
    do {                                                                                                    \
        Lanes top{__builtin_shufflevector(lo.re, hi.re, T0, T1, T2, T3, T4, T5, T6, T7),                    \
                  __builtin_shufflevector(lo.im, hi.im, T0, T1, T2, T3, T4, T5, T6, T7)};                   \
        Lanes bottom{__builtin_shufflevector(lo.re, hi.re, B0, B1, B2, B3, B4, B5, B6, B7),                 \
                     __builtin_shufflevector(lo.im, hi.im, B0, B1, B2, B3, B4, B5, B6, B7)};                \
        Butterflies(top, bottom, w);                                                                        \
        lo.re = __builtin_shufflevector(top.re, bottom.re, L);                                              \
        lo.im = __builtin_shufflevector(top.im, bottom.im, L);                                              \
        hi.re = __builtin_shufflevector(top.re, bottom.re, H);                                              \
        hi.im = __builtin_shufflevector(top.im, bottom.im, H);                                              \
    } while (0)

#define VELLORA_INDICES(...) __VA_ARGS__

}  // namespace

void FirstThreeStages(ComplexValue* data, uint32_t total, int32_t sign) {
    const Twiddles w1 = TileTwiddles(1, sign);
    const Twiddles w2 = TileTwiddles(2, sign);
    const Twiddles w4 = TileTwiddles(4, sign);
    for (uint32_t tile = 0; tile < total; tile += 16) {
        Lanes lo = Load(data + tile);
        Lanes hi = Load(data + tile + 8);
        VELLORA_TILE_STAGE(lo, hi, w1, 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15,
                           VELLORA_INDICES(0, 8, 1, 9, 2, 10, 3, 11),
                           VELLORA_INDICES(4, 12, 5, 13, 6, 14, 7, 15));
        VELLORA_TILE_STAGE(lo, hi, w2, 0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,
                           VELLORA_INDICES(0, 1, 8, 9, 2, 3, 10, 11),
                           VELLORA_INDICES(4, 5, 12, 13, 6, 7, 14, 15));
        VELLORA_TILE_STAGE(lo, hi, w4, 0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15,
                           VELLORA_INDICES(0, 1, 2, 3, 8, 9, 10, 11),
                           VELLORA_INDICES(4, 5, 6, 7, 12, 13, 14, 15));
        Store(data + tile, lo);
        Store(data + tile + 8, hi);
    }
}

void WideStage(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign) {
    // The recurrence is sequential, so its factors are made a chunk at a time, then every row's
    // butterflies of that chunk of groups run eight at a time.
    constexpr uint32_t Chunk = 64;
    alignas(32) float wr[Chunk];
    alignas(32) float wi[Chunk];
    alignas(32) float sum[Chunk];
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
            for (uint32_t g = 0; g < count; g += 8) {
                Twiddles t;
                std::memcpy(&t.wr, wr + g, sizeof t.wr);
                std::memcpy(&t.wi, wi + g, sizeof t.wi);
                std::memcpy(&t.sum, sum + g, sizeof t.sum);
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
