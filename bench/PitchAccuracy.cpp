// How fast and how close the precise pitch estimator gets, in virtual time (no clock is read):
//  - latency from the onset to the first reading within +-5, +-1 and +-0.1 cents, over plucked and bowed
//    tones with exactly harmonic partials at several SNRs (median over seeds);
//  - rms cents error 1 s after the onset of a steady sine at 20 dB SNR (signal power over the noise
//    variance of the whole band, white noise) against the Cramer-Rao bound for that second of audio;
//  - the share of steady readings whose +-2 sigma holds the truth, on noisy tones 40-2000 Hz at
//    0-40 dB SNR (white and pink noise), of all pitched readings and of those on the right note, and
//    on vibrato.
// Usage: pitch_accuracy [--quick]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/pitch/NoteNames.h"
#include "analysis/pitch/PitchTracker.h"
#include "tests/analysis/pitch/MovingSignals.h"
#include "tests/support/PitchSignals.h"

namespace {
using namespace pitchsignals;

// Reading times count from the start of the padded recording, so each score takes kLead off time_s
// or adds it to its window. The signals from moving::Framed are scored with this same offset, so
// their lead has to be equally long.
constexpr double kLead = 0.2;  // seconds of noise before the onset

// Pushes the whole recording at once and then drains Next until it gives nothing. Latencies
// therefore come from each reading's own time_s, not from the moment it was taken. CrbRatio picks
// a reading by index and counts on 100 of them a second, so the hop cannot change without that
// index.
std::vector<pitch::PitchReading> Track(const std::vector<int16_t>& pcm) {
    pitch::PitchTracker tracker(pitch::PitchConfig{.hop = 80});
    tracker.Push(pcm);
    std::vector<pitch::PitchReading> out;
    while (auto r = tracker.Next()) {
        out.push_back(*r);
    }
    return out;
}

// Noise at snrDb below the tone's mean power (over the tone), before and after it too.
std::vector<int16_t> WithNoise(const std::vector<double>& tone, double snrDb, uint64_t seed, bool pink,
                               double tail = 0.3) {
    const auto signal = Concat(Concat(Silence(kLead), tone), Silence(tail));
    // The power is measured on the tone alone: the silence around it would lower the mean and make
    // the noise too weak. At 20 dB the noise gets a hundredth of the tone's mean power.
    const double power = Power(tone) * std::pow(10.0, -snrDb / 10.0);
    return ToPcm(signal,
                 pink ? PinkNoise(signal.size(), power, seed) : WhiteNoise(signal.size(), power, seed));
}

// Signed: above 0 when hz is sharp of the truth. 441 against 440 gives about 3.9. Both values must
// be above 0, so callers look at r.pitched first.
double Cents(double hz, double truth) {
    return 1200.0 * std::log2(hz / truth);
}

// Takes its own copy, so the caller's order stays as it was. An even count gives the upper of the
// two middle values: 1, 2, 3, 4 gives 3. An empty list gives -1.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v[v.size() / 2];
}

// Seconds from the onset to the first pitched reading within `cents` of the truth; -1: never.
double FirstWithin(const std::vector<pitch::PitchReading>& readings, double truth, double cents) {
    // Takes the first hit in list order, which relies on the readings being in time order. One
    // reading inside the bound is enough even if the next leaves it again; ShownAfter is the
    // stricter test.
    for (const auto& r : readings) {
        if (r.pitched && r.time_s > kLead && std::abs(Cents(r.frequency_hz, truth)) <= cents) {
            return r.time_s - kLead;
        }
    }
    return -1.0;
}

void LatencyTable(int seeds) {
    std::printf(
        "latency from onset to the first reading within the bound (median of %d seeds, ms; - never)\n",
        seeds);
    std::printf("%-7s %-5s %6s %7s %7s %7s\n", "tone", "note", "snr_dB", "5c", "1c", "0.1c");
    const struct {
        const char* name;
        double hz;
    } notes[] = {{"E1", 41.2034}, {"E2", 82.4069}, {"A3", 220.0}, {"E5", 659.255}, {"C7", 2093.0}};
    for (const char* kind : {"pluck", "bowed"}) {
        for (const auto& n : notes) {
            for (double snr : {40.0, 20.0, 10.0}) {
                // One list of times for each of the three bounds, each with one entry per seed.
                std::vector<double> at[3];
                for (int s = 0; s < seeds; ++s) {
                    // Seeds start at 1. Bowed gets the seed itself and the noise 31 times it, so
                    // the two are not started from the same number. A plucked tone takes no seed:
                    // between its runs just the noise differs.
                    const auto seed = static_cast<uint64_t>(s) + 1;
                    const auto tone =
                        std::strcmp(kind, "pluck") == 0 ? PluckedPartials(n.hz, 1.5) : Bowed(n.hz, 1.5, seed);
                    const auto readings = Track(WithNoise(tone, snr, seed * 31, true));
                    const double bounds[3] = {5.0, 1.0, 0.1};
                    for (int b = 0; b < 3; ++b) {
                        const double t = FirstWithin(readings, n.hz, bounds[b]);
                        // A miss is stored as a huge time, since -1 would sort first and pull the
                        // median down. With three seeds one miss still leaves a real median, while
                        // two make it 1e9, which prints as a dash.
                        at[b].push_back(t < 0.0 ? 1e9 : t);
                    }
                }
                std::printf("%-7s %-5s %6.0f", kind, n.name, snr);
                for (auto& v : at) {
                    const double m = Median(v);
                    if (m >= 1e8) {
                        std::printf(" %7s", "-");
                    } else {
                        std::printf(" %7.0f", 1000.0 * m);
                    }
                }
                std::printf("\n");
            }
        }
    }
}

