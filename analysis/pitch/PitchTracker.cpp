#include "analysis/pitch/PitchTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "analysis/pitch/NoteNames.h"
#include "analysis/tuning/Notes.h"

namespace pitch {
namespace {
// Mean square under which 16-bit input holds nothing but its own rounding (a quarter of a step rms):
// no onset and no note there. It is the input's resolution, not a level gate: a note one step in
// amplitude (-90 dBFS) still reads.
constexpr double kResolutionFloor = 1.0 / 16.0;
// A note has ended when its level falls this far below its peak (40 dB).
constexpr double kReleaseFloor = 1e-4;
// Per detection (10 ms), the peak of a note that has ended falls by this much (12 dB a second): until
// an onset, another note must come within 40 dB of it. A room's or a reverb's ring-out falls faster (it
// dies away within 5 s), and its drifting mixture of the last notes is no new note.
constexpr double kEndedDecay = 0.9727;
// A level jump of this ratio (about 8 dB) within a tick is an onset: a new pluck, bow or note.
constexpr double kOnsetRatio = 6.0;
// Periodicity needed to lock onto a note at once, to lock after two agreeing frames, and to hold it.
constexpr double kClarityInstant = 0.85;
constexpr double kClarityLock = 0.6;
constexpr double kClarityHold = 0.4;
// A new note found by a short trial has a harmonic of at least this share (-13 dB) of its strongest
// that is not a multiple of a or b, for every pair of numbers up to kRootFactors.
constexpr double kOwnHarmonicShare = 0.05;
constexpr int kRootFactors = 6;
// A short estimate followed step by step crosses into another note's name only this sure of itself (a
// glide reads 0.1-3 c; the mixture of a legato E2 and G2 drifted through F2 at 4.6 c).
constexpr double kFollowCents = 3.0;
// Ticks after the short estimate last followed the held note during which a new note is looked for
// with a short estimate started at the period detector's candidate (50 ms).
constexpr int kLostTicks = 10;
// Agreeing frames more that a candidate on less periodicity than a lock takes needs.
constexpr int kWeakAgreements = 2;
// Harmonics of a held note any one of which standing clear of the noise keeps it.
constexpr int kHoldHarmonics = 8;
// Ticks between period detections (10 ms).
constexpr int kDetectTicks = 2;
// Frames without periodicity after which a held note is let go (3 x 10 ms).
constexpr int kQuietLimit = 3;
// A candidate within this many cents of the locked note is the same note.
constexpr double kSameNoteCents = 70.0;
// Without an onset, a candidate this close to the second or third harmonic of the held note is that
// harmonic while the held note's own partials still sound.
constexpr double kHarmonicCents = 25.0;
// Two candidates within this many cents confirm each other.
constexpr double kConfirmCents = 40.0;
// Fit points made from the audio before the lock, so the first reading comes with the lock.
constexpr int kBackfillTicks = 3;
// Detections after a lock during which the note is verified against the spectrum (0.3 s).
constexpr int kVerifyDetections = 30;
// Detections between checks of a held note's octave while its window grows.
constexpr int kRecheckDetections = 5;
// Detections between checks of whether a held note without periodicity still stands above the noise.
constexpr int kHoldCheckDetections = 2;

// The working rate is the input's divided by the largest whole factor that keeps it at 14000/s or
// more (8000/s, 16000/s and 22050/s stay as they are; 44100/s works at 14700/s, 48000/s at 16000/s):
// the period detector needs 3.5 samples a period at C8 (at 11025/s, 2.6 samples, it read B7 and C8
// an octave or more down, every time). A decimated band is kept flat up to this share of the working
// Nyquist frequency (5150 Hz at 14700/s, above C8), the filter's transition taking the rest.
constexpr double kDecimatedRate = 14000.0;
constexpr double kPassShare = 0.7;
// Without decimation partials are looked for up to this share of the Nyquist frequency (3800 Hz at 8000/s).
constexpr double kTopShare = 0.95;
// The short estimate is trusted while its error bar is under this (a neighbouring note is 100 c away),
// while it changes by less than this from one step (5 ms) to the next (a semitone in 20 ms: a fast
// slide; a legato change of note moves it by 30-400 c a step as the window crosses from one note to
// the other: at 40 c a legato C major scale read D#4 between D4 and E4), and while its harmonics keep this
// share of the energy they held at their best (a note that stops or changes leaves them to the noise or the
// next note).
constexpr double kTrustCents = 5.0;
constexpr double kSlewCents = 25.0;
constexpr double kExplainedShare = 0.25;
// It names another note than the locked one when the period detector sees that note too, or when its
// harmonics hold this many times (3 dB) the power in its window that the locked note's would.
constexpr double kMovedPower = 2.0;
// The long fit's constant pitch fails to explain the short estimate when they differ by more than this
// many of their combined sigmas and this many cents (the beating strings of a piano's note wobble its
// phase by 2-4 c, which is the note's, not a change of pitch; a vibrato or a bend goes beyond).
constexpr double kMovingSigmas = 4.0;
constexpr double kMovingCents = 5.0;
// Away on one side of the long fit this long, the pitch has moved to a new centre (a bend held, a glide
// ended, a slide): the long fit starts again there. A vibrato swings back within half its cycle.
constexpr double kRecentreSeconds = 0.2;
// Per tick, the share by which the measure of the pitch's straying about the long fit moves to the
// newest (a time constant of 0.2 s).
constexpr double kStraySmoothing = 0.025;
// So far from the long fit (a semitone: wider than a vibrato), the pitch has moved to a new centre at once.
constexpr double kRecentreCents = 100.0;
// The lowest fundamental looked for by default: C1 less 40 c (the frame of 64 ms holds two periods).
// A period below 38 Hz (just under E1) counts only when no shorter one comes near it: a search to
// 32 Hz setting the bar by the longest peak read a G2 fading into pink noise as G1 for a moment. The
// level an onset jumps from still spans 1 / 38 Hz: over longer windows onsets moved.
constexpr double kLowestHz = 32.0;
constexpr double kPeriodMinHz = 38.0;
// The highest fundamental looked for by default where the rate allows: C8 and a half semitone.
constexpr double kTopNoteHz = 4310.0;
// Readings name a note only within this many cents of the note the long fit locked onto.
constexpr double kWanderCents = 100.0;

// The pitch is measured on harmonics up to here at every rate (the band of 8000/s input): above it a
// piano's partials are stretched by several cents, and D#7's second partial, at 44.1 kHz, put its
// readings 2.8 c above the first partial. A note above it is measured on its fundamental alone.
constexpr double kHarmonicTopHz = 3800.0;

int Samples(double seconds, double rate) {
    return static_cast<int>(std::lround(seconds * rate));
}

// The nearest length to n with no prime factor above 5: the transforms run on twice the frame, and a
// large prime factor (941 at 14700/s) makes them several times slower.
int Smooth(int n) {
    const auto smooth = [](int m) {
        for (int p : {2, 3, 5}) {
            while (m % p == 0) {
                m /= p;
            }
        }
        return m == 1;
    };
    for (int d = 0;; ++d) {
        if (smooth(n - d)) {
            return n - d;
        }
        if (smooth(n + d)) {
            return n + d;
        }
    }
}
}  // namespace

double DefaultMinHz() {
    return kLowestHz;
}

double DefaultMaxHz(double rate) {
    const double working = rate / std::max(1, static_cast<int>(rate / kDecimatedRate));
    return working >= kDecimatedRate ? kTopNoteHz : 0.3 * working;
}

PitchTracker::Working PitchTracker::MakeWorking(const PitchConfig& config) {
    Working w;
    w.factor = std::max(1, static_cast<int>(config.rate / kDecimatedRate));
    w.rate = config.rate / w.factor;
    w.topHz = (w.factor > 1 ? kPassShare : kTopShare) * 0.5 * w.rate;
    w.frame = Smooth(Samples(0.064, w.rate));
    w.history = 2 * w.frame;
    w.tick = Samples(0.005, w.rate);
    w.settle = Samples(0.02, w.rate);
    w.minSpectrum = Samples(0.032, w.rate);
    // Over more than the longest period: a low note's energy bunches into part of each period, and a
    // window shorter than that would see an onset in every period.
    w.onsetBaseTicks =
        std::clamp(static_cast<int>(std::ceil(w.rate / std::max(config.minHz, kPeriodMinHz) / w.tick)), 6,
                   kEnergyTicks - 2);
    return w;
}

double PitchTracker::HarmonicTop(const Working& w) {
    return std::min(w.topHz, kHarmonicTopHz);
}

namespace {
PitchConfig Filled(PitchConfig c) {
    c.hop = std::max<uint32_t>(c.hop, 1);
    c.minHz = c.minHz > 0.0 ? c.minHz : DefaultMinHz();
    c.maxHz = c.maxHz > 0.0 ? c.maxHz : DefaultMaxHz(c.rate);
    return c;
}
}  // namespace

PitchTracker::PitchTracker(const PitchConfig& config)
    : config_(Filled(config)),
      work_(MakeWorking(config_)),
      decimator_(config_.rate, work_.factor, work_.topHz),
      detector_(work_.rate, work_.frame, config_.minHz, std::min(config_.maxHz, work_.topHz), work_.topHz,
                kPeriodMinHz),
      follower_(work_.rate, HarmonicTop(work_), work_.history),
      trial_(work_.rate, HarmonicTop(work_), work_.history),
      history_(2 * static_cast<size_t>(work_.history), 0.0) {}

void PitchTracker::Push(std::span<const int16_t> samples) {
    for (const int16_t s : samples) {
        double x = 0.0;
        if (decimator_.Push(static_cast<double>(s), x)) {
            ProcessSample(x);
        }
        ++input_;
        if (++hopPhase_ == config_.hop) {
            hopPhase_ = 0;
            readings_.push_back(MakeReading());
        }
    }
}

std::optional<PitchReading> PitchTracker::Next() {
    if (readings_.empty()) {
        return std::nullopt;
    }
    PitchReading r = std::move(readings_.front());
    readings_.pop_front();
    return r;
}

void PitchTracker::ProcessSample(double x) {
    const auto at = static_cast<size_t>(samples_ % work_.history);
    history_[at] = x;
    history_[at + static_cast<size_t>(work_.history)] = x;
    tickEnergy_ += x * x;
    ++samples_;
    if (fit_.Active()) {
        fit_.Push(x);
    }
    if (++tickPhase_ == work_.tick) {
        tickPhase_ = 0;
        energies_[static_cast<size_t>(ticks_ % kEnergyTicks)] = tickEnergy_;
        ++ticks_;
        tickEnergy_ = 0.0;
        Tick();
    }
}

double PitchTracker::MeanSquare(int ticks, int skipTicks) const {
    // Called at the end of a tick: the energies of whole ticks, newest last.
    const int64_t end = ticks_ - skipTicks;
    const int64_t begin = std::max<int64_t>(0, end - ticks);
    if (end <= begin) {
        return 0.0;
    }
    double sum = 0.0;
    for (int64_t i = begin; i < end; ++i) {
        sum += energies_[static_cast<size_t>(i % kEnergyTicks)];
    }
    return sum / static_cast<double>((end - begin) * work_.tick);
}

std::span<const double> PitchTracker::Recent(int count) const {
    // The ring is kept twice over, so the last `count` samples lie in one piece (zeros before the first).
    const auto end = static_cast<size_t>(samples_ % work_.history) + static_cast<size_t>(work_.history);
    return std::span(history_).subspan(end - static_cast<size_t>(count), static_cast<size_t>(count));
}

void PitchTracker::Tick() {
    const double recent = MeanSquare(1, 0);
    const double before = MeanSquare(work_.onsetBaseTicks, 1);
    if (samples_ > int64_t{work_.onsetBaseTicks + 1} * work_.tick && recent > kOnsetRatio * before &&
        recent > kResolutionFloor) {
        onset_ = samples_ - work_.tick;
        endedPeak_ = 0.0;
        // Hold the reading until the next frame says whether this is the same note again.
        if (state_ != State::Searching) {
            state_ = State::Reonset;
        }
    }
    if (state_ == State::Holding) {
        fit_.Sample();
    }
    Follow();
    if (++detectPhase_ == kDetectTicks) {
        detectPhase_ = 0;
        Detect();
    }
}

void PitchTracker::Follow() {
    fast_.reset();
    moving_ = false;
    if (!follower_.Active()) {
        return;
    }
    follower_.Update(Recent(follower_.Window()), work_.tick);
    const auto fast = follower_.Current();
    if (!fast || !Trusted(*fast)) {
        movingTicks_ = 0;
        following_ = false;
        return;
    }
    // It never names a note other than the one locked onto unless the period detector sees that note
    // too, or its harmonics are where it says and not where the locked note's were (a glide, a bend):
    // beside a second note, shared partials beat, and their phases drift.
    const double ref = fit_.ReferenceHz();
    const int name = NearestEqualTempered(fast->hz, config_.a4).midi;
    const bool seen = detectedHz_ > 0.0 &&
                      std::abs(tuning::CentsBetween(fast->hz, detectedHz_)) <= kConfirmCents &&
                      NearestEqualTempered(detectedHz_, config_.a4).midi == name;
    const auto there = [&] {
        const auto window = Recent(follower_.Window());
        return follower_.PowerAt(window, fast->hz) > kMovedPower * follower_.PowerAt(window, ref);
    };
    // Once followed, it goes on being followed while it is trusted from step to step.
    const auto movedThere = [&] {
        return seen ||
               (following_ && 1200.0 / std::numbers::ln2 * fast->sigmaHz / fast->hz <= kFollowCents) ||
               there();
    };
    const bool renamed = name != NearestEqualTempered(ref, config_.a4).midi;
    if (renamed && !movedThere()) {
        movingTicks_ = 0;
        following_ = false;
        return;
    }
    following_ = true;
    fast_ = fast;
    trustedTick_ = ticks_;
    const auto slow = fit_.Current();
    const bool slowOk = slow && slow->hz > 0.0 && std::isfinite(slow->sigmaHz) &&
                        std::abs(tuning::CentsBetween(slow->hz, fit_.ReferenceHz())) <= kWanderCents;
    const double diff = slowOk ? fast->hz - slow->hz : fast->hz - fit_.ReferenceHz();
    const double sigma = slowOk ? std::hypot(fast->sigmaHz, slow->sigmaHz) : 0.0;
    // How far the pitch strays about the long fit beyond the short estimate's own noise: the long
    // fit's error bar, which is the centre's, does not cover that when it stands for the pitch now.
    if (slowOk) {
        strayHz2_ += kStraySmoothing * (diff * diff - strayHz2_);
        fastHz2_ += kStraySmoothing * (fast->sigmaHz * fast->sigmaHz - fastHz2_);
    }
    moving_ = !slowOk || (std::abs(diff) > kMovingSigmas * sigma &&
                          std::abs(tuning::CentsBetween(fast->hz, fast->hz - diff)) > kMovingCents);
    const int sign = diff > 0.0 ? 1 : -1;
    movingTicks_ = moving_ ? (sign == movingSign_ ? movingTicks_ + 1 : 1) : 0;
    movingSign_ = sign;
    const bool away = movingTicks_ * work_.tick >= kRecentreSeconds * work_.rate ||
                      std::abs(tuning::CentsBetween(fast->hz, fast->hz - diff)) > kRecentreCents;
    if (state_ != State::Reonset && away && (renamed || movedThere())) {
        // The same note, moved: the lock and its checks stay; a note change the detector was
        // confirming meanwhile was this motion.
        Refit(fast->hz);
        pendingHz_ = 0.0;
        state_ = State::Holding;
    }
}

int PitchTracker::Since() const {
    return static_cast<int>(std::clamp<int64_t>(samples_ - onset_, work_.minSpectrum, work_.history));
}

double PitchTracker::HeldHz() const {
    return fast_ ? fast_->hz : fit_.ReferenceHz();
}

void PitchTracker::Detect() {
    const double level = MeanSquare(4, 0);
    const PeriodEstimate est = detector_.Analyse(Recent(work_.frame));
    clarity_ = est.clarity;
    // The period detector sees a pitch when two frames in a row agree on it.
    const double seen = est.clarity >= kClarityHold ? est.hz : 0.0;
    detectedHz_ =
        seen > 0.0 && lastSeenHz_ > 0.0 && std::abs(tuning::CentsBetween(seen, lastSeenHz_)) <= kConfirmCents
            ? seen
            : 0.0;
    lastSeenHz_ = seen;
    endedPeak_ *= kEndedDecay;
    if (level <= kResolutionFloor || level <= peakLevel_ * kReleaseFloor) {
        Unlock();
        return;
    }
    if (state_ == State::Searching) {
        DetectSearching(level, est.clarity, est.hz);
    } else {
        DetectLocked(level, est.clarity, est.hz);
    }
}

void PitchTracker::DetectLocked(double level, double clarity, double estHz) {
    const double held = HeldHz();
    // A held note keeps going on less periodicity than it took to lock; any other candidate, a new
    // note as much as noise, needs as much as a first lock.
    const bool same = std::abs(tuning::CentsBetween(estHz, held)) <= kSameNoteCents;
    if (estHz <= 0.0 || clarity < (same ? kClarityHold : kClarityLock)) {
        if (!StillStands() && ++quietDetections_ >= kQuietLimit) {
            Unlock();
        }
        return;
    }
    quietDetections_ = 0;
    holdChecks_ = 0;  // the next spell without periodicity checks the spectrum at once
    // Right after an onset the attack is still sounding; a decision waits for a little steady sound.
    if (samples_ - onset_ < work_.settle) {
        return;
    }
    // The short estimate has just lost the held note: a short estimate started at the candidate (still
    // half the old note in the frame) settles on the new one once it fills the short window.
    if (state_ != State::Reonset && !fast_ && ticks_ - trustedTick_ <= kLostTicks) {
        const auto next = ShortWindowNote(estHz, kWanderCents);
        if (next && !OctavesApart(*next, held) &&
            NearestEqualTempered(*next, config_.a4).midi != NearestEqualTempered(held, config_.a4).midi) {
            Lock(*next);
            return;
        }
    }
    // The spectrum check sees only the audio since the last onset, not the note before it.
    const int since = Since();
    peakLevel_ = std::max(peakLevel_, level);
    double hz = estHz;
    // While the window since the onset grows, it resolves lower fundamentals than at the lock.
    const bool due = ++detectionsSinceLock_ % kRecheckDetections == 0;
    const bool recheck = due && since < work_.history;
    // The spectrum over the window since the onset checks the note the long fit holds (the short
    // estimate's moment of a vibrato or of a choir's wavering is no centre: checked there, a choir's C4
    // was moved up to C5 for half a second).
    const double ref = fit_.ReferenceHz();
    if (recheck || std::abs(tuning::CentsBetween(hz, held)) > kSameNoteCents) {
        hz = detector_.Fundamental(Recent(since), recheck ? ref : hz);
        hz = hz > config_.maxHz || hz < config_.minHz ? 0.0 : hz;
    } else if (due && detectionsSinceLock_ <= kVerifyDetections && !detector_.Explains(Recent(since), ref)) {
        // The attack can lend a common root of two notes its fundamental; once the attack has
        // passed, a note locked on it whose partials are not in the spectrum twice running was never
        // there. (Later, a decaying fundamental is no reason to leave a note.)
        if (++unexplained_ >= 2) {
            const double corrected = detector_.Fundamental(Recent(since), ref);
            if (corrected > 0.0 && std::abs(tuning::CentsBetween(corrected, ref)) > kSameNoteCents) {
                Lock(corrected);
                return;
            }
        }
    } else if (due) {
        unexplained_ = 0;
    }
    if (std::abs(tuning::CentsBetween(hz, held)) <= kSameNoteCents || IsHeldHarmonic(hz, held, since)) {
        if (state_ == State::Reonset) {
            Lock(held);  // the same note plucked again: a fresh, short window
        }
        pendingHz_ = 0.0;
        state_ = State::Holding;
        return;
    }
    // A new note must hold for a whole frame: while the frame still mixes the two notes, their
    // common root can look periodic, and that would be a third note. Unless the held note has gone from
    // the short window (the short estimate lost it) and the new one fills it: a short estimate started
    // there follows it at once.
    if (hz > 0.0 && pendingHz_ > 0.0 && std::abs(tuning::CentsBetween(hz, pendingHz_)) <= kConfirmCents) {
        const auto fills =
            fast_ || OctavesApart(hz, held) ? std::nullopt : ShortWindowNote(hz, kConfirmCents);
        if (samples_ - pendingSince_ >= work_.frame ||
            (fills &&
             NearestEqualTempered(*fills, config_.a4).midi == NearestEqualTempered(hz, config_.a4).midi)) {
            Lock(hz);
        }
    } else {
        pendingHz_ = hz;
        pendingSince_ = samples_;
        if (state_ == State::Holding) {
            state_ = State::Confirming;
        }
    }
}

void PitchTracker::DetectSearching(double level, double clarity, double estHz) {
    if (estHz <= 0.0 || clarity < kClarityHold) {
        return;
    }
    quietDetections_ = 0;
    holdChecks_ = 0;
    if (samples_ - onset_ < work_.settle) {
        return;
    }
    const int since = Since();
    // Less periodicity than a lock takes (a sine in as much white noise reads 0.5) still finds a note
    // whose fundamental stands clear of the noise in its own narrow band. (Any of its harmonics would
    // do for a note held, not for a new one: the octave below a note, or two notes' common root, has one.)
    if (clarity < kClarityLock && !detector_.StandsAboveNoise(Recent(since), estHz, 1)) {
        pendingHz_ = 0.0;
        agreeing_ = 0;
        return;
    }
    double hz = detector_.Fundamental(Recent(since), estHz);
    // Beyond the range there is no note to name: a tone above it reads as its subharmonic's octaves.
    if (hz > config_.maxHz || hz < config_.minHz) {
        hz = 0.0;
    }
    // A period whose note the spectrum cannot confirm moves up an octave or two; while the frame since
    // the onset is short, that is also where the partial shared by two notes lies (the twelfth of the
    // lower, the octave of the upper one of a fifth): a longer frame decides.
    const bool shortUp = hz > 1.5 * estHz && since < work_.history;
    // The ring-out of the last note (40 dB under its peak, and no onset since) is that note or nothing.
    const bool ringOut =
        level <= endedPeak_ * kReleaseFloor && std::abs(tuning::CentsBetween(hz, endedHz_)) > kSameNoteCents;
    if (hz <= 0.0 || shortUp || ringOut) {
        pendingHz_ = 0.0;
        agreeing_ = 0;
        return;
    }
    const bool agrees = pendingHz_ > 0.0 && std::abs(tuning::CentsBetween(hz, pendingHz_)) <= kConfirmCents;
    agreeing_ = agrees ? agreeing_ + 1 : 0;
    // A candidate on less periodicity than a lock takes needs two frames more to agree: in a note's
    // tail fading into pink noise, a frame or two near it can pass (a low E2 read F#2 for a moment).
    const int needed = clarity >= kClarityLock ? 1 : 1 + kWeakAgreements;
    if (clarity >= kClarityInstant || agreeing_ >= needed) {
        Lock(hz);
    } else {
        pendingHz_ = hz;
    }
}

bool PitchTracker::StillStands() {
    // Only a note held undisturbed: after an onset or while a new note is being confirmed, the
    // periodicity alone decides.
    if (state_ != State::Holding) {
        return false;
    }
    if (holdChecks_++ % kHoldCheckDetections == 0) {
        const auto est = fit_.Current();
        const double hz = fast_ ? fast_->hz : est && est->hz > 0.0 ? est->hz : fit_.ReferenceHz();
        stands_ = detector_.StandsAboveNoise(Recent(Since()), hz, kHoldHarmonics);
    }
    if (stands_) {
        quietDetections_ = 0;
    }
    return stands_;
}

bool PitchTracker::IsHeldHarmonic(double hz, double held, int since) {
    if (state_ == State::Reonset) {
        return false;  // a new pluck or bow may well be the octave
    }
    for (int multiple : {2, 3}) {
        if (std::abs(tuning::CentsBetween(hz, multiple * held)) <= kHarmonicCents) {
            return detector_.StillSounds(Recent(since), held, multiple);
        }
    }
    return false;
}

std::optional<double> PitchTracker::ShortWindowNote(double hz, double reachCents) {
    trial_.Start(hz);
    for (int step = InstantFrequency::kSteps; step >= 0; --step) {
        const int count = trial_.Window() + step * work_.tick;
        if (count > samples_ || count > work_.history) {
            return std::nullopt;
        }
        trial_.Update(Recent(count).first(static_cast<size_t>(trial_.Window())), work_.tick);
    }
    const auto e = trial_.Current();
    if (!e || !Trusted(*e) || std::abs(tuning::CentsBetween(e->hz, hz)) > reachCents) {
        return std::nullopt;
    }
    // A candidate whose harmonics with power are all multiples of a or b (small numbers) is not a note:
    // a subharmonic of one (a = b: a legato C major scale read G2 under D4 and D3 under A4), or the
    // common root of two (C2 under a piano's C4+E4, C4 under a flute's C5+G5, from a 50 ms trial).
    double top = 0.0;
    for (int k = 1; k <= InstantFrequency::kMaxHarmonics; ++k) {
        top = std::max(top, trial_.HarmonicPower(k));
    }
    for (int a = 2; a <= kRootFactors; ++a) {
        for (int b = a; b <= kRootFactors; ++b) {
            bool covered = true;
            for (int k = 1; k <= InstantFrequency::kMaxHarmonics && covered; ++k) {
                covered = trial_.HarmonicPower(k) <= kOwnHarmonicShare * top || k % a == 0 || k % b == 0;
            }
            if (covered) {
                return std::nullopt;
            }
        }
    }
    return e->hz;
}

bool PitchTracker::OctavesApart(double a, double b) {
    // One a harmonic of the other (x2, x3, x4): a string's fundamental fades first and its second
    // harmonic fills the short window (a rendered piano E1 read E2 for 1.5 s of its tail); such a change
    // takes the period detector's whole frame and its checks that the held note still sounds.
    for (int m : {2, 3, 4}) {
        if (std::abs(tuning::CentsBetween(a, m * b)) <= kHarmonicCents ||
            std::abs(tuning::CentsBetween(b, m * a)) <= kHarmonicCents) {
            return true;
        }
    }
    return false;
}

bool PitchTracker::Trusted(const InstantEstimate& e) const {
    return e.hz > 0.0 && 1200.0 / std::numbers::ln2 * e.sigmaHz / e.hz <= kTrustCents &&
           e.slewCents <= kSlewCents && e.explainedShare >= kExplainedShare;
}

void PitchTracker::Refit(double hz) {
    fit_.Start(work_.rate, hz, config_.maxFitSeconds * work_.rate, HarmonicTop(work_));
    // Replay the recent audio so that the first points exist at once.
    const int64_t want = fit_.WindowLength() + kBackfillTicks * work_.tick;
    const int64_t count = std::min<int64_t>({want, samples_, work_.history});
    const int64_t first = samples_ - count;
    for (int64_t i = first; i < samples_; ++i) {
        fit_.Push(history_[static_cast<size_t>(i % work_.history)]);
        if ((samples_ - 1 - i) % work_.tick == 0) {
            fit_.Sample();
        }
    }
    movingTicks_ = 0;
    strayHz2_ = 0.0;
    fastHz2_ = 0.0;
}

void PitchTracker::Lock(double hz) {
    Refit(hz);
    follower_.Start(hz);
    // Two steps from the recent audio, so that the short estimate exists at once as well.
    for (int step = InstantFrequency::kSteps; step >= 0; --step) {
        const int count = follower_.Window() + step * work_.tick;
        if (count <= samples_ && count <= work_.history) {
            follower_.Update(Recent(count).first(static_cast<size_t>(follower_.Window())), work_.tick);
        }
    }
    peakLevel_ = MeanSquare(4, 0);
    detectionsSinceLock_ = 0;
    unexplained_ = 0;
    pendingHz_ = 0.0;
    agreeing_ = 0;
    quietDetections_ = 0;
    state_ = State::Holding;
    holdChecks_ = 0;
    stands_ = false;
}

void PitchTracker::Unlock() {
    if (fit_.Active()) {
        endedPeak_ = std::max(endedPeak_, peakLevel_);
        endedHz_ = fit_.ReferenceHz();
    }
    fit_.Clear();
    follower_.Clear();
    fast_.reset();
    moving_ = false;
    following_ = false;
    movingTicks_ = 0;
    pendingHz_ = 0.0;
    agreeing_ = 0;
    peakLevel_ = 0.0;
    quietDetections_ = 0;
    state_ = State::Searching;
}

PitchReading PitchTracker::MakeReading() const {
    PitchReading r;
    r.time_s = static_cast<double>(input_) / config_.rate;
    r.clarity = std::clamp(clarity_, 0.0, 1.0);
    if (state_ == State::Searching || state_ == State::Reonset) {
        return r;
    }
    const auto est = fit_.Current();
    // A fit that has wandered a semitone from the note it locked onto is not trusted with a name.
    const bool slowOk = est && est->hz > 0.0 && std::isfinite(est->sigmaHz) &&
                        std::abs(tuning::CentsBetween(est->hz, fit_.ReferenceHz())) <= kWanderCents;
    double hz = 0.0;
    double sigma = 0.0;
    // While the long fit's constant pitch explains the short estimate, the long fit is the reading, unless
    // its error bar is still too wide to tell a still pitch from a moving one (a quarter of the moving
    // threshold: just after it started again) and the short one is finer.
    const bool unsettled = slowOk &&
                           1200.0 / std::numbers::ln2 * est->sigmaHz / est->hz > 0.25 * kMovingCents &&
                           fast_ && fast_->sigmaHz < est->sigmaHz;
    if (fast_ && (moving_ || !slowOk || unsettled)) {
        hz = fast_->hz;
        sigma = fast_->sigmaHz;
    } else if (slowOk) {
        hz = est->hz;
        // Their distance's variance less both estimates' own: what the pitch itself strays.
        const double stray = strayHz2_ - fastHz2_ - est->sigmaHz * est->sigmaHz;
        sigma = std::sqrt(est->sigmaHz * est->sigmaHz + std::max(0.0, stray));
    } else {
        return r;
    }
    const NearestNote note = NearestEqualTempered(hz, config_.a4);
    r.pitched = true;
    r.frequency_hz = hz;
    r.midi = note.midi;
    r.note = note.name;
    r.cents = note.cents;
    r.cents_sigma = 1200.0 / std::numbers::ln2 * sigma / hz;
    // The long fit spans the note since its onset (or since it last settled on a new centre).
    const double meanHz = slowOk ? est->hz : hz;
    const double meanSigma = slowOk ? est->sigmaHz : sigma;
    r.mean_hz = meanHz;
    r.mean_cents = r.cents + tuning::CentsBetween(meanHz, hz);  // against the note read
    r.mean_sigma = 1200.0 / std::numbers::ln2 * meanSigma / meanHz;
    return r;
}

}  // namespace pitch
