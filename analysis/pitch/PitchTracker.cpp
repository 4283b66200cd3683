#include "analysis/pitch/PitchTracker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/pitch/NoteNames.h"

namespace pitch {
namespace {
// Mean square below which nothing is pitched: about -72 dB of full scale.
constexpr double kAbsoluteFloor = 64.0;
// A note has ended when its level falls this far below its peak (40 dB).
constexpr double kReleaseFloor = 1e-4;
// Per detection (10 ms), the peak of a note that has ended falls by this much (12 dB a second): until
// an onset, another note must come within 40 dB of it. A room's or a reverb's ring-out falls faster (it
// dies away within 5 s), and its drifting mixture of the last notes is no new note.
constexpr double kEndedDecay = 0.9727;
// A level jump of this ratio (about 8 dB) within a tick is an onset: a new pluck, bow or note.
constexpr double kOnsetRatio = 6.0;
// Ticks of audio before the latest one that set the level an onset must jump from (>= 1 / minHz).
constexpr int kOnsetBaseTicks = 6;
// Periodicity needed to lock onto a note at once, to lock after two agreeing frames, and to hold it.
constexpr double kClarityInstant = 0.85;
constexpr double kClarityLock = 0.6;
constexpr double kClarityHold = 0.4;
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
// Samples after an onset before a note is decided, and the shortest audio the spectrum check uses.
constexpr int64_t kSettleSamples = 160;
constexpr int64_t kMinSpectrum = 256;
// Detections after a lock during which the note is verified against the spectrum (0.3 s).
constexpr int kVerifyDetections = 30;
// Detections between checks of a held note's octave while its window grows.
constexpr int kRecheckDetections = 5;
// Detections between checks of whether a held note without periodicity still stands above the noise.
constexpr int kHoldCheckDetections = 2;

double CentsBetween(double a, double b) {
    return 1200.0 * std::log2(a / b);
}
}  // namespace

PitchTracker::PitchTracker(const PitchConfig& config)
    : config_(config), detector_(config.rate, kFrame, config.minHz, config.maxHz), history_(kHistory, 0.0) {
    config_.hop = std::max<uint32_t>(config_.hop, 1);
}

void PitchTracker::Push(std::span<const int16_t> samples) {
    for (const int16_t s : samples) {
        ProcessSample(static_cast<double>(s));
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
    history_[static_cast<size_t>(samples_ % kHistory)] = x;
    ++samples_;
    if (fit_.Active()) {
        fit_.Push(x);
    }
    if (++tickPhase_ == kTick) {
        tickPhase_ = 0;
        Tick();
    }
    if (++hopPhase_ == config_.hop) {
        hopPhase_ = 0;
        readings_.push_back(MakeReading());
    }
}

double PitchTracker::MeanSquare(int count, int skip) const {
    const int64_t end = samples_ - skip;
    const int64_t begin = std::max<int64_t>(0, end - count);
    if (end <= begin) {
        return 0.0;
    }
    double sum = 0.0;
    for (int64_t i = begin; i < end; ++i) {
        const double v = history_[static_cast<size_t>(i % kHistory)];
        sum += v * v;
    }
    return sum / static_cast<double>(end - begin);
}

std::span<const double> PitchTracker::Recent(int count) {
    frame_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int64_t index = samples_ - count + i;
        frame_[static_cast<size_t>(i)] = index >= 0 ? history_[static_cast<size_t>(index % kHistory)] : 0.0;
    }
    return frame_;
}

void PitchTracker::Tick() {
    const double recent = MeanSquare(kTick, 0);
    // The level before is taken over more than the longest period: a low note's energy bunches into
    // part of each period, and a window shorter than that would see an onset in every period.
    const double before = MeanSquare(kOnsetBaseTicks * kTick, kTick);
    if (samples_ > int64_t{kOnsetBaseTicks + 1} * kTick && recent > kOnsetRatio * before &&
        recent > kAbsoluteFloor) {
        onset_ = samples_ - kTick;
        endedPeak_ = 0.0;
        // Hold the reading until the next frame says whether this is the same note again.
        onsetPending_ = fit_.Active();
        frozen_ = fit_.Active();
    }
    if (fit_.Active() && !frozen_) {
        fit_.Sample();
    }
    if (++detectPhase_ == kDetectTicks) {
        detectPhase_ = 0;
        Detect();
    }
}

void PitchTracker::Detect() {
    const double level = MeanSquare(4 * kTick, 0);
    const PeriodEstimate est = detector_.Analyse(Recent(kFrame));
    clarity_ = est.clarity;
    endedPeak_ *= kEndedDecay;
    if (level <= kAbsoluteFloor || level <= peakLevel_ * kReleaseFloor) {
        Unlock();
        return;
    }
    const bool locked = fit_.Active();
    // A held note keeps going on less periodicity than it took to lock; any other candidate, a new
    // note as much as noise, needs as much as a first lock.
    const bool held = locked && std::abs(CentsBetween(est.hz, fit_.ReferenceHz())) <= kSameNoteCents;
    if (est.hz <= 0.0 || est.clarity < (held ? kClarityHold : kClarityLock)) {
        if (locked && !StillStands() && ++quietDetections_ >= kQuietLimit) {
            Unlock();
        }
        return;
    }
    quietDetections_ = 0;
    holdChecks_ = 0;  // the next spell without periodicity checks the spectrum at once
    // Right after an onset the attack is still sounding; a decision waits for a little steady sound.
    if (samples_ - onset_ < kSettleSamples) {
        return;
    }
    // The spectrum check sees only the audio since the last onset, not the note before it.
    const int since = static_cast<int>(std::clamp<int64_t>(samples_ - onset_, kMinSpectrum, kHistory));
    if (locked) {
        peakLevel_ = std::max(peakLevel_, level);
        const double held = fit_.ReferenceHz();
        double hz = est.hz;
        // While the window since the onset grows, it resolves lower fundamentals than at the lock.
        const bool due = ++detectionsSinceLock_ % kRecheckDetections == 0;
        const bool recheck = due && since < kHistory;
        if (recheck || std::abs(CentsBetween(hz, held)) > kSameNoteCents) {
            hz = detector_.Fundamental(Recent(since), recheck ? held : hz);
        } else if (due && detectionsSinceLock_ <= kVerifyDetections &&
                   !detector_.Explains(Recent(since), held)) {
            // The attack can lend a common root of two notes its fundamental; once the attack has
            // passed, a note locked on it whose partials are not in the spectrum twice running was never
            // there. (Later, a decaying fundamental is no reason to leave a note.)
            if (++unexplained_ >= 2) {
                const double corrected = detector_.Fundamental(Recent(since), held);
                if (corrected > 0.0 && std::abs(CentsBetween(corrected, held)) > kSameNoteCents) {
                    Lock(corrected);
                    return;
                }
            }
        } else if (due) {
            unexplained_ = 0;
        }
        if (std::abs(CentsBetween(hz, held)) <= kSameNoteCents || IsHeldHarmonic(hz, held, since)) {
            if (onsetPending_) {
                Lock(held);  // the same note plucked again: a fresh, short window
            }
            pendingHz_ = 0.0;
            frozen_ = false;
            return;
        }
        // A new note must hold for a whole frame: while the frame still mixes the two notes, their
        // common root can look periodic, and that would be a third note.
        if (hz > 0.0 && pendingHz_ > 0.0 && std::abs(CentsBetween(hz, pendingHz_)) <= kConfirmCents) {
            if (samples_ - pendingSince_ >= kFrame) {
                Lock(hz);
            }
        } else {
            pendingHz_ = hz;
            pendingSince_ = samples_;
            frozen_ = true;
        }
        return;
    }
    const double hz = detector_.Fundamental(Recent(since), est.hz);
    // A period whose note the spectrum cannot confirm moves up an octave or two; while the frame since
    // the onset is short, that is also where the partial shared by two notes lies (the twelfth of the
    // lower, the octave of the upper one of a fifth): a longer frame decides.
    const bool shortUp = hz > 1.5 * est.hz && since < kHistory;
    // The ring-out of the last note (40 dB under its peak, and no onset since) is that note or nothing.
    const bool ringOut =
        level <= endedPeak_ * kReleaseFloor && std::abs(CentsBetween(hz, endedHz_)) > kSameNoteCents;
    if (hz <= 0.0 || shortUp || ringOut) {
        pendingHz_ = 0.0;
        return;
    }
    if (est.clarity >= kClarityInstant ||
        (pendingHz_ > 0.0 && std::abs(CentsBetween(hz, pendingHz_)) <= kConfirmCents)) {
        Lock(hz);
    } else {
        pendingHz_ = hz;
    }
}

bool PitchTracker::StillStands() {
    // Only a note held undisturbed: after an onset or while a new note is being confirmed, the
    // periodicity alone decides.
    if (onsetPending_ || frozen_ || pendingHz_ > 0.0) {
        return false;
    }
    if (holdChecks_++ % kHoldCheckDetections == 0) {
        const auto est = fit_.Current();
        const double hz = est && est->hz > 0.0 ? est->hz : fit_.ReferenceHz();
        const int since = static_cast<int>(std::clamp<int64_t>(samples_ - onset_, kMinSpectrum, kHistory));
        stands_ = detector_.StandsAboveNoise(Recent(since), hz);
    }
    if (stands_) {
        quietDetections_ = 0;
    }
    return stands_;
}

bool PitchTracker::IsHeldHarmonic(double hz, double held, int since) {
    if (onsetPending_) {
        return false;  // a new pluck or bow may well be the octave
    }
    for (int multiple : {2, 3}) {
        if (std::abs(CentsBetween(hz, multiple * held)) <= kHarmonicCents) {
            return detector_.StillSounds(Recent(since), held, multiple);
        }
    }
    return false;
}

void PitchTracker::Lock(double hz) {
    fit_.Start(config_.rate, hz, config_.maxFitSeconds * config_.rate);
    // Replay the recent audio so that the first points exist at once.
    const int64_t want = fit_.WindowLength() + kBackfillTicks * kTick;
    const int64_t count = std::min<int64_t>({want, samples_, kHistory});
    const int64_t first = samples_ - count;
    for (int64_t i = first; i < samples_; ++i) {
        fit_.Push(history_[static_cast<size_t>(i % kHistory)]);
        if ((samples_ - 1 - i) % kTick == 0) {
            fit_.Sample();
        }
    }
    peakLevel_ = MeanSquare(4 * kTick, 0);
    detectionsSinceLock_ = 0;
    unexplained_ = 0;
    pendingHz_ = 0.0;
    quietDetections_ = 0;
    frozen_ = false;
    onsetPending_ = false;
    holdChecks_ = 0;
    stands_ = false;
}

void PitchTracker::Unlock() {
    if (fit_.Active()) {
        endedPeak_ = std::max(endedPeak_, peakLevel_);
        endedHz_ = fit_.ReferenceHz();
    }
    fit_.Clear();
    pendingHz_ = 0.0;
    peakLevel_ = 0.0;
    quietDetections_ = 0;
    frozen_ = false;
    onsetPending_ = false;
}

PitchReading PitchTracker::MakeReading() const {
    PitchReading r;
    r.time_s = static_cast<double>(samples_) / config_.rate;
    r.clarity = std::clamp(clarity_, 0.0, 1.0);
    if (!fit_.Active() || onsetPending_) {
        return r;
    }
    const auto est = fit_.Current();
    // A fit that has wandered a semitone from the note it locked onto is not trusted with a name.
    if (!est || !(est->hz > 0.0) || !std::isfinite(est->sigmaHz) ||
        std::abs(CentsBetween(est->hz, fit_.ReferenceHz())) > 100.0) {
        return r;
    }
    const NearestNote note = NearestEqualTempered(est->hz, config_.a4);
    r.pitched = true;
    r.frequency_hz = est->hz;
    r.midi = note.midi;
    r.note = note.name;
    r.cents = note.cents;
    r.cents_sigma = 1200.0 / std::numbers::ln2 * est->sigmaHz / est->hz;
    // The fit spans the note since its onset, so today the reading is the note's centre.
    r.mean_hz = r.frequency_hz;
    r.mean_cents = r.cents;
    r.mean_sigma = r.cents_sigma;
    return r;
}

}  // namespace pitch