// The Cramer-Rao bound of a sinusoid's frequency from n samples at SNR a^2 / (2 sigma^2), in cents.
double CrbCents(double hz, double snr, double n) {
    // snr is a power ratio here, not dB. For snr = 100 and n = 8000 this is 12 / (100 * 8000 *
    // 6.4e7), about 2.34e-13, a deviation of 4.84e-7 radians per sample.
    const double varOmega = 12.0 / (snr * n * (n * n - 1.0));  // (radians per sample)^2
    // Turns radians per sample into Hz, then into cents by the slope of the logarithm, 1200 / (ln
    // 2 * hz), which holds for small errors. The deviation of 4.84e-7 at 8000 samples a second is
    // 0.00062 Hz, or about 0.0024 cents at 440 Hz.
    return 1200.0 / std::numbers::ln2 * std::sqrt(varOmega) * kRate / (2.0 * std::numbers::pi) / hz;
}

void CrbRatio(int trials) {
    std::printf(
        "\nrms cents error 1 s after the onset of a sine at 20 dB SNR (white), against the CRB (%d trials)\n",
        trials);
    std::printf("%8s %9s %9s %7s\n", "hz", "rms_c", "crb_c", "ratio");
    // 20 dB as a power ratio, the form both CrbCents and the noise variance below need.
    const double snr = 100.0;
    for (double hz : {82.4069, 220.0, 440.0, 1000.0, 1975.5}) {
        double sum = 0.0;
        // Counts the trials with a pitched reading at the chosen time. The others add nothing to
        // the rms; the row's note tells of them instead.
        int n = 0;
        for (int t = 0; t < trials; ++t) {
            Random rnd{static_cast<uint64_t>(t * 7919 + 17)};
            Tone tone;
            // The pitch moves from trial to trial, so the error is not that of one lucky or
            // unlucky frequency. The error below is taken against this tone.hz, not the nominal hz
            // of the row.
            tone.hz = hz * std::exp2((rnd.Uniform() - 0.5) / 12.0);  // anywhere within a semitone
            tone.seconds = 1.2;
            // A practically instant attack gives the sine its full level over the whole second; a
            // slow one would leave less signal than the bound assumes.
            tone.attack = 1e-6;
            const auto sine = Additive(tone, 0.5);
            // The noise variance of the whole band: 0.5^2 / 2 / snr.
            auto signal = Concat(Concat(Silence(kLead), sine), Silence(0.1));
            const auto noise = WhiteNoise(signal.size(), 0.125 / snr, static_cast<uint64_t>(t) + 1);
            const auto readings = Track(ToPcm(signal, noise));
            // With 100 readings a second and the first at 10 ms, reading i stands at (i + 1) * 10
            // ms. For 1.2 s that is 120 - 1 = 119. Rounding comes before the subtraction so that a
            // product a hair under 120 does not pick the reading before.
            const size_t at = static_cast<size_t>(std::lround((kLead + 1.0) * 100.0)) - 1;
            if (at < readings.size() && readings[at].pitched) {
                const double e = Cents(readings[at].frequency_hz, tone.hz);
                sum += e * e;
                ++n;
            }
        }
        // The max keeps the division defined when no trial was pitched; the row then shows an rms
        // of 0 together with its "some unpitched" note.
        const double rms = std::sqrt(sum / std::max(n, 1));
        // The bound is worked out for the nominal hz, while a trial's tone lies up to half a
        // semitone from it. In cents the bound goes as 1 / hz, so this shifts the ratio by 3 % at
        // most.
        const double crb = CrbCents(hz, snr, kRate * 1.0);
        std::printf("%8.1f %9.4f %9.4f %7.2f%s\n", hz, rms, crb, rms / crb,
                    n < trials ? " (some unpitched)" : "");
    }
}

