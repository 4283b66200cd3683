// The scalar steps of the transform, shared by the reference loop and the vectorised stages so that
// both round exactly alike. Internal to analysis/fft.
#pragma once

#include <cmath>
#include <cstdint>

#include "records/SharedTypes.h"

namespace fftsteps {

// The single-precision 6.283185 widened: the transform's angles are built from it, not from the true 2pi.
inline constexpr double TwoPi = 6.283185005187988;

struct Rotation {
    float wpr;  // cos(theta) - 1
    float wpi;  // sin(theta)
};

// The per-stage rotation for theta = sign * 2pi / points: two sines per stage, nothing else.
inline Rotation StageRotation(int32_t sign, uint32_t points) {
    const double theta = (double(sign) * TwoPi) / double(points);
    const float s = float(std::sin(theta / 2.0));
    return {(s * s) * -2.0f, float(std::sin(theta))};
}

// Rotates (wr, wi) by theta with three products; the combining sums are formed in double and rounded once.
inline void AdvanceTwiddle(float& wr, float& wi, Rotation rot) {
    const float q1 = wr * rot.wpr;
    const float q2 = wi * rot.wpi;
    const float r = rot.wpi + rot.wpr;
    const float nextWr = float((double(q1) - double(q2)) + double(wr));
    const float nextWi =
        float((((double(wi) + double(wr)) * double(r)) - double(q1)) - double(q2) + double(wi));
    wr = nextWr;
    wi = nextWi;
}

// For finite floats a, b: single(double(a) - double(b)) is the single difference a - b, bit for bit,
// so the kernels may subtract in single precision where the steps below subtract two floats in double.
// Proof. The widening is exact; the double subtraction rounds x = a - b (exact) to 53 bits, RN53(x),
// and the narrowing rounds that to 24 bits. x is a multiple of 2^-149 and |x| < 2^129, so no double
// underflow or overflow happens, and below 2^-126 x is itself a float. RN24 rounds by the position
// of x against the midpoints between neighbouring floats (and against FLT_MAX plus half an ulp); all of
// those have 25 significant bits, so RN53 keeps them and, being monotone, keeps x on its side of
// each, unless RN53(x) lands on one while x is not one. That needs x to be within half a double ulp
// of a midpoint without being it: significant bits 26 to 53 all zero and more bits below. Such x has
// over 53 significant bits, so the exponents of a and b differ by at least 29, and then x is a float
// (the larger one) plus or minus less than 2^-28 of it: its bits 25 and 26 are equal (a run of zeros
// or of ones), while a midpoint's are 1 and 0. So RN24(RN53(x)) = RN24(x), the single difference.
// (Figueroa's innocuous double rounding: 53 >= 2 * 24 + 1.)

// top, bottom <- top + W * bottom, top - W * bottom; sum is wi + wr of the group.
inline void Butterfly(ComplexValue& top, ComplexValue& bottom, float wr, float wi, float sum) {
    const float p1 = bottom.re * wr;
    const float p2 = bottom.im * wi;
    const float p3 = (bottom.im + bottom.re) * sum;
    const float tre = float(double(p1) - double(p2));
    const float tim = float((double(p3) - double(p1)) - double(p2));
    bottom.re = top.re - tre;
    bottom.im = top.im - tim;
    top.re = top.re + tre;
    top.im = top.im + tim;
}

}  // namespace fftsteps
