/*
 * Turns virtual time into samples: AdvanceTo makes the microphone chunks that have become due and
 * moves due output chunks from the queue into the track. Due times are computed from a base time
 * and a count, not summed step by step, so rounding does not add up. NextEvent uses the same
 * arithmetic to say when to advance next, so the two must agree on chunk sizes and rounding. Open,
 * start, pause and flush act at now_, so the clock has to be advanced before them.
 */
#include "backends/headless/SimAudio.h"

#include <algorithm>

#include "signals/WavFile.h"

namespace platform::headless {
namespace {

constexpr Micros kSecond = 1'000'000;
// Captured samples nobody reads are dropped beyond this (about two minutes at 8000 Hz).
constexpr size_t kCaptureLimit = size_t{1} << 20;

// Whole samples of `rate` in `span` microseconds.
uint64_t SamplesIn(Micros span, uint32_t rate) {
    if (span <= 0)
        return 0;
    auto us = static_cast<uint64_t>(span);
    // Whole seconds are taken apart from the rest to keep the products small on long spans. 128000
    // us at 8000 Hz gives 1024; a part sample is cut off.
    return us / kSecond * rate + us % kSecond * rate / kSecond;
}

// The first time at which `samples` samples of `rate` have passed since `base`.
Micros TimeOf(Micros base, uint64_t samples, uint32_t rate) {
    // Rounded up, so with base 0 SamplesIn of the result is never short of the count. One sample
    // at 44100 Hz takes 22.7 us and gives 23; at 22 SamplesIn would still say 0 and a wait would
    // end before its chunk is due.
    uint64_t whole = samples / rate, rest = samples % rate;
    return base + static_cast<Micros>(whole * kSecond + (rest * kSecond + rate - 1) / rate);
}

bool Accepts(const AudioFormat& format) {
    return format.channels == 1 && format.bitsPerSample == 16 && format.sampleRate > 0;
}

}  // namespace

SimAudio::SimAudio() : source_(signals::MakeSilence()), outputs_{SimOutputDevice{}} {}

void SimAudio::SetSource(std::unique_ptr<signals::SignalSource> source) {
    // Null means silence, so source_ can be used without a check when no device source applies.
    source_ = source ? std::move(source) : signals::MakeSilence();
}

void SimAudio::SetOutputBusy(OutputBusy busy) {
    busy_ = busy;
    busyNow_ = busy != OutputBusy::Never;
}

// ---- capture

AudioStatus SimAudio::OpenCapture(const AudioFormat& format) {
    // A dead microphone comes back only here, at an open. Its death time is cleared too, or the
    // next advance would kill it again.
    if (captureDead_ && now_ >= captureReturnsAt_) {
        captureDead_ = false;
        captureDiesAt_ = kForever;
    }
    if (!inputPresent_ || captureDead_)
        return AudioStatus::NoDevice;
    if (captureOpen_)
        return AudioStatus::Busy;
    if (!Accepts(format))
        return AudioStatus::BadFormat;
    captureOpen_ = true;
    captureRunning_ = false;
    captureFormat_ = format;
    captured_.clear();
    return AudioStatus::Ok;
}

void SimAudio::StartCapture() {
    if (!captureOpen_ || captureRunning_ || captureDead_)
        return;
    captureRunning_ = true;
    captureBase_ = now_;
    // delivered_ runs on across starts and opens, so chunks are counted from its value here.
    captureBaseCount_ = delivered_;
}

void SimAudio::StopCapture() {
    captureRunning_ = false;
}

size_t SimAudio::ReadCapture(int16_t* samples, size_t maxSamples) {
    size_t count = std::min(maxSamples, captured_.size());
    std::copy_n(captured_.begin(), count, samples);
    captured_.erase(captured_.begin(), captured_.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

void SimAudio::CloseCapture() {
    captureOpen_ = false;
    captureRunning_ = false;
    captured_.clear();
}

void SimAudio::AdvanceCapture(Micros now) {
    if (!captureOpen_ || captureDead_)
        return;
    Micros until = std::min(now, captureDiesAt_);
    if (captureRunning_) {
        uint32_t rate = captureFormat_.sampleRate;
        const size_t chunk = CaptureChunk();
        uint64_t chunks = SamplesIn(until - captureBase_, rate) / chunk;
        // 300 ms at 8000 Hz are 2400 samples, so two chunks of 1024 are due and the last 352 wait.
        // The stall limit counts samples over all starts and can end a chunk early.
        uint64_t target = std::min(captureBaseCount_ + chunks * chunk, stallAfter_);
        // A chunk size raised while running can put the target below what was delivered; the check
        // keeps the unsigned difference from wrapping. Large jumps are generated in pieces of at
        // most 65536.
        std::vector<int16_t> block(std::min<uint64_t>(target > delivered_ ? target - delivered_ : 0, 65536));
        const auto own = deviceSources_.find(chosenInput_);
        signals::SignalSource& source = own != deviceSources_.end() && own->second ? *own->second : *source_;
        while (delivered_ < target) {
            size_t count = static_cast<size_t>(std::min<uint64_t>(target - delivered_, block.size()));
            source.Generate(block.data(), count, rate);
            captured_.insert(captured_.end(), block.begin(),
                             block.begin() + static_cast<std::ptrdiff_t>(count));
            delivered_ += count;
        }
        if (captured_.size() > kCaptureLimit)
            captured_.erase(captured_.begin(), captured_.begin() + static_cast<std::ptrdiff_t>(
                                                                       captured_.size() - kCaptureLimit));
    }
    if (now >= captureDiesAt_) {
        captureDead_ = true;
        captureRunning_ = false;
    }
}

// ---- playback

AudioStatus SimAudio::QueryPlayback(unsigned device, const AudioFormat& format) {
    if (device >= outputs_.size() || playbackDead_)
        return AudioStatus::NoDevice;
    return outputs_[device].acceptsFormat && Accepts(format) ? AudioStatus::Ok : AudioStatus::BadFormat;
}

AudioStatus SimAudio::OpenPlayback(unsigned device, const AudioFormat& format) {
    // Checked first, so a refused device or format does not use up the one Busy answer of
    // FirstOpen.
    if (AudioStatus status = QueryPlayback(device, format); status != AudioStatus::Ok)
        return status;
    if (playbackOpen_)
        return AudioStatus::Busy;
    if (busyNow_) {
        if (busy_ == OutputBusy::FirstOpen)
            busyNow_ = false;
        return AudioStatus::Busy;
    }
    playbackOpen_ = true;
    playbackPaused_ = false;
    playbackDevice_ = device;
    playbackFormat_ = format;
    queued_.clear();
    written_ = dropped_ = 0;
    gridBase_ = now_;
    gridTaken_ = 0;
    trackBase_ = std::max(TrackIndex(now_), inFlightEnd_);
    return AudioStatus::Ok;
}

size_t SimAudio::PlaybackRoom() {
    if (!playbackOpen_ || playbackDead_)
        return 0;
    // A pause can put samples back into a full queue, so it may exceed the capacity; the compare
    // keeps the difference from wrapping.
    return playbackCapacity_ > queued_.size() ? playbackCapacity_ - queued_.size() : 0;
}

void SimAudio::WritePlayback(const int16_t* samples, size_t count) {
    count = std::min(count, PlaybackRoom());
    queued_.insert(queued_.end(), samples, samples + count);
    written_ += count;
}

void SimAudio::FlushPlayback() {
    if (PlaybackChunk() == chunk_)
        CutInFlight(false);
    // PlaybackPosition subtracts dropped_: with full-size chunks, 2048 written, 1024 taken and 512
    // of those played, a flush drops 512 and 1024 and the position is 512.
    dropped_ += queued_.size();
    queued_.clear();
}

void SimAudio::SetPlaybackChunk(size_t samples) {
    const size_t old = PlaybackChunk();
    playbackRequest_ = samples;
    if (playbackOpen_ && PlaybackChunk() != old)
        RebaseGrid();
}

// A new chunk size lays the grid out again from the end of what plays, so the track stays in time.
void SimAudio::RebaseGrid() {
    trackBase_ = std::max(TrackIndex(now_), inFlightEnd_);
    gridBase_ = std::max(now_, TimeOf(0, trackBase_, playbackFormat_.sampleRate));
    // gridTaken_ counts in chunks, so the old count means another time at a new size and starts
    // again from gridBase_.
    gridTaken_ = 0;
}

void SimAudio::PausePlayback(bool paused) {
    if (!playbackOpen_ || paused == playbackPaused_)
        return;
    playbackPaused_ = paused;
    if (paused) {
        CutInFlight(true);
        return;
    }
    // The grid restarts at the moment of resuming; the paused time stays in the track as zeros.
    gridBase_ = now_;
    gridTaken_ = 0;
    trackBase_ = std::max(TrackIndex(now_), inFlightEnd_);
}

void SimAudio::ClosePlayback() {
    CutInFlight(false);
    dropped_ += queued_.size();
    queued_.clear();
    playbackOpen_ = false;
}

void SimAudio::StopSimpleSound() {
    ++simpleSoundStops_;
    if (busy_ == OutputBusy::UntilSimpleSound)
        busyNow_ = false;
}

size_t SimAudio::TrackIndex(Micros at) const {
    return static_cast<size_t>(SamplesIn(at, playbackFormat_.sampleRate));
}

void SimAudio::TakePlaybackChunk(uint64_t point) {
    size_t count = std::min(PlaybackChunk(), queued_.size());
    size_t start = trackBase_ + static_cast<size_t>(point) * PlaybackChunk();
    if (track_.size() < start + count)
        track_.resize(start + count, 0);
    std::copy_n(queued_.begin(), count, track_.begin() + static_cast<std::ptrdiff_t>(start));
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(count));
    inFlightStart_ = start;
    inFlightEnd_ = start + count;
}

// The chunk being played at this moment stops where it is: the unplayed rest leaves the track, and goes
// back to the front of the queue when `keep` (a pause) or is dropped (a flush or close).
void SimAudio::CutInFlight(bool keep) {
    // With 1024 to 2048 playing at index 1500, the 548 samples from 1500 on leave; a chunk not yet
    // begun goes whole. Shortening the track works because the last chunk taken is its end.
    size_t cut = std::max(TrackIndex(now_), inFlightStart_);
    if (cut >= inFlightEnd_)
        return;
    if (keep)
        queued_.insert(queued_.begin(), track_.begin() + static_cast<std::ptrdiff_t>(cut),
                       track_.begin() + static_cast<std::ptrdiff_t>(inFlightEnd_));
    else
        dropped_ += inFlightEnd_ - cut;
    track_.resize(cut);
    inFlightEnd_ = cut;
}

void SimAudio::AdvancePlayback(Micros now) {
    if (!playbackOpen_ || playbackDead_)
        return;
    Micros until = std::min(now, playbackDiesAt_);
    uint32_t rate = playbackFormat_.sampleRate;
    while (!playbackPaused_ && until >= gridBase_) {
        if (queued_.empty()) {
            // Idle: the grid points up to `until` pass with nothing to play.
            gridTaken_ = std::max(gridTaken_, SamplesIn(until - gridBase_, rate) / PlaybackChunk() + 1);
            break;
        }
        if (TimeOf(gridBase_, gridTaken_ * PlaybackChunk(), rate) > until)
            break;
        TakePlaybackChunk(gridTaken_++);
    }
    if (now >= playbackDiesAt_) {
        playbackDead_ = true;
        dropped_ += queued_.size();
        queued_.clear();
    }
}

// ---- clock

void SimAudio::AdvanceTo(Micros now) {
    if (now < now_)
        return;
    AdvanceCapture(now);
    AdvancePlayback(now);
    now_ = now;
}

Micros SimAudio::NextEvent(Micros now) const {
    Micros next = kForever;
    if (captureOpen_ && !captureDead_) {
        next = std::min(next, captureDiesAt_);
        if (captureRunning_ && delivered_ < stallAfter_) {
            const size_t chunk = CaptureChunk();
            // The chunk after those delivered since the start: after 2048 samples in chunks of
            // 1024 it is the third, due 3072 samples from captureBase_.
            uint64_t chunks = (delivered_ - captureBaseCount_) / chunk + 1;
            next = std::min(next, TimeOf(captureBase_, chunks * chunk, captureFormat_.sampleRate));
        }
    }
    if (playbackOpen_ && !playbackDead_) {
        next = std::min(next, playbackDiesAt_);
        if (!playbackPaused_ && !queued_.empty())
            next =
                std::min(next, TimeOf(gridBase_, gridTaken_ * PlaybackChunk(), playbackFormat_.sampleRate));
    }
    // An overdue event counts as due now, never in the past.
    return next == kForever ? kForever : std::max(next, now);
}

bool SimAudio::SavePlayback(const std::string& path, std::string& error) const {
    return signals::SaveWav(path, track_, playbackFormat_.sampleRate, error);
}

}  // namespace platform::headless
