// One string's inharmonic series f_k = k f0 sqrt(1 + B k^2) fitted to its measured partials.
//
// (f_k / k)^2 = f0^2 + f0^2 B k^2 is linear in (f0^2, f0^2 B), so the fit is one weighted 2x2 least
// squares, with a weak prior on B (strings are stiff, but not very) that keeps it defined when only one
// or two partials are measured, and B held to [0, maxB].
#pragma once

#include <span>

namespace strum {

struct PartialObservation {
    int k = 1;
    double hz = 0.0;
    double varianceHz2 = 1.0;  // of hz
};

struct SeriesFit {
    bool valid = false;
    double f0 = 0.0;
    double b = 0.0;
    double f1 = 0.0;       // the first partial, f0 sqrt(1 + B): the string's heard pitch
    double sigmaF1 = 0.0;  // one standard deviation, in Hz
    // Covariance of (f0^2, f0^2 B), for the uncertainty of where a partial is predicted.
    double v00 = 0.0, v01 = 0.0, v11 = 0.0;
};

struct SeriesPrior {
    double b = 1e-4;       // a wound or plain guitar string (measured values run 1e-5 to 3e-4)
    double sigmaB = 2e-4;  // loose: the partials decide once three or more are measured
    double maxB = 5e-4;
};

double PartialHz(double f0, double b, int k);
// One standard deviation of PartialHz(fit.f0, fit.b, k) under the fit's covariance, in Hz.
double PartialSigmaHz(const SeriesFit& fit, int k);
// A series at f1 known to `sigmaCents` and B to `sigmaB`: what a search or the last analysis knows.
SeriesFit SeriesGuess(double f1, double b, double sigmaCents, double sigmaB);

SeriesFit FitSeries(std::span<const PartialObservation> partials, const SeriesPrior& prior = {});

}  // namespace strum
