#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "analysis/fft/ComplexFft.h"
#include "analysis/fft/FftTesting.h"
#include "tests/support/Signals.h"

namespace {

using Values = std::vector<ComplexValue>;

// The transform the routine approximates, in double precision with the routine's own 2pi, so the
// comparison measures only the single-precision rounding.
std::vector<std::complex<double>> Dft(const Values& x, int32_t sign) {
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> acc = 0.0;
        for (size_t j = 0; j < n; ++j) {
            const double angle = sign * 6.283185005187988 * double((j * k) % n) / double(n);
            acc += std::complex<double>(x[j].re, x[j].im) * std::polar(1.0, angle);
        }
        out[k] = acc;
    }
    return out;
}

double RelativeL2(const Values& got, const std::vector<std::complex<double>>& want) {
    double err = 0.0;
    double ref = 0.0;
    for (size_t k = 0; k < got.size(); ++k) {
        err += std::norm(std::complex<double>(got[k].re, got[k].im) - want[k]);
        ref += std::norm(want[k]);
    }
    return std::sqrt(err / ref);
}

void Fft1(Values& v, int32_t sign) {
    const uint32_t n = uint32_t(v.size());
    ComplexFft(v.data(), &n, 1, sign);
}

// Every value the same bits; NaNs count as equal whatever their payloads (which operand's payload a
// NaN carries is not fixed by the language: a compiler may swap the operands of + and *).
bool SameBits(const Values& a, const Values& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        for (auto [x, y] : {std::pair{a[i].re, b[i].re}, std::pair{a[i].im, b[i].im}}) {
            if (std::isnan(x) ? !std::isnan(y) : std::bit_cast<uint32_t>(x) != std::bit_cast<uint32_t>(y)) {
                return false;
            }
        }
    }
    return true;
}

// Single precision through the twiddle recurrence: measured errors grow from 1e-7 to 9.3e-7 at 8192
// points; three times that still fails a wrong twiddle, stage or permutation by orders of magnitude.
constexpr double DftBound = 3e-6;

TEST(ComplexFft, MatchesDoubleDftAtEveryLength) {
    for (uint32_t n = 1; n <= 8192; n *= 2) {
        for (int32_t sign : {+1, -1}) {
            if (sign < 0 && n > 2048) {
                continue;  // the backward direction shares every step; spare the slow oracle
            }
            const Values input = testsignals::Noise(n, n * 3 + (sign > 0));
            Values v = input;
            Fft1(v, sign);
            EXPECT_LT(RelativeL2(v, Dft(input, sign)), DftBound) << "n=" << n << " sign=" << sign;
        }
    }
}

TEST(ComplexFft, TwoDimensionsAreRowsThenColumns) {
    const Values input = testsignals::Noise(32, 7);
    Values v = input;
    const uint32_t lengths[2] = {4, 8};
    ComplexFft(v.data(), lengths, 2, +1);

    Values expected = input;
    for (uint32_t row = 0; row < 4; ++row) {
        Values r(expected.begin() + row * 8, expected.begin() + row * 8 + 8);
        Fft1(r, +1);
        std::copy(r.begin(), r.end(), expected.begin() + row * 8);
    }
    for (uint32_t col = 0; col < 8; ++col) {
        Values c(4);
        for (uint32_t row = 0; row < 4; ++row) {
            c[row] = expected[row * 8 + col];
        }
        Fft1(c, +1);
        for (uint32_t row = 0; row < 4; ++row) {
            expected[row * 8 + col] = c[row];
        }
    }
    // The same operations in the same order, so the same bits.
    EXPECT_TRUE(SameBits(v, expected));

    // And against the double-precision two-dimensional transform.
    for (uint32_t k1 = 0; k1 < 4; ++k1) {
        for (uint32_t k2 = 0; k2 < 8; ++k2) {
            std::complex<double> acc = 0.0;
            for (uint32_t n1 = 0; n1 < 4; ++n1) {
                for (uint32_t n2 = 0; n2 < 8; ++n2) {
                    const double a = 6.283185005187988 * (double(n1 * k1 % 4) / 4 + double(n2 * k2 % 8) / 8);
                    const ComplexValue x = input[n1 * 8 + n2];
                    acc += std::complex<double>(x.re, x.im) * std::polar(1.0, a);
                }
            }
            const ComplexValue got = v[k1 * 8 + k2];
            EXPECT_LT(std::abs(std::complex<double>(got.re, got.im) - acc), 1e-5) << k1 << "," << k2;
        }
    }
}

