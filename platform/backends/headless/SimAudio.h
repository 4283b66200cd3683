// Simulated sound devices of the headless host, clocked by its virtual time: one microphone that hears a
// signal source, and output devices that play into a recorded track. They move samples only; every
// WAVEHDR rule lives in the winmm core.
//
// Timing. The microphone delivers Chunk samples at a time (1024 = 128 ms at 8000 Hz), or the caller's
// buffer size when that is smaller, counted from the StartCapture; NextEvent is the next chunk's time,
// so an 8192-sample buffer completes every 1.024 s of virtual time. The output plays chunks of the same size
// (or the written buffers' size when smaller) from a FIFO of PlaybackCapacity samples; a chunk taken at
// time t is written into the track at t, so track index i is virtual time i / rate. A flush drops the FIFO
// and cuts a full-size chunk where it is, as the handheld's device stopped at once; a shorter chunk, like
// a real device's short buffer, plays out. The clock only moves in AdvanceTo; every other call happens at the
// time of the last AdvanceTo.
//
// Faults (for tests): no input device; any number of output devices, each accepting the format or not;
// an output that is busy on the first open; a microphone that stalls after n samples (it then never
// completes a buffer); devices that die at a virtual time (and a microphone that can be opened again
// from a later one). Failing buffer operations are the winmm
// core's (platform/core/winmm/WaveFaults.h).
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "signals/SignalSource.h"

namespace platform::headless {

struct SimOutputDevice {
    std::string name = "Speaker";
    bool acceptsFormat = true;  // takes 16-bit mono PCM at any rate
};

enum class OutputBusy {
    Never,
    FirstOpen,         // the first OpenPlayback answers Busy, the next one succeeds
    UntilSimpleSound,  // Busy until StopSimpleSound frees the device, as a chime holding it would
};

class SimAudio final : public AudioDevices {
  public:
    SimAudio();

    // AudioDevices
    AudioStatus OpenCapture(const AudioFormat& format) override;
    // The microphone's chunk becomes the smaller of Chunk and `samples` (0: Chunk again).
    void SetCaptureChunk(size_t samples) override { captureRequest_ = samples; }
    void StartCapture() override;
    void StopCapture() override;
    size_t ReadCapture(int16_t* samples, size_t maxSamples) override;
    bool CaptureLost() override { return captureDead_; }
    void CloseCapture() override;

    unsigned PlaybackDeviceCount() override { return static_cast<unsigned>(outputs_.size()); }
    AudioStatus QueryPlayback(unsigned device, const AudioFormat& format) override;
    AudioStatus OpenPlayback(unsigned device, const AudioFormat& format) override;
    size_t PlaybackRoom() override;
    void WritePlayback(const int16_t* samples, size_t count) override;
    void FlushPlayback() override;
    // The output's chunk becomes the smaller of Chunk and `samples` (0: Chunk again).
    void SetPlaybackChunk(size_t samples) override;
    uint64_t PlaybackPosition() override { return written_ - dropped_ - queued_.size(); }
    void PausePlayback(bool paused) override;
    bool PlaybackLost() override { return playbackDead_; }
    void ClosePlayback() override;
    void StopSimpleSound() override;

    // The clock.
    void AdvanceTo(Micros now);
    Micros NextEvent(Micros now) const;

    // Configuration.
    void SetSource(std::unique_ptr<signals::SignalSource> source);  // default: silence
    void SetInputPresent(bool present) { inputPresent_ = present; }
    // The recording devices' names (none by default: the default microphone alone). The source is heard
    // through whichever is chosen.
    void SetInputNames(std::vector<std::string> names) { inputNames_ = std::move(names); }
    std::vector<std::string> CaptureDeviceNames() override { return inputNames_; }
    void ChooseCapture(const std::string& name) override { chosenInput_ = name; }
    // What the named device hears instead of the source, so a test sees which device records.
    void SetSourceOf(const std::string& name, std::unique_ptr<signals::SignalSource> source) {
        deviceSources_[name] = std::move(source);
    }
    // The device the last open recorded from: empty for the default.
    const std::string& ChosenInput() const { return chosenInput_; }
    void SetOutputDevices(std::vector<SimOutputDevice> devices) { outputs_ = std::move(devices); }
    void SetOutputBusy(OutputBusy busy);
    void SetCaptureStallAfter(uint64_t samples) { stallAfter_ = samples; }
    void SetCaptureDiesAt(Micros at) { captureDiesAt_ = at; }
    // A microphone that died can be opened again from this time on (a sound server restarted).
    void SetCaptureReturnsAt(Micros at) { captureReturnsAt_ = at; }
    void SetPlaybackDiesAt(Micros at) { playbackDiesAt_ = at; }
    void SetChunk(size_t samples) { chunk_ = samples > 0 ? samples : 1; }
    void SetPlaybackCapacity(size_t samples) { playbackCapacity_ = samples > 0 ? samples : 1; }

