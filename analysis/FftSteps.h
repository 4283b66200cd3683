// The scalar steps of the transform, shared by the reference loop and the vectorised stages so that
// both round exactly alike. Internal to the analysis library.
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
