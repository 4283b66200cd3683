/*
 * Places pitches on a scale held as cents above its 1/1. RootHz gives the frequency of the 1/1,
 * which NearestDegree takes to compare in cents and convert only the winner to Hz. NearestDegree
 * needs at least one degree, since it divides by the last.
 */
#include "analysis/tuning/Scale.h"

#include <cmath>

#include "analysis/tuning/Notes.h"

namespace tuning {
namespace {

double DegreeCents(const Scale& scale, size_t k) {
    return k == 0 ? 0.0 : scale.degrees[k - 1];
}

}  // namespace

bool IsTwelveNoteOctave(const Scale& scale) {
    return scale.degrees.size() == 12 && std::fabs(scale.degrees.back() - 1200.0) < 1e-9;
}

double RootHz(const Scale& scale, int rootPitchClass, double a4) {
    // The second modulo lifts a negative pitch class into 0 ... 11: -3 becomes 9.
    const int root = ((rootPitchClass % 12) + 12) % 12;
    if (!IsTwelveNoteOctave(scale))
        return EqualTemperedHz(60 + root, a4);
    // A is (9 - root) semitones, i.e. degrees, above the root.
    const size_t degreeOfA = static_cast<size_t>((9 - root + 12) % 12);
    return a4 / std::exp2(DegreeCents(scale, degreeOfA) / 1200.0);
}

ScaleDegree NearestDegree(const Scale& scale, double rootHz, double hz) {
    const double cents = CentsBetween(hz, rootHz);
    const double period = scale.degrees.back();
    ScaleDegree best;
    double bestDistance = INFINITY;
    double bestCents = 0.0;
    for (size_t k = 0; k < scale.degrees.size(); ++k) {
        // The copy of degree k nearest to the pitch lies a whole number of periods away from it.
        const double d = DegreeCents(scale, k);
        // For a pitch at 1190 cents and a period of 1200, degree 0 gets one repeat: candidate
        // 1200, distance 10, nearer than a degree at 1100.
        const double repeats = std::round((cents - d) / period);
        const double candidate = d + repeats * period;
        const double distance = std::fabs(cents - candidate);
        // On a tie the lower degree number stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            bestCents = candidate;
            best.degree = static_cast<int>(k);
            best.period = static_cast<int>(repeats);
        }
    }
    best.targetHz = rootHz * std::exp2(bestCents / 1200.0);
    return best;
}

}  // namespace tuning