    // What happened.
    const std::vector<int16_t>& PlaybackTrack() const { return track_; }
    uint32_t PlaybackRate() const { return playbackFormat_.sampleRate; }
    bool SavePlayback(const std::string& path, std::string& error) const;
    uint64_t CapturedSamples() const { return delivered_; }  // delivered by the microphone so far
    int OpenPlaybackDevice() const { return playbackOpen_ ? static_cast<int>(playbackDevice_) : -1; }
    unsigned SimpleSoundStops() const { return simpleSoundStops_; }
    bool CaptureRunning() const { return captureRunning_; }
    bool PlaybackPaused() const { return playbackPaused_; }

  private:
    void AdvanceCapture(Micros now);
    void AdvancePlayback(Micros now);
    size_t PlaybackChunk() const {
        return playbackRequest_ > 0 ? std::min(chunk_, playbackRequest_) : chunk_;
    }
    void RebaseGrid();
    void TakePlaybackChunk(uint64_t point);
    void CutInFlight(bool keep);
    size_t TrackIndex(Micros at) const;

    Micros now_ = 0;
    std::unique_ptr<signals::SignalSource> source_;

    bool inputPresent_ = true;
    std::vector<std::string> inputNames_;
    std::string chosenInput_;
    std::map<std::string, std::unique_ptr<signals::SignalSource>> deviceSources_;
    bool captureOpen_ = false;
    bool captureRunning_ = false;
    bool captureDead_ = false;
    Micros captureDiesAt_ = kForever;
    Micros captureReturnsAt_ = kForever;
    uint64_t stallAfter_ = UINT64_MAX;
    size_t chunk_ = 1024;
    size_t captureRequest_ = 0;  // the caller's buffer size, 0 for none
    size_t CaptureChunk() const { return captureRequest_ > 0 ? std::min(chunk_, captureRequest_) : chunk_; }
    AudioFormat captureFormat_;
    Micros captureBase_ = 0;         // time of the last StartCapture
    uint64_t captureBaseCount_ = 0;  // samples delivered before it
    uint64_t delivered_ = 0;
    std::deque<int16_t> captured_;  // delivered and not yet read

    std::vector<SimOutputDevice> outputs_;
    OutputBusy busy_ = OutputBusy::Never;
    bool busyNow_ = false;
    unsigned simpleSoundStops_ = 0;
    bool playbackOpen_ = false;
    bool playbackPaused_ = false;
    bool playbackDead_ = false;
    Micros playbackDiesAt_ = kForever;
    unsigned playbackDevice_ = 0;
    size_t playbackCapacity_ = 2048;
    AudioFormat playbackFormat_;
    Micros gridBase_ = 0;     // chunks are taken at gridBase_ + k * chunk duration
    uint64_t gridTaken_ = 0;  // grid points handled since gridBase_
    size_t trackBase_ = 0;    // where the chunk of grid point 0 goes in the track
    std::deque<int16_t> queued_;
    std::vector<int16_t> track_;
    size_t inFlightStart_ = 0;  // the last chunk taken, as a range of the track
    size_t inFlightEnd_ = 0;
    size_t playbackRequest_ = 0;  // the written buffers' size, 0 for none
    uint64_t written_ = 0;        // since OpenPlayback
    uint64_t dropped_ = 0;        // by flushes and cuts since OpenPlayback
};

}  // namespace platform::headless