// Tallies how honest the reported sigma is. With normally distributed errors and a correct sigma
// about 95 % fall within 2 sigma; a lower share means the sigma is too small, a higher one that it
// is too wide. Counts are kept rather than percentages, so that tallies can be added together.
struct Coverage {
    int steady = 0;
    int covered = 0;
    int right = 0;  // within half a semitone of the truth
    int coveredRight = 0;
    // centre: the note's centre (mean_hz, mean_sigma) against the truth, not the pitch now.
    void Add(const std::vector<pitch::PitchReading>& readings, double truth, double seconds,
             bool centre = false) {
        for (const auto& r : readings) {
            // Unpitched readings are left out altogether, so a low count of steady readings, not a
            // low percentage, shows that the tracker gave no pitch. For a note of 1.5 s the window
            // is 0.5 to 1.7 s on the recording's clock.
            if (r.time_s < kLead + 0.3 || r.time_s > kLead + seconds || !r.pitched) {
                continue;
            }
            ++steady;
            const double err = std::abs(Cents(centre ? r.mean_hz : r.frequency_hz, truth));
            // The sigma has to belong to the same estimate as the error: mean_sigma for mean_hz,
            // cents_sigma for the pitch now. A sigma of 0.5 covers errors up to 1 cent.
            const int in = err <= 2.0 * (centre ? r.mean_sigma : r.cents_sigma) ? 1 : 0;
            covered += in;
            // Separates a wrong sigma from a wrong note. An octave error, 1200 cents off, lowers
            // Percent but does not enter RightPercent.
            if (err < 50.0) {
                ++right;
                coveredRight += in;
            }
        }
    }
    double Percent() const { return steady > 0 ? 100.0 * covered / steady : 0.0; }
    double RightPercent() const { return right > 0 ? 100.0 * coveredRight / right : 0.0; }
};

void CoverageTable(int seeds) {
    std::printf("\ntruth within +-2 sigma, steady readings (0.3 s after the onset to the end of the note)\n");
    std::printf("%-22s %6s %9s %7s %9s\n", "tones", "snr_dB", "readings", "cover%", "of_right%");
    // The seed number picks the spectrum, so a run with one seed uses the pure sine alone. The
    // third has its second partial ten times as strong as its first, which tempts a tracker to
    // answer an octave too high.
    const std::vector<std::vector<double>> spectra = {{1.0}, {1.0, 0.5, 0.3}, {0.1, 1.0, 0.6, 0.4, 0.2}};
    Coverage all;
    for (bool pink : {false, true}) {
        for (double snr : {0.0, 10.0, 20.0, 30.0, 40.0}) {
            Coverage c;
            for (double hz : {41.2, 65.4, 98.0, 261.6, 700.0, 1500.0, 2000.0}) {
                for (int s = 0; s < seeds; ++s) {
                    Tone t;
                    // Each further seed raises the tone by 0.37 of a semitone, so the runs do not
                    // repeat one frequency.
                    t.hz = hz * std::exp2(0.37 * s / 12.0);
                    t.partials = spectra[static_cast<size_t>(s) % spectra.size()];
                    t.seconds = 1.5;
                    // Mixes frequency, SNR and seed number: 700 Hz at 10 dB with s = 1 gives 7000
                    // + 10 + 1000 = 8010. The noise colour is not part of it, so the white and
                    // pink rows start from the same numbers.
                    const auto seed = static_cast<uint64_t>(hz * 10 + snr + 1000 * s);
                    c.Add(Track(WithNoise(Additive(t), snr, seed, pink)), t.hz, t.seconds);
                }
            }
            std::printf("%-22s %6.0f %9d %7.1f %9.1f\n", pink ? "pink 40-2000 Hz" : "white 40-2000 Hz", snr,
                        c.steady, c.Percent(), c.RightPercent());
            // Adds the counts, not the rows' percentages, so each reading weighs the same in the
            // last line whatever row it came from.
            all.steady += c.steady;
            all.covered += c.covered;
            all.right += c.right;
            all.coveredRight += c.coveredRight;
        }
    }
    std::printf("%-22s %6s %9d %7.1f %9.1f\n", "all noisy tones", "", all.steady, all.Percent(),
                all.RightPercent());
    // Vibrato, from a second on (the window then holds five cycles): the note's centre (mean_hz and
    // mean_sigma; the readings themselves follow the vibrato) against two truths: the mean frequency
    // (what a phase slope measures) and the mean pitch in cents, which lies below it by
    // (ln 2 * depth / 1200)^2 / 4 of an octave: 0.06 c at +-20 c, 0.23 c at +-40 c.
    for (double snr : {40.0, 20.0}) {
        Coverage byFrequency;
        Coverage byPitch;
        for (double hz : {110.0, 330.0, 880.0}) {
            for (double depth : {20.0, 40.0}) {
                Tone t;
                t.hz = hz;
                t.partials = {1.0, 0.7, 0.5, 0.3};
                t.seconds = 3.0;
                t.vibratoHz = 5.0;
                t.vibratoCents = depth;
                const auto readings = Track(WithNoise(Additive(t), snr, static_cast<uint64_t>(hz), true));
                // Add lets readings in from 0.3 s after the onset, so those of the first second
                // have to be removed before it sees them.
                std::vector<pitch::PitchReading> late;
                for (const auto& r : readings) {
                    if (r.time_s >= kLead + 1.0) {
                        late.push_back(r);
                    }
                }
                // The vibrato's depth as a natural-log ratio. The mean of exp(x sin) over a cycle
                // is about 1 + x * x / 4. For 40 cents x is 0.0231, so the mean frequency of an
                // 880 Hz note is about 880.12 Hz, 0.23 cents above its mean pitch.
                const double x = std::numbers::ln2 * depth / 1200.0;
                byFrequency.Add(late, hz * (1.0 + x * x / 4.0), t.seconds, true);
                // The swing is even in cents, so the mean pitch is hz itself.
                byPitch.Add(late, hz, t.seconds, true);
            }
        }
        std::printf("%-22s %6.0f %9d %7.1f  (against the mean pitch in cents: %.1f)\n",
                    "vibrato centre 20-40 c", snr, byFrequency.steady, byFrequency.Percent(),
                    byPitch.Percent());
    }
}

