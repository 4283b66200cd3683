// Every string of the instrument explained together from one window's spectrum.
//
// Each string is a series of inharmonic partials. In turn, the best shown first, a string's series is
// found by a harmonic search within +-60 cents of its target on what the strings before it left, its
// partials are fitted one by one up the series and subtracted; then every string is refitted twice more
// with its own partials given back to the residual, so shared places are shared out. A partial is
// "shared" when another string's partial lies within reach of it; only unshared partials count towards
// hearing a string and they dominate its frequency. Strings not heard give their partials back and the
// heard ones are refitted once more against the heard ones only.
#pragma once

#include <span>
#include <vector>

#include "analysis/strum/PowerSpectrum.h"
#include "analysis/strum/StringFit.h"

namespace strum {

enum class Verdict {
    Quiet,   // nothing of the string above the noise
    Heard,   // its own partials, apart from the other strings', are above the noise
    Hidden,  // its partials are there but every one coincides with another string's: cannot tell
    FarOff,  // heard, but more than 50 cents from its target
};

struct StringOutcome {
    Verdict verdict = Verdict::Quiet;
    double hz = 0.0;       // the first partial
    double sigmaHz = 0.0;  // one standard deviation
    double b = 0.0;
    double clarity = 0.0;  // 0..1
};

class JointFit {
  public:
    // `targets` in Hz, in the instrument's order; the outcomes in the same order. `previous` (empty, or
    // one per string): the last analysis of the same strum, whose heard strings are looked for again
    // where they were instead of by the search.
    std::vector<StringOutcome> Explain(const WindowSpectrum& spectrum, std::span<const double> targets,
                                       std::span<const StringOutcome> previous = {});

  private:
    struct Partial {
        int k = 1;
        PartialFit fit;
        double snr = 0.0;
        bool shared = false;
        bool present = false;  // found inside its range and above the noise
    };
    struct Estimate {
        double target = 0.0;
        double reach = 60.0;  // cents searched either side
        int maxK = 1;
        SeriesFit series;
        std::vector<Partial> partials;
        double unique = 0.0;  // summed SNR of the present unshared partials
        double shared = 0.0;  // and of the shared ones
        bool candidate = false;
        bool heard = false;
        bool tracked = false;  // started from the last analysis (its search found nothing better)
    };

    double Search(Estimate& e);
    // `search`: also search, and take the search's series when clearly better than the previous one.
    double Start(Estimate& e, const StringOutcome* previous, bool search);
    void FitPartials(Estimate& e, bool ladder);
    static bool Heard(const Estimate& e);
    void GiveBack(Estimate& e);
    void MarkShared(size_t s, const std::vector<bool>& against);
    void Refit(Estimate& e);
    StringOutcome Outcome(const Estimate& e) const;

    const WindowSpectrum* spectrum_ = nullptr;
    std::vector<std::complex<double>> residual_;
    NoiseFloor noise_;
    double top_ = 0.0;  // the highest partial modelled
    std::vector<Estimate> strings_;
    std::vector<PartialObservation> observations_;
    std::vector<float> logSnr_;  // the search's view of the residual
};

}  // namespace strum
