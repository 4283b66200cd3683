#include "audio/PitchPipe.h"

#include <array>
#include <deque>
#include <optional>
#include <span>

#include "audio/AudioLink.h"
#include "audio/PipeTone.h"

namespace {

struct PipeBuffer {
    WAVEHDR header{};
    std::array<int16_t, PipeBufferSamples> samples{};
};

// The tone as it was before the sample `at` of the pipe's stream was made.
struct ToneAt {
    uint32_t at = 0;
    PipeTone tone;
};

// Enough of the past to find the tone at any sample the device may still hold: the host's queue (about
// 2048 samples) and the pipe's own buffers, with room to spare.
constexpr size_t HistoryBuffers = 24;

struct PipeDriver {
    HWAVEOUT device = nullptr;  // the device the buffers are prepared on; null when none is
    std::array<PipeBuffer, PipeBufferCount> buffers;
    std::optional<PipeTone> tone;  // the tone as it stands after the last sample made
    // The stream's samples are counted modulo 2^32, as the device's position is: `made` so far, the
    // device's position at the stream's sample 0, and the tone at the start of each recent buffer.
    uint32_t made = 0;
    uint32_t origin = 0;
    std::deque<ToneAt> history;
};

PipeDriver& Driver() {
    static PipeDriver driver;
    return driver;
}

bool OnLinkDevice(const PipeDriver& d) {
    return d.device != nullptr && AudioLink.OutputOpen && d.device == AudioLink.OutputDevice;
}

constexpr auto BufferBytes = static_cast<int32_t>(PipeBufferSamples * sizeof(int16_t));

std::optional<uint32_t> DevicePosition(const PipeDriver& d) {
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(d.device, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_SAMPLES) {
        return std::nullopt;
    }
    return time.u.sample;
}

void Unprepare(PipeDriver& d) {
    for (PipeBuffer& b : d.buffers) {
        if ((b.header.dwFlags & WHDR_PREPARED) != 0) {
            waveOutUnprepareHeader(d.device, &b.header, WaveHeaderBytes);
        }
        b.header = WAVEHDR{};
    }
    d.device = nullptr;
}

// Prepares every buffer on the link's output device; a buffer prepared on an earlier device is simply
// forgotten, as that device is closed. The stream starts where the device stands after a reset.
bool Prepare(PipeDriver& d) {
    for (PipeBuffer& b : d.buffers) {
        InitialiseWaveHeader(b.header, b.samples.data(), BufferBytes);
    }
    d.device = AudioLink.OutputDevice;
    for (PipeBuffer& b : d.buffers) {
        if (waveOutPrepareHeader(d.device, &b.header, WaveHeaderBytes) != MMSYSERR_NOERROR) {
            Unprepare(d);
            return false;
        }
    }
    waveOutReset(d.device);
    d.tone.emplace(AudioLink.SampleRate);
    d.made = 0;
    d.origin = DevicePosition(d).value_or(0);
    d.history.clear();
    return true;
}

bool Write(PipeDriver& d, PipeBuffer& b) {
    d.history.push_back(ToneAt{d.made, *d.tone});
    if (d.history.size() > HistoryBuffers) {
        d.history.pop_front();
    }
    d.tone->Fill(std::span<int16_t>(b.samples));
    d.made += PipeBufferSamples;
    return waveOutWrite(d.device, &b.header, WaveHeaderBytes) == MMSYSERR_NOERROR;
}

// The tone as it stood before stream sample `cut`, `back` samples before the last one made (at most the
// history's span): the newest recorded state at or before it, run on to the cut.
PipeTone ToneBefore(const PipeDriver& d, uint32_t cut, uint32_t back) {
    if (back == 0 || d.history.empty()) {
        return *d.tone;
    }
    auto it = d.history.rbegin();
    while (it != d.history.rend() - 1 && static_cast<uint32_t>(d.made - it->at) < back) {
        ++it;
    }
    PipeTone tone = it->tone;
    std::array<int16_t, PipeBufferSamples> skipped{};
    for (uint32_t left = static_cast<uint32_t>(cut - it->at); left > 0;) {
        const uint32_t n = std::min<uint32_t>(left, PipeBufferSamples);
        tone.Fill(std::span<int16_t>(skipped.data(), n));
        left -= n;
    }
    return tone;
}

// Drops everything the device has not yet taken and puts the tone back to the first sample it drops, so
// a change written now follows the last sample heard without a seam, after no more than the device's
// short piece. A device that has taken more than the pipe made has played something else since: the
// stream goes on from what was made.
void Cut(PipeDriver& d) {
    waveOutReset(d.device);
    const std::optional<uint32_t> position = DevicePosition(d);
    if (!position) {
        return;
    }
    auto back = static_cast<uint32_t>(d.made - (*position - d.origin));
    const uint32_t span = d.history.empty() ? 0 : static_cast<uint32_t>(d.made - d.history.front().at);
    if (back > span) {
        // Behind the history it cannot be with the host's queue this size; the oldest state is nearest.
        back = back > 0x80000000U ? 0 : span;
        d.origin = *position - (d.made - back);
    }
    const uint32_t cut = d.made - back;
    d.tone = ToneBefore(d, cut, back);
    d.made = cut;
    d.history.clear();
}

// Writes every buffer the device does not hold while the tone sounds, and lets the device play.
bool WriteAll(PipeDriver& d) {
    for (PipeBuffer& b : d.buffers) {
        if (!d.tone->Sounding()) {
            break;
        }
        if ((b.header.dwFlags & WHDR_INQUEUE) == 0 && !Write(d, b)) {
            d.tone->Silence();
            return false;
        }
    }
    waveOutRestart(d.device);
    return true;
}

}  // namespace

bool PlayPitchPipe(double hz, double level) {
    PipeDriver& d = Driver();
    if (!AudioLink.OutputOpen) {
        return false;
    }
    if (!OnLinkDevice(d) && !Prepare(d)) {
        return false;
    }
    Cut(d);
    // A refused frequency changes nothing: the buffers go on with the tone as it was.
    const bool played = d.tone->Play(hz, level);
    return WriteAll(d) && played;
}

void ReleasePitchPipe() {
    PipeDriver& d = Driver();
    if (!OnLinkDevice(d) || !d.tone || !d.tone->Held()) {
        return;
    }
    Cut(d);
    d.tone->Release();
    WriteAll(d);
}

void SilencePitchPipe() {
    PipeDriver& d = Driver();
    if (d.tone) {
        d.tone->Silence();
    }
    if (OnLinkDevice(d)) {
        waveOutReset(d.device);
        Unprepare(d);
    }
}

bool PitchPipeHeld() {
    const PipeDriver& d = Driver();
    return OnLinkDevice(d) && d.tone && d.tone->Held();
}

LRESULT OnPlaybackDone(WPARAM device, LPARAM header) {
    PipeDriver& d = Driver();
    const auto* done = reinterpret_cast<const WAVEHDR*>(header);
    if (!OnLinkDevice(d) || reinterpret_cast<HWAVEOUT>(device) != d.device) {
        return 0;
    }
    for (PipeBuffer& b : d.buffers) {
        // A buffer handed back by a reset may have been written again before its message came.
        if (&b.header != done || (b.header.dwFlags & WHDR_INQUEUE) != 0 || !d.tone->Sounding()) {
            continue;
        }
        if (!Write(d, b)) {
            d.tone->Silence();
        }
    }
    return 0;
}