// ---- Moving pitch, note changes, passages, range and noise at several rates ----

// The truth at the reading's time less `delay`.
struct Scored {
    double median = 0.0;    // |cents|, over the readings asked for
    double within25 = 0.0;  // percent
    int readings = 0;
};

// Both the truth and the window are taken at the delayed time, so a larger delay lets in readings
// from slightly later in the recording.
Scored ScoreAgainst(const std::vector<pitch::PitchReading>& rs, const moving::Curve& truth, double from,
                    double to, double delay) {
    std::vector<double> errors;
    int within = 0;
    for (const auto& r : rs) {
        // A reading at 0.8 s with a delay of 0.01 s is compared with the curve at 0.8 - 0.2 - 0.01
        // = 0.59 s.
        const double t = r.time_s - kLead - delay;
        if (t < from || t > to) {
            continue;
        }
        // An unpitched reading counts as 10000 cents off. Dropping it would let a tracker that
        // falls silent while the pitch moves score better than one that follows.
        const double e = r.pitched ? std::abs(moving::Cents(r.frequency_hz, truth(t))) : 1e4;
        errors.push_back(e);
        within += e <= 25.0 ? 1 : 0;
    }
    Scored s;
    s.readings = static_cast<int>(errors.size());
    s.median = Median(errors);
    s.within25 = errors.empty() ? 0.0 : 100.0 * within / static_cast<double>(errors.size());
    return s;
}

// Finds the tracker's delay and its error together: a reading describes sound from a little before
// its time, so on a moving pitch a zero delay would charge that lag as a pitch error.
void MovingTable(int seeds) {
    std::printf(
        "\nmoving pitch: error of the readings against the truth `delay` before time_s while it moves, at the"
        " delay within 0-25 ms that gives the least median\n");
    std::printf("%-30s %6s %6s %8s %9s %9s %8s\n", "signal", "rate", "snr", "delay_ms", "median_c",
                "within25%", "readings");
    // from and to bound the scored stretch in seconds after the onset. For the glides this is
    // exactly the glide, 0.5 to 0.9 s for one that lasts 0.4 s, as the steady parts around it
    // would hide the error in the median.
    struct Case {
        const char* name;
        moving::Curve curve;
        double seconds, from, to;
        std::vector<double> partials;
    };
    const std::vector<double> bright = {1.0, 0.7, 0.5, 0.4, 0.3, 0.2, 0.1};
    const std::vector<Case> cases = {
        {"glide A3-E4 0.4 s, bright", moving::Glide(220.0, 329.63, 0.5, 0.4), 1.5, 0.5, 0.9, bright},
        {"glide A3-E4 0.4 s, sine", moving::Glide(220.0, 329.63, 0.5, 0.4), 1.5, 0.5, 0.9, {1.0}},
        {"glide E4-A3 0.2 s, bright", moving::Glide(329.63, 220.0, 0.5, 0.2), 1.5, 0.5, 0.7, bright},
        {"bend G3 +200 c, bright", moving::Bend(196.0, 200.0, 0.5, 0.15, 0.2), 1.5, 0.5, 1.0, bright},
        {"bend E5 +200 c, sine", moving::Bend(659.26, 200.0, 0.5, 0.15, 0.2), 1.5, 0.5, 1.0, {1.0}},
        {"vibrato A4 5.5 Hz 30 c", moving::Vibrato(440.0, 5.5, 30.0), 2.0, 0.5, 2.0, bright},
    };
    for (const Case& c : cases) {
        for (double rate : {8000.0, 44100.0}) {
            for (double snr : {40.0, 20.0}) {
                // The readings are made once per seed and kept, so every delay is scored on the
                // same ones and the search repeats only the scoring.
                std::vector<std::vector<pitch::PitchReading>> runs;
                for (int s = 0; s < seeds; ++s) {
                    moving::Voice v;
                    v.partials = c.partials;
                    const auto pcm = moving::Framed(moving::Render(c.curve, c.seconds, rate, v), rate, snr,
                                                    static_cast<uint64_t>(s + 1));
                    runs.push_back(moving::Track(pcm, rate));
                }
                double best = 1e9;
                double bestDelay = 0.0;
                double bestWithin = 0.0;
                int count = 0;
                // Eleven delays, 0 to 25 ms in steps of 2.5 ms. The limit lies a little above
                // 0.025 because the added steps carry rounding errors that could otherwise lose
                // the last one.
                for (double delay = 0.0; delay <= 0.02501; delay += 0.0025) {
                    std::vector<double> medians;
                    double within = 0.0;
                    int n = 0;
                    for (const auto& rs : runs) {
                        const Scored sc = ScoreAgainst(rs, c.curve, c.from, c.to, delay);
                        medians.push_back(sc.median);
                        within += sc.within25;
                        n += sc.readings;
                    }
                    // The strict comparison keeps the smallest delay when two give the same
                    // median.
                    if (Median(medians) < best) {
                        best = Median(medians);
                        bestDelay = delay;
                        // The share within 25 cents belongs to the delay with the least median,
                        // and need not be the best share any delay gives. It is a mean over the
                        // seeds, while the count of readings is their sum.
                        bestWithin = within / seeds;
                        count = n;
                    }
                }
                std::printf("%-30s %6.0f %6.0f %8.1f %9.2f %9.1f %8d\n", c.name, rate, snr,
                            1000.0 * bestDelay, best, bestWithin, count);
            }
        }
    }
}

