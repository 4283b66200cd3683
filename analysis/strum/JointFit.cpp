#include "analysis/strum/JointFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace strum {
namespace {

constexpr double kCentsPerRatio = 1731.234;  // 1200 / ln 2: cents of a small relative step
// The harmonic search spans the +-50 cents a string is read over and a margin, and further (up to 100
// cents, half way to the nearest other string) so that a string far off is seen far off rather than
// left unexplained for another string to borrow from.
constexpr double kReadCents = 60.0;
constexpr double kFarCents = 100.0;
constexpr int kSearchPartials = 8;
constexpr double kRelockScore = 5.0;
constexpr double kSearchB[] = {0.0, 1.5e-4};
constexpr int kMaxPartials = 48;
constexpr double kTopHz = 2400.0;
// A partial is present at a peak SNR of 8 (9 dB): noise alone reaches it in e^-8 = 3e-4 of the cells.
constexpr double kPresentSnr = 10.0;
// A string is heard when its unshared partials add to an SNR of 30: two clear partials or one strong.
constexpr double kHeardEvidence = 60.0;
// Partials closer than 1.5 unpadded bins cannot be told apart by the Hann window's main lobe; within 4
// bins a partial ten times weaker may be what is left of the stronger one's subtraction.
constexpr double kShareBins = 1.5;
constexpr double kSkirtBins = 4.0;
constexpr double kSkirtRatio = 10.0;
// Frequency variance of one partial in unpadded bins squared, times its SNR (the Cramer-Rao bound of
// the Hann-windowed fit is 0.1 / SNR; the rest is what decays and late starts cost).
constexpr double kVarianceFactor = 0.15;
constexpr double kOutlierSigmas = 4.0;
constexpr double kMaxSigmaCents = 5.0;
constexpr double kSharedVariance = 100.0;  // a shared partial counts as one ten times less certain

double Cents(double hz, double target) {
    return 1200.0 * std::log2(hz / target);
}

}  // namespace

std::vector<StringOutcome> JointFit::Explain(const WindowSpectrum& spectrum, std::span<const double> targets,
                                             std::span<const StringOutcome> previous) {
    spectrum_ = &spectrum;
    residual_ = spectrum.bins;
    noise_.Measure(spectrum, residual_, spectrum.bins);
    // Every string is modelled up to the same top, so no string's partial below it is left unexplained
    // for another to borrow: the top comes down for the lowest strings (bass-5's B0: 1.5 kHz).
    const double lowest = *std::min_element(targets.begin(), targets.end());
    top_ = std::min({kTopHz, 0.45 * spectrum.rate, kMaxPartials * lowest});
    const double top = top_;
    strings_.assign(targets.size(), {});
    for (size_t s = 0; s < targets.size(); ++s) {
        strings_[s].target = targets[s];
        double gap = 2.0 * kFarCents;
        for (size_t o = 0; o < targets.size(); ++o)
            if (o != s)
                gap = std::min(gap, std::abs(1200.0 * std::log2(targets[o] / targets[s])));
        strings_[s].reach = std::max(kReadCents, gap / 2.0 - 10.0);
        strings_[s].maxK = std::clamp(static_cast<int>(top / targets[s]), 1, kMaxPartials);
    }
    // The strings whose series the spectrum shows best claim their partials first, so a string not
    // played cannot take a played one's partials that happen to lie on its series.
    std::vector<size_t> order(targets.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::vector<double> score(targets.size());
    const auto hint = [&](size_t s) { return previous.size() == targets.size() ? &previous[s] : nullptr; };
    for (const size_t s : order) score[s] = Start(strings_[s], hint(s), true);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return score[a] > score[b]; });
    for (const size_t s : order) {
        Start(strings_[s], hint(s), !strings_[s].tracked);
        FitPartials(strings_[s], true);
    }
    noise_.Measure(spectrum, residual_, spectrum.bins);
    const std::vector<bool> all(strings_.size(), true);
    for (int pass = 0; pass < 2; ++pass)
        for (const size_t s : order) {
            GiveBack(strings_[s]);
            FitPartials(strings_[s], false);
            MarkShared(s, all);
            Refit(strings_[s]);
        }
    // The decision in the same order: each string against the strings already heard, so a string not
    // struck whose series runs through a struck one's partials finds them shared, and the struck one,
    // judged first, never finds its own partials taken by such a series.
    std::vector<bool> heard(strings_.size(), false);
    for (const size_t s : order) {
        MarkShared(s, heard);
        heard[s] = strings_[s].heard = Heard(strings_[s]);
    }
    for (const size_t s : order)
        if (!strings_[s].heard) {
            GiveBack(strings_[s]);
            strings_[s].candidate = false;
        }
    std::vector<bool> before(strings_.size(), false);
    for (const size_t s : order)
        if (strings_[s].heard) {
            GiveBack(strings_[s]);
            FitPartials(strings_[s], false);
            MarkShared(s, heard);
            Refit(strings_[s]);
            MarkShared(s, before);
            strings_[s].heard = Heard(strings_[s]);
            before[s] = strings_[s].heard;
        }
    std::vector<StringOutcome> out;
    out.reserve(strings_.size());
    for (const Estimate& e : strings_) out.push_back(Outcome(e));
    return out;
}

