// How well the strum estimator reads every string at once, on synthetic strums with exact truth
// (tests/analysis/strum/StrumSynth.h: stiff strings, B 1e-5..2e-4, detuned within +-30 c, onsets spread
// 0-60 ms, independent decays, pink noise), in virtual time; and its cost against real time and
// against the precise single-note estimator on the same audio, one thread.
// Usage: strum_accuracy [--quick] [--seed-base N]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/pitch/PitchTracker.h"
#include "analysis/strum/StrumTargets.h"
#include "analysis/tuning/Tuning.h"
#include "tests/analysis/strum/StrumSynth.h"

namespace {
using strumsynth::Strum;

constexpr uint32_t kHop = 400;  // 50 ms readings

// Raw tallies for one printed row, summed over its cases by Score. within1, within2, classRight,
// hidden and quiet are shares of struckAt500; unstruckQuiet is a share of unstruckRows, covered of
// steadyRows, and firstBy250 of strings. firsts holds seconds, one entry per string that got
// within 5 cents.
struct Totals {
    int strings = 0, struckAt500 = 0, within1 = 0, within2 = 0, classRight = 0, hidden = 0, quiet = 0;
    int wrongRows = 0, rows = 0;
    int unstruckRows = 0, unstruckQuiet = 0;
    int steadyRows = 0, covered = 0;
    int firstCount = 0, firstBy250 = 0;
    std::vector<double> firsts;
    double worst500 = 0.0;
};

// Positive when hz is sharp of truth. The logarithm needs a positive hz, so Score calls this only
// for strings that are heard.
double Cents(double hz, double truth) {
    return 1200.0 * std::log2(hz / truth);
}

int Class(double cents) {
    return cents < -2.0 ? -1 : cents > 2.0 ? 1 : 0;
}

// Summed over all Run calls and never reset, so the cost line at the end of main covers all the
// cases together.
double audioSeconds = 0.0, strumSeconds = 0.0, pitchSeconds = 0.0;

// Feeds the same samples to both estimators one after the other and times each; only the strum
// readings are returned, the single-note ones are drained just for their cost.
std::vector<strum::StrumReading> Run(const std::vector<strum::StrumString>& strings,
                                     const std::vector<int16_t>& pcm) {
    using Clock = std::chrono::steady_clock;
    strum::StrumTracker tracker({.rate = 8000.0, .hop = kHop, .strings = strings});
    const auto t0 = Clock::now();
    tracker.Push(pcm);
    std::vector<strum::StrumReading> out;
    while (auto r = tracker.Next()) out.push_back(std::move(*r));
    const auto t1 = Clock::now();
    pitch::PitchTracker peer(pitch::PitchConfig{.hop = kHop});
    peer.Push(pcm);
    while (peer.Next()) {
    }
    const auto t2 = Clock::now();
    strumSeconds += std::chrono::duration<double>(t1 - t0).count();
    pitchSeconds += std::chrono::duration<double>(t2 - t1).count();
    audioSeconds += static_cast<double>(pcm.size()) / 8000.0;
    return out;
}

// Reading and truth are matched by index, so the tracker must have been given its strings in the
// order of the strum's targets. Times are measured from the last onset, when the whole strum has
// sounded.
void Score(const Strum& strum, const std::vector<strum::StrumReading>& rows, Totals& t, bool verbose) {
    const double last = strum.LastOnset();
    for (size_t s = 0; s < strum.strings.size(); ++s) {
        const auto& truth = strum.strings[s];
        bool atDone = false, firstDone = false;
        for (const auto& r : rows) {
            const strum::StringReading& x = r.strings[s];
            const double err = x.Heard() ? Cents(x.frequency_hz, truth.TruthHz()) : 0.0;
            // Earlier rows are left out because some strings may not have been struck yet.
            if (r.time_s >= last) {
                ++t.rows;
                // Silence is never a wrong row; a wrong row is a pitch claimed for an unstruck
                // string, or one more than 10 cents off.
                if (x.Heard() && (!truth.struck || std::abs(err) > 10.0)) {
                    ++t.wrongRows;
                    if (verbose)
                        std::printf("  wrong: string %zu struck %d t %.2f err %.1f\n", s, truth.struck,
                                    r.time_s - last, err);
                }
            }
            if (!truth.struck) {
                // The first 200 ms after the last onset are not held against an unstruck string
                // here, though a pitch heard then still counts as wrong above.
                if (r.time_s >= last + 0.2) {
                    ++t.unstruckRows;
                    t.unstruckQuiet += !x.Heard();
                }
                continue;
            }
            // Only the first reading within 5 cents counts; losing the string later does not undo
            // it.
            if (!firstDone && r.time_s >= last && x.Heard() && std::abs(err) <= 5.0) {
                firstDone = true;
                ++t.firstCount;
                t.firsts.push_back(r.time_s - last);
                // The small margin keeps a reading at exactly 250 ms from missing the limit
                // through rounding in the subtraction.
                t.firstBy250 += r.time_s - last <= 0.25 + 1e-9;
            }
            // Takes one snapshot per struck string, at the first reading at or past 500 ms; atDone
            // keeps later readings out.
            if (!atDone && r.time_s >= last + 0.5) {
                atDone = true;
                ++t.struckAt500;
                t.within1 += x.Heard() && std::abs(err) <= 1.0;
                t.within2 += x.Heard() && std::abs(err) <= 2.0;
                t.classRight += x.Heard() && Class(x.cents) == Class(truth.cents);
                t.hidden += x.state == strum::StringState::Hidden;
                t.quiet += x.state == strum::StringState::Quiet;
                if (x.Heard())
                    t.worst500 = std::max(t.worst500, std::abs(err));
                if (verbose && (!x.Heard() || std::abs(err) > 1.0))
                    std::printf(
                        "  at 500 ms: string %zu (%.1f Hz, %+.1f c, B %.1e) state %d err %.2f sigma %.2f\n",
                        s, truth.targetHz, truth.cents, truth.b, static_cast<int>(x.state), err,
                        x.cents_sigma);
            }
            // Unlike the snapshot, this takes all heard readings from 500 ms on. If cents_sigma is
            // honest and errors are roughly normal, about 95% should be covered.
            if (r.time_s >= last + 0.5 && x.Heard()) {
                ++t.steadyRows;
                t.covered += std::abs(err) <= 2.0 * x.cents_sigma;
            }
        }
        // Counts struck strings whether or not they were ever read well, so those that never come
        // within 5 cents lower the 250 ms share.
        t.strings += truth.struck;
    }
}

double Percent(int a, int b) {
    return b > 0 ? 100.0 * a / b : 0.0;
}

// Sorts t.firsts in place, which the percentiles need. The columns must stay in step with Header.
void Print(const char* name, Totals& t) {
    std::sort(t.firsts.begin(), t.firsts.end());
    // Picks an element without interpolating, in milliseconds: with 600 entries, 0.95 * 599 =
    // 569.05 picks index 569. An empty list prints -1.
    const auto pct = [&](double q) {
        return t.firsts.empty() ? -1.0 : 1000 * t.firsts[static_cast<size_t>(q * (t.firsts.size() - 1))];
    };
    std::printf("%-28s %6d %7.1f %7.1f %7.1f %6.1f %6.1f %6d %8.2f %7.1f %7.1f %6.0f %6.0f %7.1f\n", name,
                t.struckAt500, Percent(t.within1, t.struckAt500), Percent(t.within2, t.struckAt500),
                Percent(t.classRight, t.struckAt500), Percent(t.hidden, t.struckAt500),
                Percent(t.quiet, t.struckAt500), t.wrongRows, Percent(t.unstruckQuiet, t.unstruckRows),
                Percent(t.covered, t.steadyRows), Percent(t.firstBy250, t.strings), pct(0.5), pct(0.95),
                t.worst500);
}

void Header() {
    std::printf("%-28s %6s %7s %7s %7s %6s %6s %6s %8s %7s %7s %6s %6s %7s\n", "case", "struck", "<=1c%",
                "<=2c%", "class%", "hidden", "quiet", "wrong", "unstr-q%", "cov2s%", "5c@250", "med", "p95",
                "worst");
}

std::vector<double> Targets(const std::vector<strum::StrumString>& s) {
    std::vector<double> t;
    for (const auto& x : s) t.push_back(x.targetHz);
    return t;
}

// The lookup result is dereferenced unchecked, so name must be one that FindInstrument knows.
std::vector<strum::StrumString> Instrument(const char* name) {
    tuning::Tuning tn = tuning::DefaultTuning();
    tn.instrument = *tuning::FindInstrument(name, {});
    return strum::StringsOf(tn);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    uint64_t base = 1;
    // Stops one short of the end so that a value always follows the flag; if it is repeated, the
    // last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seed-base") == 0)
            base = std::stoull(argv[i + 1]);
    const bool verbose = std::getenv("STRUM_VERBOSE") != nullptr;
    // STRUM_CASES takes precedence over --quick.
    const int cases = std::getenv("STRUM_CASES") ? std::atoi(std::getenv("STRUM_CASES")) : quick ? 12 : 100;
    Header();
    const auto guitar = Instrument("guitar");
    for (const double snr : {20.0, 10.0}) {
        Totals t;
        for (int c = 0; c < cases; ++c) {
            // Seeds do not depend on snr, so both noise levels use the same ones. The spread steps
            // through 0, 10, 20 up to 60 ms as c runs from 0 to 6, then repeats.
            const Strum strum =
                strumsynth::RandomStrum(Targets(guitar), base * 1000 + c, snr, 0.06 * (c % 7) / 6.0);
            Score(strum, Run(guitar, strumsynth::Render(strum)), t, verbose);
        }
        Print(snr > 15 ? "guitar, all six, 20 dB" : "guitar, all six, 10 dB", t);
    }
    for (const double snr : {20.0, 10.0}) {
        Totals t;
        for (int c = 0; c < cases; ++c) {
            // One to five of the six, a different choice each case.
            std::vector<bool> struck(6, false);
            pitchsignals::Random pick{base * 77 + static_cast<uint64_t>(c)};
            // Advances only when a new string is chosen, so a repeated draw is simply drawn again.
            // c = 0 strikes one string, c = 4 strikes five.
            for (int picked = 0; picked < 1 + c % 5;) {
                const auto at = static_cast<size_t>(pick.Uniform() * 6.0);
                if (!struck[at]) {
                    struck[at] = true;
                    ++picked;
                }
            }
            const Strum strum =
                strumsynth::RandomStrum(Targets(guitar), base * 5000 + c, snr, 0.06 * (c % 4) / 3.0, struck);
            Score(strum, Run(guitar, strumsynth::Render(strum)), t, verbose);
        }
        Print(snr > 15 ? "guitar, 1-5 of six, 20 dB" : "guitar, 1-5 of six, 10 dB", t);
    }
    for (const char* name : {"drop-d", "dadgad", "open-g", "bass", "bass-5", "violin", "viola", "cello",
                             "ukulele", "mandolin"}) {
        const auto strings = Instrument(name);
        Totals t;
        for (int c = 0; c < cases / 2; ++c) {
            const Strum strum =
                strumsynth::RandomStrum(Targets(strings), base * 9000 + c, 20.0, 0.06 * (c % 4) / 3.0);
            Score(strum, Run(strings, strumsynth::Render(strum)), t, verbose);
        }
        Print((std::string(name) + ", 20 dB").c_str(), t);
    }
    // Speeds are audio seconds per computing second, so higher is faster; the last ratio is above
    // 1 when the strum estimator costs more.
    std::printf(
        "\ncost, one thread: %.0f x real time; the precise single-note estimator on the same audio %.0f x "
        "(strum / precise cost %.2f)\n",
        audioSeconds / strumSeconds, audioSeconds / pitchSeconds, strumSeconds / pitchSeconds);
    return 0;
}