// A depth near 1 means the readings follow the full swing; a smaller one means the tracker smooths
// it away. The table uses one fixed noise seed and takes no count, so it is the same in a quick
// run.
void VibratoTable() {
    std::printf(
        "\nvibrato: depth of the readings over the true depth (half the 2-98 %% range of cents from 0.5 s),"
        " and mean_cents' error from the centre at the end\n");
    std::printf("%-26s %6s %6s %7s %9s\n", "signal", "rate", "snr", "depth", "centre_c");
    for (double hz : {196.0, 440.0, 880.0}) {
        for (double depth : {30.0, 15.0}) {
            for (double rate : {8000.0, 48000.0}) {
                for (double snr : {40.0, 20.0}) {
                    const auto curve = moving::Vibrato(hz, 5.5, depth);
                    const auto pcm = moving::Framed(moving::Render(curve, 3.0, rate), rate, snr, 7);
                    const auto rs = moving::Track(pcm, rate);
                    std::vector<double> cents;
                    double centre = 0.0;
                    for (const auto& r : rs) {
                        if (r.pitched && r.time_s > kLead + 0.5 && r.time_s < kLead + 3.0) {
                            cents.push_back(moving::Cents(r.frequency_hz, hz));
                            // Overwritten on each pass, so what stays is the centre as the last
                            // pitched reading of the window has it.
                            centre = moving::Cents(r.mean_hz, hz);
                        }
                    }
                    std::sort(cents.begin(), cents.end());
                    double ratio = 0.0;
                    // With 50 readings or fewer the cut ends would say little, and the depth
                    // prints as 0.
                    if (cents.size() > 50) {
                        // Cutting 2 % off both ends keeps a few stray readings from setting the
                        // depth. A sine spends so long near its peaks that this costs almost
                        // nothing: a perfect follower still gets about 0.998. With 250 values the
                        // indices are 5 and 245, and neither can pass the end of the list.
                        const double lo = cents[cents.size() * 2 / 100];
                        const double high = cents[cents.size() * 98 / 100];
                        ratio = 0.5 * (high - lo) / depth;
                    }
                    char name[64];
                    std::snprintf(name, sizeof name, "%.0f Hz +-%.0f c", hz, depth);
                    std::printf("%-26s %6.0f %6.0f %7.2f %9.2f\n", name, rate, snr, ratio, centre);
                }
            }
        }
    }
}

// Seconds from the change to the first reading within 25 c of the new note that stays within it for
// the next 50 ms; -1: never.
double ShownAfter(const std::vector<pitch::PitchReading>& rs, double change, double hz) {
    // Tries each reading from the change onward as the start of the new note and returns the first
    // one that holds, so a brief touch during the transition does not count.
    for (size_t i = 0; i < rs.size(); ++i) {
        if (rs[i].time_s < change) {
            continue;
        }
        bool stays = true;
        // Starts at the reading itself, so it must be within the bound too. An unpitched reading
        // in the 50 ms breaks the run. Near the end of the recording just the readings that exist
        // are checked.
        for (size_t j = i; j < rs.size() && rs[j].time_s < rs[i].time_s + 0.05; ++j) {
            stays = stays && rs[j].pitched && std::abs(moving::Cents(rs[j].frequency_hz, hz)) <= 25.0;
        }
        if (stays) {
            return rs[i].time_s - change;
        }
    }
    return -1.0;
}