// Where a string was heard in the last analysis of this strum, it is looked for there (to three of
// its sigmas, its stiffness known); otherwise searched for. The score orders the strings.
double JointFit::Start(Estimate& e, const StringOutcome* previous, bool search) {
    e.tracked = false;
    const double searched = search || previous == nullptr ? Search(e) : 0.0;
    if (previous == nullptr || previous->verdict != Verdict::Heard)
        return searched;
    const SeriesFit found = e.series;
    const double sigmaCents = std::max(0.5, 3.0 * kCentsPerRatio * previous->sigmaHz / previous->hz);
    e.series = SeriesGuess(previous->hz, previous->b, sigmaCents, 2e-5);
    const WindowSpectrum& g = *spectrum_;
    double score = 0.0;
    for (int k = 1; k <= std::min(kSearchPartials, e.maxK); ++k) {
        const double hz = PartialHz(e.series.f0, e.series.b, k);
        const auto m = static_cast<size_t>(std::lround(hz / g.HzPerBin()));
        if (m >= residual_.size())
            break;
        score += std::log1p(std::min(std::norm(residual_[m]) / noise_.At(hz), 1e6));
    }
    // The search may find the string elsewhere, clearly better: the last analysis had it wrong.
    if (search && searched > score + kRelockScore) {
        e.series = found;
        return searched;
    }
    e.tracked = true;
    return score;
}

// The best series within +-60 cents of the target: the summed log SNR of its first partials.
double JointFit::Search(Estimate& e) {
    const WindowSpectrum& g = *spectrum_;
    const int partials = std::min(kSearchPartials, e.maxK);
    // Steps of half a main lobe at the highest partial searched, in cents of the first.
    const double step = std::clamp(0.5 * kCentsPerRatio * g.Resolution() / (partials * e.target), 0.5, 2.0);
    // log(1 + SNR) of the bins the search can reach, once.
    const double lowHz = e.target * std::exp2(-e.reach / 1200.0) / std::sqrt(1.0 + kSearchB[1]);
    const double highHz = e.target * std::exp2(e.reach / 1200.0);
    logSnr_.assign(residual_.size(), -1.0f);
    for (int k = 1; k <= partials; ++k) {
        const auto lo = static_cast<size_t>(PartialHz(lowHz, 0.0, k) / g.HzPerBin());
        const auto hi = std::min(residual_.size(),
                                 static_cast<size_t>(PartialHz(highHz, kSearchB[1], k) / g.HzPerBin()) + 2);
        for (size_t m = lo; m < hi; ++m)
            logSnr_[m] = static_cast<float>(
                std::log1p(std::min(std::norm(residual_[m]) / noise_.At(m * g.HzPerBin()), 1e6)));
    }
    double bestScore = -1.0;
    for (const double b : kSearchB)
        for (double c = -e.reach; c <= e.reach; c += step) {
            const double f0 = e.target * std::exp2(c / 1200.0) / std::sqrt(1.0 + b);
            double score = 0.0;
            for (int k = 1; k <= partials; ++k) {
                const auto m = static_cast<size_t>(std::lround(PartialHz(f0, b, k) / g.HzPerBin()));
                if (m >= residual_.size())
                    break;
                score += std::max(0.0f, logSnr_[m]);
            }
            if (score > bestScore) {
                bestScore = score;
                e.series = SeriesGuess(f0 * std::sqrt(1.0 + b), b, step, SeriesPrior{}.sigmaB / 2);
            }
        }
    return bestScore;
}

// Each partial fitted near where the series puts it and subtracted. Up the ladder (the first fit) the
// series is refitted after every partial found, so the higher partials are looked for where the lower
// ones say, within a range that widens with k^2 for the stiffness not yet known.
void JointFit::FitPartials(Estimate& e, bool ladder) {
    const WindowSpectrum& g = *spectrum_;
    e.partials.clear();
    observations_.clear();
    SeriesFit series = e.series;
    for (int k = 1; k <= e.maxK; ++k) {
        const double predicted = PartialHz(series.f0, series.b, k);
        if (predicted > top_)
            break;
        // Three standard deviations of the prediction and a cent: a partial of another string further
        // off is not taken, however strong.
        const double tol =
            std::max(3.0 * PartialSigmaHz(series, k) + predicted / kCentsPerRatio, 0.25 * g.Resolution());
        Partial p;
        p.k = k;
        p.fit = FitPartial(g, residual_, predicted - tol, predicted + tol);
        p.snr = p.fit.power / noise_.At(p.fit.hz);
        p.present = p.fit.found && p.snr >= kPresentSnr;
        if (!p.present)
            continue;
        AddPartial(g, residual_, p.fit, -1.0);
        e.partials.push_back(p);
        if (!ladder)
            continue;
        observations_.push_back({k, p.fit.hz, kVarianceFactor * g.Resolution() * g.Resolution() / p.snr});
        if (const SeriesFit f = FitSeries(observations_); f.valid)
            series = f;
    }
    e.candidate = !e.partials.empty();
    if (ladder) {
        e.series = series;
        Refit(e);
    }
}

