// waveOut: one playback stream at a time on the host's output devices. Written buffers are fed to the
// host's playback queue as it has room, in order, a loop's buffers as many times as the loop asks.
#include <algorithm>
#include <cstring>

#include "core/winmm/WaveCalls.h"

namespace platform::winmm {
namespace {

constexpr size_t kChunkSamples = 1024;

OutputDevice* Find(HWAVEOUT handle) {
    return FindDevice(OutputSlot(), handle);
}

void CompleteFront(OutputDevice& device) {
    WAVEHDR* header = device.queue.front().header;
    device.queue.pop_front();
    SetFlags(*header, WHDR_DONE, WHDR_INQUEUE);
    Notify(device.callback, MM_WOM_DONE, reinterpret_cast<WPARAM>(device.handle), header);
}

// Hands back every written buffer at once, in order, and forgets the play position.
void ReturnAll(OutputDevice& device) {
    while (!device.queue.empty()) CompleteFront(device);
    device.playIndex = 0;
    device.looping = false;
}

// The buffer at the play position has been fed whole: go round the loop again, or move on. A buffer is
// done once the play position has left it and no loop can come back to it.
void FinishBuffer(OutputDevice& device) {
    Queued& entry = device.queue[device.playIndex];
    entry.done = 0;
    bool endsLoop = (LoadFlags(*entry.header) & WHDR_ENDLOOP) != 0;
    if (device.looping && endsLoop && device.loopsLeft > 1 && device.loopSamples > 0) {
        --device.loopsLeft;
        device.loopSamples = 0;
        device.playIndex = device.loopStart;
        return;
    }
    if (endsLoop)
        device.looping = false;
    ++device.playIndex;
    size_t finished = device.looping ? device.loopStart : device.playIndex;
    for (size_t i = 0; i < finished; ++i) CompleteFront(device);
    device.playIndex -= finished;
    if (device.looping)
        device.loopStart -= finished;
}

void BeginBuffer(OutputDevice& device) {
    const WAVEHDR& header = *device.queue[device.playIndex].header;
    if (!device.looping && (LoadFlags(header) & WHDR_BEGINLOOP)) {
        device.looping = true;
        device.loopStart = device.playIndex;
        device.loopsLeft = std::max<DWORD>(header.dwLoops, 1);
        device.loopSamples = 0;
    }
}

void Feed(OutputDevice& device, Host& host) {
    int16_t chunk[kChunkSamples];
    size_t room = host.Audio().PlaybackRoom();
    while (device.playIndex < device.queue.size()) {
        Queued& entry = device.queue[device.playIndex];
        if (entry.done == 0)
            BeginBuffer(device);
        size_t count = std::min({room, kChunkSamples, size_t{entry.length - entry.done} / 2});
        if (count > 0) {
            std::memcpy(chunk, entry.header->lpData + entry.done, count * sizeof(int16_t));
            host.Audio().WritePlayback(chunk, count);
            entry.done += static_cast<DWORD>(count * sizeof(int16_t));
            room -= count;
            device.loopSamples += count;
        }
        if (entry.done == entry.length)
            FinishBuffer(device);
        else if (room == 0)
            return;
    }
}

void Lose(OutputDevice& device) {
    device.lost = true;
    ReturnAll(device);
}

// Stops playback at once: nothing more reaches the host and what it still holds is dropped.
void Stop(OutputDevice& device) {
    if (Host* host = LiveHost(device.host); host != nullptr && !device.lost)
        host->Audio().FlushPlayback();
    ReturnAll(device);
}

// The host stream pauses with the device unless the device is gone.
void SetPaused(OutputDevice& device, bool paused) {
    device.paused = paused;
    if (Host* host = LiveHost(device.host); host != nullptr && !device.lost)
        host->Audio().PausePlayback(paused);
}

}  // namespace

void PollOutput(OutputDevice& device) {
    if (device.lost)
        return;
    Host* host = LiveHost(device.host);
    if (host == nullptr || host->Audio().PlaybackLost()) {
        Lose(device);
        return;
    }
    if (!device.paused)
        Feed(device, *host);
}

}  // namespace platform::winmm

using namespace platform::winmm;