void NoteChangeTable() {
    std::printf(
        "\nnote changes: ms from the change to a reading within 25 c of the new note that stays (median over"
        " the pairs)\n");
    std::printf("%-10s %6s %6s %8s %8s\n", "kind", "rate", "snr", "median", "worst");
    const std::vector<std::pair<double, double>> pairs = {{220.0, 246.94}, {246.94, 220.0}, {196.0, 293.66},
                                                          {440.0, 329.63}, {110.0, 164.81}, {659.26, 783.99},
                                                          {82.41, 110.0},  {293.66, 277.18}};
    for (bool plucked : {false, true}) {
        for (double rate : {8000.0, 44100.0}) {
            for (double snr : {40.0, 20.0}) {
                std::vector<double> ms;
                for (const auto& [a, b] : pairs) {
                    moving::Voice v;
                    // A decay of 0 goes with the legato rows, where the pitch steps under a held
                    // tone. The plucked rows get a decay and a fresh strike at 0 and 0.6 s.
                    v.decay = plucked ? 0.6 : 0.0;
                    const auto sig =
                        moving::Render(moving::Steps({a, b}, 0.6), 1.2, rate, v,
                                       plucked ? std::vector<double>{0.0, 0.6} : std::vector<double>{});
                    const auto rs = moving::Track(moving::Framed(sig, rate, snr, 3), rate);
                    // Each note lasts 0.6 s, so the change stands at 0.8 s on the recording's
                    // clock.
                    const double t = ShownAfter(rs, kLead + 0.6, b);
                    // A change that is not followed becomes 1000000 ms, so it sorts last and
                    // stands out in the worst column instead of passing for a fast one.
                    ms.push_back(t < 0.0 ? 1e6 : 1000.0 * t);
                }
                // The sort is for ms.back(), which must be the largest; Median sorts its own copy.
                // Of the eight pairs it gives the fifth smallest.
                std::sort(ms.begin(), ms.end());
                std::printf("%-10s %6.0f %6.0f %8.0f %8.0f\n", plucked ? "plucked" : "legato", rate, snr,
                            Median(ms), ms.back());
            }
        }
    }
}

// Passages of 125 ms notes: each note shown (a reading naming it during its time), the share of each
// note's time after its first 40 ms on the sounding note, and readings naming a note not played.
void PassageTable() {
    std::printf(
        "\npassages of 125 ms notes: notes shown, on the sounding note after each note's first 40 ms,"
        " readings of notes not played\n");
    std::printf("%-22s %-8s %6s %8s %8s %9s\n", "passage", "kind", "rate", "shown", "on%", "not_played");
    const double a = 440.0;
    // Equal temperament from A4 = 440 Hz as note 69: 60 gives 440 * 2^(-9/12), about 261.63 Hz.
    const auto note = [&](int midi) { return a * std::exp2((midi - 69) / 12.0); };
    const std::vector<std::pair<const char*, std::vector<int>>> passages = {
        {"C major scale C4-C6", {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84}},
        {"trill E4-F4", {64, 65, 64, 65, 64, 65, 64, 65, 64, 65, 64, 65, 64, 65, 64, 65}},
        {"bass line E2-A2", {40, 43, 45, 47, 45, 43, 40, 38, 40, 43, 45, 40}},
    };
    for (const auto& [name, midis] : passages) {
        for (bool plucked : {false, true}) {
            for (double rate : {8000.0, 44100.0}) {
                std::vector<double> hz;
                std::vector<double> strikes;
                for (size_t i = 0; i < midis.size(); ++i) {
                    hz.push_back(note(midis[i]));
                    strikes.push_back(0.125 * static_cast<double>(i));
                }
                moving::Voice v;
                v.decay = plucked ? 0.4 : 0.0;
                const double seconds = 0.125 * static_cast<double>(midis.size());
                const auto sig = moving::Render(moving::Steps(hz, 0.125), seconds, rate, v,
                                                plucked ? strikes : std::vector<double>{});
                const auto rs = moving::Track(moving::Framed(sig, rate, 30.0, 5), rate);
                int shown = 0;
                int on = 0;
                int asked = 0;
                int strays = 0;
                for (size_t i = 0; i < midis.size(); ++i) {
                    bool seen = false;
                    for (const auto& r : rs) {
                        const double t = r.time_s - kLead;
                        // The start belongs to the note and the end to the next one, so a reading
                        // on a border is counted once. Note 2, for example, owns 0.25 s up to but
                        // not including 0.375 s.
                        if (t < 0.125 * static_cast<double>(i) || t >= 0.125 * static_cast<double>(i + 1)) {
                            continue;
                        }
                        seen = seen || (r.pitched && r.midi == midis[i]);
                        // The first 40 ms are left out of the share alone, to give the tracker
                        // time to move over; a reading there can still mark the note as shown.
                        // Unpitched readings count in asked, so gaps lower the share.
                        if (t >= 0.125 * static_cast<double>(i) + 0.04) {
                            ++asked;
                            on += r.pitched && r.midi == midis[i] ? 1 : 0;
                        }
                    }
                    shown += seen ? 1 : 0;
                }
                for (const auto& r : rs) {
                    // Compared with the whole passage, not with the note sounding. A previous note
                    // that lingers is no stray and costs only on%. Nor is an octave error that
                    // lands on another note of the passage, such as 72 for 60 in the scale.
                    // Readings before the onset and after the end are included.
                    strays +=
                        r.pitched && std::find(midis.begin(), midis.end(), r.midi) == midis.end() ? 1 : 0;
                }
                std::printf("%-22s %-8s %6.0f %5d/%-2zu %8.1f %9d\n", name, plucked ? "plucked" : "legato",
                            rate, shown, midis.size(), 100.0 * on / std::max(asked, 1), strays);
            }
        }
    }
}