// Heard: unshared partials summing to the evidence, two of them at least (the best of many trial series
// can line one noise peak up with the noise; two rarely).
bool JointFit::Heard(const Estimate& e) {
    const auto unshared =
        std::count_if(e.partials.begin(), e.partials.end(), [](const Partial& p) { return !p.shared; });
    return e.unique >= kHeardEvidence && unshared >= 2;
}

void JointFit::GiveBack(Estimate& e) {
    for (const Partial& p : e.partials) AddPartial(*spectrum_, residual_, p.fit, 1.0);
    e.partials.clear();
}

// Shared: another candidate string's series puts a partial within 1.5 bins (whichever of the two holds
// the power now), or a partial of it ten times stronger lies within 4 bins.
void JointFit::MarkShared(size_t s, const std::vector<bool>& against) {
    const double res = spectrum_->Resolution();
    Estimate& e = strings_[s];
    e.unique = e.shared = 0.0;
    for (Partial& p : e.partials) {
        p.shared = false;
        for (size_t o = 0; o < strings_.size() && !p.shared; ++o) {
            const Estimate& other = strings_[o];
            if (o == s || !other.candidate || !against[o])
                continue;
            const int near = static_cast<int>(std::lround(p.fit.hz / other.series.f1));
            for (int k = std::max(1, near - 1); k <= std::min(other.maxK, near + 1) && !p.shared; ++k)
                p.shared =
                    std::abs(PartialHz(other.series.f0, other.series.b, k) - p.fit.hz) < kShareBins * res;
            for (const Partial& q : other.partials) {
                const double d = std::abs(q.fit.hz - p.fit.hz) / res;
                if (d < kShareBins || (d < kSkirtBins && q.fit.power > kSkirtRatio * p.fit.power)) {
                    p.shared = true;
                    break;
                }
            }
        }
        (p.shared ? e.shared : e.unique) += p.snr;
    }
}

// With two unshared partials or more, the shared ones are left out: their frequency is pulled by the
// other string's partial beside them. Otherwise they count, a hundred times less certain.
void JointFit::Refit(Estimate& e) {
    const double res = spectrum_->Resolution();
    const auto unshared =
        std::count_if(e.partials.begin(), e.partials.end(), [](const Partial& p) { return !p.shared; });
    observations_.clear();
    for (const Partial& p : e.partials)
        if (!p.shared || unshared < 2)
            observations_.push_back(
                {p.k, p.fit.hz, kVarianceFactor * res * res / p.snr * (p.shared ? kSharedVariance : 1.0)});
    // A partial four sigmas off the series the others agree on is another string's neighbour pulling
    // it: left out, the worst first, while three or more remain.
    SeriesFit fit = FitSeries(observations_);
    for (int drop = 0; drop < 3 && fit.valid && observations_.size() > 3; ++drop) {
        size_t worst = 0;
        double worstZ = 0.0;
        for (size_t i = 0; i < observations_.size(); ++i) {
            const PartialObservation& o = observations_[i];
            const double z = std::abs(o.hz - PartialHz(fit.f0, fit.b, o.k)) / std::sqrt(o.varianceHz2);
            if (z > worstZ) {
                worstZ = z;
                worst = i;
            }
        }
        if (worstZ < kOutlierSigmas)
            break;
        observations_.erase(observations_.begin() + static_cast<std::ptrdiff_t>(worst));
        fit = FitSeries(observations_);
    }
    if (fit.valid)
        e.series = fit;
}

StringOutcome JointFit::Outcome(const Estimate& e) const {
    StringOutcome o;
    o.hz = e.series.f1;
    o.sigmaHz = e.series.sigmaF1;
    o.b = e.series.b;
    const double total = e.unique + e.shared;
    o.clarity = total > 0.0 ? e.unique / total * (1.0 - std::exp(-e.unique / kHeardEvidence)) : 0.0;
    // A series its partials cannot place within 5 cents (two partials far up, B unknown) is no reading.
    if (e.heard && o.sigmaHz * kCentsPerRatio / o.hz > kMaxSigmaCents)
        o.verdict = Verdict::Hidden;
    else if (e.heard)
        o.verdict = std::abs(Cents(o.hz, e.target)) > 50.0 ? Verdict::FarOff : Verdict::Heard;
    else
        o.verdict = e.shared >= kHeardEvidence ? Verdict::Hidden : Verdict::Quiet;
    return o;
}

}  // namespace strum