UINT WINAPI waveOutGetNumDevs(void) {
    return platform::HasHost() ? platform::CurrentHost().Audio().PlaybackDeviceCount() : 0;
}

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                            DWORD_PTR instance, DWORD flags) {
    (void)instance;
    if (MMRESULT r = CheckFormat(format))
        return r;
    Callback target;
    if (MMRESULT r = ParseCallback(callback, flags, target); r && !(flags & WAVE_FORMAT_QUERY))
        return r;
    if (!platform::HasHost())
        return MMSYSERR_NODRIVER;
    platform::Host& host = platform::CurrentHost();
    unsigned id = deviceId == WAVE_MAPPER ? 0 : deviceId;
    if (id >= host.Audio().PlaybackDeviceCount())
        return MMSYSERR_BADDEVICEID;
    if (flags & WAVE_FORMAT_QUERY)
        return FromAudioStatus(host.Audio().QueryPlayback(id, HostFormat(*format)));
    if (device == nullptr)
        return MMSYSERR_INVALPARAM;
    *device = nullptr;
    auto& slot = OutputSlot();
    if (slot)
        return MMSYSERR_ALLOCATED;
    if (MMRESULT r = FromAudioStatus(host.Audio().OpenPlayback(id, HostFormat(*format))))
        return r;
    InstallDevice(slot, device, host, *format, target, MM_WOM_OPEN);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize) {
    return PrepareHeader(Find(handle), header, headerSize, &WaveFaults::outPrepare);
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize) {
    return UnprepareHeader(Find(handle), header, headerSize);
}

// Any length is taken, even one too short for a sample: such a buffer plays nothing and comes back done.
MMRESULT WINAPI waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize) {
    OutputDevice* device = Find(handle);
    if (MMRESULT r = CheckEnqueue(device, header, headerSize, 0, &WaveFaults::outWrite))
        return r;
    // Short buffers are for quick changes: the host then keeps only a short piece out of a flush's reach.
    if (platform::Host* host = LiveHost(device->host); host != nullptr && !device->lost)
        host->Audio().SetPlaybackChunk(size_t{header->dwBufferLength} / sizeof(int16_t));
    Enqueue(*device, *header);
    PollOutput(*device);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPause(HWAVEOUT handle) {
    return OnDevice(Find(handle), [](OutputDevice& device) { SetPaused(device, true); });
}

MMRESULT WINAPI waveOutRestart(HWAVEOUT handle) {
    return OnDevice(Find(handle), [](OutputDevice& device) {
        SetPaused(device, false);
        PollOutput(device);
    });
}

// Stops at once and hands back every written buffer marked done, each with its own MM_WOM_DONE. A paused
// device stays paused.
MMRESULT WINAPI waveOutReset(HWAVEOUT handle) {
    return OnDevice(Find(handle), Stop);
}

MMRESULT WINAPI waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT timeSize) {
    OutputDevice* device = Find(handle);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (time == nullptr || timeSize < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    platform::Host* host = LiveHost(device->host);
    if (host == nullptr || device->lost)
        return MMSYSERR_NODRIVER;
    const uint64_t samples = host->Audio().PlaybackPosition();
    if (time->wType == TIME_SAMPLES) {
        time->u.sample = static_cast<DWORD>(samples);
    } else {
        time->wType = TIME_BYTES;
        time->u.cb = static_cast<DWORD>(samples * sizeof(int16_t));
    }
    return MMSYSERR_NOERROR;
}

// Closing while buffers play stops them first (a looping tone falls silent at once) and hands them back
// done, so the close never fails for a playing device.
MMRESULT WINAPI waveOutClose(HWAVEOUT handle) {
    OutputDevice* device = Find(handle);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    Stop(*device);
    if (platform::Host* host = LiveHost(device->host))
        host->Audio().ClosePlayback();
    RemoveDevice(OutputSlot(), MM_WOM_CLOSE);
    return MMSYSERR_NOERROR;
}

// Only the "stop" form exists here: no sound name. This platform has no sound files to play.
BOOL WINAPI sndPlaySoundW(LPCWSTR sound, UINT flags) {
    (void)flags;
    if (sound != nullptr)
        return FALSE;
    if (platform::HasHost())
        platform::CurrentHost().Audio().StopSimpleSound();
    return TRUE;
}