// The share of readings from 0.3 s after the onset to the end that name the note with its octave.
double RightShare(const std::vector<pitch::PitchReading>& rs, double hz, double seconds,
                  int* wrong = nullptr) {
    // The target is the nearest note number, so a reading an octave off counts as wrong however
    // well in tune it is.
    const int midi = pitch::NearestEqualTempered(hz, 440.0).midi;
    int asked = 0;
    int right = 0;
    for (const auto& r : rs) {
        if (r.time_s < kLead + 0.3 || r.time_s > kLead + seconds) {
            continue;
        }
        ++asked;
        // An unpitched reading is in asked but not in right, so silence lowers the share just as a
        // wrong note does.
        right += r.pitched && r.midi == midi ? 1 : 0;
        if (wrong != nullptr && r.pitched && r.midi != midi) {
            ++*wrong;
        }
    }
    return asked > 0 ? 100.0 * right / asked : 0.0;
}

void RangeTable() {
    std::printf(
        "\nrange: right note and octave from 0.3 s to the end (stiff strings with a weak fundamental at the"
        " bottom, flute-like tones and sines at the top), and wrong notes outside the range\n");
    std::printf("%-28s %6s %7s\n", "tone", "rate", "right%");
    struct Low {
        const char* name;
        double hz;
    };
    for (const Low& n :
         {Low{"A0", 27.5}, Low{"B0", 30.87}, Low{"C1", 32.70}, Low{"D1", 36.71}, Low{"E1", 41.20}}) {
        for (double rate : {8000.0, 44100.0}) {
            moving::Voice v;
            // The first partial has 0.08 of the strength of the fourth, so the right octave has to
            // come from how the upper partials fit together, not from the strongest peak.
            v.partials = {0.08, 0.3, 0.6, 1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.35, 0.3};
            // Stiffness pushes the partials sharp of whole multiples, so they no longer sit
            // exactly on a harmonic series.
            v.stretch = 0.0004;
            v.decay = 3.0;
            const auto rs = moving::Track(
                moving::Framed(moving::Render([&](double) { return n.hz; }, 2.0, rate, v), rate, 30.0, 2),
                rate);
            char name[64];
            std::snprintf(name, sizeof name, "%s stiff string", n.name);
            std::printf("%-28s %6.0f %7.1f\n", name, rate, RightShare(rs, n.hz, 2.0));
        }
    }
    for (const Low& n : {Low{"G7", 3135.96}, Low{"A7", 3520.0}, Low{"B7", 3951.07}, Low{"C8", 4186.01}}) {
        // The rates start at 16000 because half of 8000 is 4000 Hz, below C8's 4186.01 Hz.
        for (double rate : {16000.0, 22050.0, 44100.0, 48000.0}) {
            for (int flute = 0; flute < 2; ++flute) {
                moving::Voice v;
                v.partials = flute ? std::vector<double>{1.0, 0.25, 0.1} : std::vector<double>{1.0};
                const auto rs = moving::Track(
                    moving::Framed(moving::Render([&](double) { return n.hz; }, 1.5, rate, v), rate, 30.0, 2),
                    rate);
                char name[64];
                std::snprintf(name, sizeof name, "%s %s", n.name, flute ? "flute-like" : "sine");
                std::printf("%-28s %6.0f %7.1f\n", name, rate, RightShare(rs, n.hz, 1.5));
            }
        }
    }
    std::printf("%-28s %6s %7s\n", "outside the range", "rate", "wrong");
    // For tones outside the range silence is a good answer and so is the true note name; just a
    // pitched reading with another name is counted. The count runs over the whole recording, the
    // noise before the onset included.
    for (double hz : {16.0, 20.0, 5000.0, 6000.0, 8000.0}) {
        for (double rate : {8000.0, 44100.0, 48000.0}) {
            for (int harmonic = 0; harmonic < 2; ++harmonic) {
                moving::Voice v;
                v.partials = harmonic ? std::vector<double>{1.0, 0.5, 0.3, 0.2} : std::vector<double>{1.0};
                const auto rs = moving::Track(
                    moving::Framed(moving::Render([&](double) { return hz; }, 1.5, rate, v), rate, 40.0, 2),
                    rate);
                int wrong = 0;
                for (const auto& r : rs) {
                    const int midi = pitch::NearestEqualTempered(hz, 440.0).midi;
                    wrong += r.pitched && r.midi != midi ? 1 : 0;
                }
                char name[64];
                std::snprintf(name, sizeof name, "%.0f Hz %s", hz, harmonic ? "harmonic" : "sine");
                std::printf("%-28s %6.0f %7d\n", name, rate, wrong);
            }
        }
    }
}