TEST(ComplexFft, NoDimensionsLeavesDataUntouched) {
    const Values input = testsignals::Noise(8, 1);
    for (int32_t count : {0, -1}) {
        Values v = input;
        const uint32_t n = 8;
        ComplexFft(v.data(), &n, count, +1);
        EXPECT_TRUE(SameBits(v, input)) << "dimensionCount " << count;
    }
}

struct SmallCase {
    std::string name;
    Values input;
    int32_t sign;
    Values expected;
    float tolerance;
};

Values Cosine3Of8() {
    Values v(8);
    for (int n = 0; n < 8; ++n) {
        v[n] = {float(std::cos(2 * M_PI * 3 * n / 8)), 0.0f};
    }
    return v;
}

Values ExpMinus3Of8() {
    Values v(8);
    for (int n = 0; n < 8; ++n) {
        v[n] = {float(std::cos(2 * M_PI * 3 * n / 8)), float(-std::sin(2 * M_PI * 3 * n / 8))};
    }
    return v;
}

TEST(ComplexFft, SmallExactCases) {
    const Values ones(8, ComplexValue{1, 0});
    Values impulse(8, ComplexValue{0, 0});
    impulse[0] = {1, 0};
    Values eightAtZero(8, ComplexValue{0, 0});
    eightAtZero[0] = {8, 0};
    Values cosBins(8, ComplexValue{0, 0});
    cosBins[3] = {4, 0};
    cosBins[5] = {4, 0};
    Values expBin(8, ComplexValue{0, 0});
    expBin[3] = {8, 0};
    const std::vector<SmallCase> cases = {
        {"length 1 is unchanged", {{0.25f, -3.5f}}, +1, {{0.25f, -3.5f}}, 0.0f},
        {"impulse gives ones", impulse, +1, ones, 0.0f},
        {"ones give 8 at bin 0", ones, +1, eightAtZero, 1e-6f},
        {"1 2 3 4", {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, +1, {{10, 0}, {-2, -2}, {-2, 0}, {-2, 2}}, 1e-6f},
        {"cos 3n/8 peaks at bins 3 and 5", Cosine3Of8(), +1, cosBins, 1e-6f},
        {"exp(-i 3n/8) gives 8 at bin 3", ExpMinus3Of8(), +1, expBin, 1e-6f},
    };
    for (const SmallCase& c : cases) {
        Values v = c.input;
        Fft1(v, c.sign);
        for (size_t k = 0; k < v.size(); ++k) {
            EXPECT_NEAR(v[k].re, c.expected[k].re, c.tolerance) << c.name << " bin " << k;
            EXPECT_NEAR(v[k].im, c.expected[k].im, c.tolerance) << c.name << " bin " << k;
        }
    }
}

TEST(ComplexFft, ForwardThenBackwardScalesByLength) {
    for (uint32_t n : {8u, 1024u}) {
        const Values input = testsignals::Noise(n, 11);
        Values v = input;
        Fft1(v, +1);
        Fft1(v, -1);
        for (uint32_t k = 0; k < n; ++k) {
            EXPECT_NEAR(v[k].re, float(n) * input[k].re, 2e-5 * n) << "n=" << n << " k=" << k;
            EXPECT_NEAR(v[k].im, float(n) * input[k].im, 2e-5 * n) << "n=" << n << " k=" << k;
        }
    }
}

void CompareWithReference();

// The vectorised stages must give exactly the bits of the one-butterfly-at-a-time loop, for every
// shape they take (and the ones they hand back to the loop), including infinities, signed zeros and
// subnormal values.
TEST(ComplexFft, VectorisedStagesGiveTheReferenceBits) {
    for (auto kernels : {fftstages::Kernels::Best, fftstages::Kernels::Avx2, fftstages::Kernels::Sse2,
                         fftstages::Kernels::Sse2Uncached}) {
        fftstages::UseKernels(kernels);
        CompareWithReference();
    }
    fftstages::UseKernels(fftstages::Kernels::Best);
}

void CompareWithReference() {
    const std::vector<std::vector<uint32_t>> shapes = {
        {2},    {8},     {16},    {32},    {64},     {128},      {512},      {4096},  {8192},
        {4, 8}, {2, 16}, {16, 2}, {8, 64}, {32, 32}, {2, 4, 16}, {16, 1, 8}, {1, 16},
    };
    testsignals::Lcg lcg{99};
    for (const auto& shape : shapes) {
        uint32_t total = 1;
        for (uint32_t len : shape) {
            total *= len;
        }
        for (int round = 0; round < 20; ++round) {
            Values input = testsignals::Noise(total, lcg.Next());
            const float scale = std::ldexp(1.0f, int(lcg.Next() % 200) - 100);
            for (auto& c : input) {
                c.re *= scale;
                c.im *= scale;
            }
            if (round == 0 && total > 4) {
                input[1] = {INFINITY, -0.0f};
                input[2] = {1e-42f, -1e-40f};
                input[3] = {-0.0f, 0.0f};
            }
            if (round == 1 && total > 8) {
                // NaNs, quiet and signalling, must end up in the same places as in the loop.
                input[total / 2 + 1].re = std::bit_cast<float>(0x7fc12345u);
                input[5].im = std::bit_cast<float>(0xff812345u);
                input[total - 1] = {-INFINITY, INFINITY};
            }
            for (int32_t sign : {+1, -1}) {
                Values fast = input;
                Values slow = input;
                ComplexFft(fast.data(), shape.data(), int32_t(shape.size()), sign);
                ComplexFftReference(slow.data(), shape.data(), int32_t(shape.size()), sign);
                ASSERT_TRUE(SameBits(fast, slow)) << "shape of " << total << " round " << round;
            }
        }
    }
}

// The kernels subtract two floats in single precision where the steps subtract them in double and
// narrow: the same bits for every pair of finite floats. Random bit patterns mostly pair far-apart
// exponents, so half the pairs are near neighbours, where the long differences are.
TEST(FftSteps, DoubleRoundedDifferenceIsTheSingleDifference) {
    auto check = [](float a, float b) {
        // Through memory: a compiler may itself rewrite float(double(a) - double(b)) as a - b.
        volatile double wide = double(a);
        wide = wide - double(b);
        const float viaDouble = float(wide);
        const float single = a - b;
        return std::bit_cast<uint32_t>(viaDouble) == std::bit_cast<uint32_t>(single);
    };
    const float max = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const struct {
        const char* name;
        float a, b;
    } cases[] = {
        {"equal", 1.5f, 1.5f},
        {"zeros of both signs", -0.0f, 0.0f},
        {"negative zero minus negative zero", -0.0f, -0.0f},
        {"subnormals", 3 * tiny, -5 * tiny},
        {"overflow to infinity", max, -max},
        {"just under a midpoint", 1.0f, std::ldexp(1.0f, -30)},
        {"just over a midpoint", 1.0f, -std::ldexp(1.0f, -30)},
        {"exponents 29 apart", 16777215.0f, 0.75f / 32.0f},
        {"infinity", std::numeric_limits<float>::infinity(), max},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(check(c.a, c.b)) << c.name;
    }
    testsignals::Lcg lcg{7};
    int failures = 0;
    auto bits32 = [&lcg] { return (lcg.Next() << 16) ^ lcg.Next(); };  // Next gives 31 bits
    for (int i = 0; i < 4'000'000; ++i) {
        const uint32_t a32 = bits32();
        // Odd rounds: b is a with its lower bits (and perhaps its sign) changed.
        const uint32_t b32 =
            (i & 1) == 0 ? bits32() : (a32 ^ (bits32() >> (lcg.Next() % 31 + 1)) ^ (bits32() & 0x80000000u));
        const float a = std::bit_cast<float>(a32);
        const float b = std::bit_cast<float>(b32);
        if (std::isfinite(a) && std::isfinite(b) && !check(a, b)) {
            ++failures;
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
