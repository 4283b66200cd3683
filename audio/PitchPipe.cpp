#include "audio/PitchPipe.h"

#include <array>
#include <optional>
#include <span>

#include "audio/AudioLink.h"
#include "audio/PipeTone.h"

namespace {

struct PipeBuffer {
    WAVEHDR header{};
    std::array<int16_t, PipeBufferSamples> samples{};
};

struct PipeDriver {
    HWAVEOUT device = nullptr;  // the device the buffers are prepared on; null when none is
    std::array<PipeBuffer, PipeBufferCount> buffers;
    std::optional<PipeTone> tone;
};

PipeDriver& Driver() {
    static PipeDriver driver;
    return driver;
}

bool OnLinkDevice(const PipeDriver& d) {
    return d.device != nullptr && AudioLink.OutputOpen && d.device == AudioLink.OutputDevice;
}

constexpr auto BufferBytes = static_cast<int32_t>(PipeBufferSamples * sizeof(int16_t));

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
// forgotten, as that device is closed.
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
    d.tone.emplace(AudioLink.SampleRate);
    return true;
}

bool Write(PipeDriver& d, PipeBuffer& b) {
    d.tone->Fill(std::span<int16_t>(b.samples));
    return waveOutWrite(d.device, &b.header, WaveHeaderBytes) == MMSYSERR_NOERROR;
}

// A start from silence: every buffer the device does not hold goes out with the tone's first samples; one
// it still holds (the end of an earlier fade) is written again when it comes back. Nothing is cut, so
// the fade the device may still be playing ends as it should.
bool Start(PipeDriver& d, double hz, double level) {
    if (!d.tone->Play(hz, level)) {
        return false;
    }
    for (PipeBuffer& b : d.buffers) {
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
    if (d.tone->Sounding()) {
        // Every buffer that comes back is written again, so the new pitch and level follow at once.
        return d.tone->Play(hz, level);
    }
    return Start(d, hz, level);
}

void ReleasePitchPipe() {
    PipeDriver& d = Driver();
    if (d.tone) {
        d.tone->Release();
    }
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