// High piano-like notes (stretched partials, a fast decay): the largest error from the first partial
// over the readings 40-100 ms after the onset and the first reading within 2 c.
void HighStartTable() {
    std::printf(
        "\nhigh notes' start: stiff strings (B = 0.0004-0.002), error from the first partial 40-100 ms after"
        " the onset\n");
    std::printf("%-12s %6s %9s %9s\n", "note", "rate", "worst_c", "first2c_ms");
    struct High {
        const char* name;
        double hz;
        double stretch;
    };
    for (const High& n : {High{"C6", 1046.5, 0.0004}, High{"C7", 2093.0, 0.001}, High{"D#7", 2489.0, 0.0015},
                          High{"F#7", 2960.0, 0.002}, High{"C8", 4186.0, 0.002}}) {
        for (double rate : {8000.0, 44100.0, 48000.0}) {
            // A note above the tracker's default top for this rate gets no row, as a failure there
            // would say nothing about its start.
            if (n.hz > pitch::DefaultMaxHz(rate)) {
                continue;
            }
            moving::Voice v;
            v.partials = {1.0, 0.4, 0.2, 0.1};
            v.stretch = n.stretch;
            v.decay = 0.5;
            // The attack is over well before the 40 ms at which worst_c begins, so that column
            // judges the settled start and not the strike.
            v.attack = 0.002;
            const auto rs = moving::Track(
                moving::Framed(moving::Render([&](double) { return n.hz; }, 1.0, rate, v), rate, 40.0, 3),
                rate);
            double worst = 0.0;
            double first = -1.0;
            for (const auto& r : rs) {
                const double t = r.time_s - kLead;
                // One unpitched reading between 40 and 100 ms is enough to make worst_c 10000.
                const double e = r.pitched ? std::abs(moving::Cents(r.frequency_hz, n.hz)) : 1e4;
                if (t >= 0.04 && t <= 0.1) {
                    worst = std::max(worst, e);
                }
                // Keeps the first hit only, and ignores any in the noise before the onset. When
                // there is none, first stays -1 and the column prints -1000.
                if (first < 0.0 && t >= 0.0 && e <= 2.0) {
                    first = t;
                }
            }
            std::printf("%-12s %6.0f %9.2f %9.0f\n", n.name, rate, worst, 1000.0 * first);
        }
    }
}

void NoiseTable() {
    std::printf(
        "\nnoise: right note and octave from 0.3 s to the end, white noise at the whole band's SNR\n");
    std::printf("%-24s %6s %6s %7s\n", "tone", "rate", "snr", "right%");
    for (double hz : {110.0, 261.63, 440.0, 1046.5}) {
        // The SNR counts noise over the whole band, so the rates are not equally hard: at 44100
        // the same white noise power is spread about 5.5 times as wide as at 8000, and some 7 dB
        // less of it falls near the tone.
        for (double rate : {8000.0, 44100.0}) {
            for (double snr : {0.0, 3.0}) {
                moving::Voice v;
                v.partials = {1.0};
                double total = 0.0;
                // Three fixed seeds, averaged, in quick runs too; the 3.0 in the printout has to
                // match this count.
                for (uint64_t seed = 1; seed <= 3; ++seed) {
                    const auto rs =
                        moving::Track(moving::Framed(moving::Render([&](double) { return hz; }, 1.5, rate, v),
                                                     rate, snr, seed, false),
                                      rate);
                    total += RightShare(rs, hz, 1.5);
                }
                char name[64];
                std::snprintf(name, sizeof name, "sine %.0f Hz", hz);
                std::printf("%-24s %6.0f %6.0f %7.1f\n", name, rate, snr, total / 3.0);
            }
        }
    }
    for (double rate : {8000.0, 44100.0}) {
        moving::Voice v;
        v.partials = {1.0, 0.7, 0.5, 0.4, 0.3};
        double total = 0.0;
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            const auto rs =
                moving::Track(moving::Framed(moving::Render([](double) { return 41.2034; }, 1.5, rate, v),
                                             rate, 10.0, seed),
                              rate);
            total += RightShare(rs, 41.2034, 1.5);
        }
        std::printf("%-24s %6.0f %6.0f %7.1f\n", "E1 bright, pink", rate, 10.0, total / 3.0);
    }
    for (double rate : {8000.0, 44100.0}) {
        for (double level : {-40.0, -60.0, -80.0}) {
            moving::Voice v;
            // Takes the rendered signal to peak at 0.5 and rescales it to the wanted peak: -40
            // dBFS is 0.01, so the gain is 0.02.
            const double gain = std::pow(10.0, level / 20.0) / 0.5;
            auto sig = moving::Render([](double) { return 220.0; }, 1.5, rate, v);
            for (auto& x : sig) {
                x *= gain;
            }
            // The scaling comes before the noise is added at 30 dB SNR, so the noise sinks with
            // the tone and these rows test the level alone.
            const auto rs = moving::Track(moving::Framed(sig, rate, 30.0, 4), rate);
            char name[64];
            std::snprintf(name, sizeof name, "A3 at %.0f dBFS peak", level);
            std::printf("%-24s %6.0f %6.0f %7.1f\n", name, rate, 30.0, RightShare(rs, 220.0, 1.5));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The option is recognised as the first argument only; anything else there gives the full run.
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // A quick run cuts the seeds to one and the trials from 300 to 20 in the first four tables, so
    // each median there is a single run. The later tables take no count and run in full. The
    // figures do not affect the exit code.
    LatencyTable(quick ? 1 : 3);
    CrbRatio(quick ? 20 : 300);
    CoverageTable(quick ? 1 : 3);
    MovingTable(quick ? 1 : 3);
    VibratoTable();
    NoteChangeTable();
    PassageTable();
    RangeTable();
    HighStartTable();
    NoiseTable();
    return 0;
}
