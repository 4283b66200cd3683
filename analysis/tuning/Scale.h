// A scale as its degrees in cents above the 1/1, repeating at its last degree (the period: 1200 cents for
// an octave scale, anything above 1/1 for one that repeats elsewhere), and the nearest degree to a pitch.
#pragma once

#include <string>
#include <vector>

namespace tuning {

struct Scale {
    std::string name;             // the built-in name or the file the scale came from
    std::string description;      // one line for menus and --list-temperaments
    std::vector<double> degrees;  // cents above the 1/1 of degrees 1 ... N; degrees.back() is the period
};

// The degree of a scale nearest to a pitch. Degree 0 is the 1/1 (the root); `period` counts repeats
// of the period from the root's, negative below it.
struct ScaleDegree {
    int degree = 0;         // 0 ... N - 1
    int period = 0;         // repeats of the period above the root
    double targetHz = 0.0;  // the degree's frequency
};

// How far a period may be and how many degrees a scale may hold: beyond these a "scale" is a mistake.
inline constexpr double MinPeriodCents = 1.0;
inline constexpr double MaxDegreeCents = 100000.0;
inline constexpr size_t MaxDegrees = 4096;

// Whether the scale maps onto the twelve keys of an octave (twelve degrees, period 1200 cents).
bool IsTwelveNoteOctave(const Scale& scale);

// The frequency of the 1/1 for a root pitch class (0 = C) at the given A4. A twelve-note octave scale is
// placed so that A4 sounds at exactly `a4` (so an orchestra's A stays the A it tuned to); any other
// scale starts at the root's equal-tempered frequency in octave 4.
double RootHz(const Scale& scale, int rootPitchClass, double a4);

// The degree nearest to hz (finite, above 0) in cents, for a scale whose 1/1 sounds at rootHz.
// Degrees need not be sorted nor lie inside the period.
ScaleDegree NearestDegree(const Scale& scale, double rootHz, double hz);

}  // namespace tuning
