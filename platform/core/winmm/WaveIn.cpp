// waveIn: the one recording device of the host, filling the queued buffers in the order they were added.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/winmm/WaveCalls.h"
#include "platform/WideText.h"

namespace platform::winmm {
namespace {

constexpr size_t kChunkSamples = 1024;

InputDevice* Find(HWAVEIN handle) {
    return FindDevice(InputSlot(), handle);
}

void CompleteFront(InputDevice& device) {
    Queued entry = device.queue.front();
    device.queue.pop_front();
    // dwBytesRecorded first, then WHDR_DONE, then the message.
    entry.header->dwBytesRecorded = entry.done;
    SetFlags(*entry.header, WHDR_DONE, WHDR_INQUEUE);
    Notify(device.callback, MM_WIM_DATA, reinterpret_cast<WPARAM>(device.handle), entry.header);
}

// Moves what the host has captured into the front buffers. Samples with no buffer to go to are dropped,
// as a device drops what it records while the application has no buffer queued.
void Drain(InputDevice& device, Host& host) {
    int16_t chunk[kChunkSamples];
    for (;;) {
        Queued* front = device.queue.empty() ? nullptr : &device.queue.front();
        size_t room =
            front ? std::min(kChunkSamples, size_t{front->length - front->done} / 2) : kChunkSamples;
        size_t got = host.Audio().ReadCapture(chunk, room);
        if (front != nullptr && got > 0) {
            std::memcpy(front->header->lpData + front->done, chunk, got * sizeof(int16_t));
            front->done += static_cast<DWORD>(got * sizeof(int16_t));
            front->header->dwBytesRecorded = front->done;
            if (front->done == front->length)
                CompleteFront(device);
        }
        if (got < room)
            return;
    }
}

void Discard(Host& host) {
    int16_t chunk[kChunkSamples];
    while (host.Audio().ReadCapture(chunk, kChunkSamples) > 0) {
    }
}

// The device went away: the buffer being filled comes back with what it holds, and the buffer operations
// from now on fail, which is how the application learns of it. The other buffers wait for the reset.
void Lose(InputDevice& device) {
    device.lost = true;
    device.started = false;
    if (!device.queue.empty())
        CompleteFront(device);
}

// Stops the host stream, moving in first what it has already captured.
void Halt(InputDevice& device) {
    Host* host = LiveHost(device.host);
    if (host != nullptr && !device.lost && device.started) {
        Drain(device, *host);
        host->Audio().StopCapture();
        Discard(*host);
    }
    device.started = false;
}

}  // namespace

void PollInput(InputDevice& device) {
    if (device.lost)
        return;
    Host* host = LiveHost(device.host);
    if (host == nullptr) {
        Lose(device);
        return;
    }
    if (device.started)
        Drain(device, *host);
    if (host->Audio().CaptureLost())
        Lose(device);
}

}  // namespace platform::winmm

using namespace platform::winmm;

namespace {

// The host's recording devices by name; a host that names none has its default alone, as id 0.
std::vector<std::string> InputNames() {
    return platform::HasHost() ? platform::CurrentHost().Audio().CaptureDeviceNames()
                               : std::vector<std::string>{};
}

bool ValidInputId(UINT deviceId, const std::vector<std::string>& names) {
    return deviceId == WAVE_MAPPER || deviceId < std::max<size_t>(names.size(), 1);
}

}  // namespace

UINT WINAPI waveInGetNumDevs(void) {
    return platform::HasHost() ? static_cast<UINT>(std::max<size_t>(InputNames().size(), 1)) : 0;
}

MMRESULT WINAPI waveInGetDevCapsW(UINT_PTR deviceId, LPWAVEINCAPSW caps, UINT capsSize) {
    if (caps == nullptr || capsSize < sizeof(WAVEINCAPSW))
        return MMSYSERR_INVALPARAM;
    if (!platform::HasHost())
        return MMSYSERR_NODRIVER;
    const std::vector<std::string> names = InputNames();
    const auto id = static_cast<UINT>(deviceId);
    if (deviceId > UINT_MAX || !ValidInputId(id, names))
        return MMSYSERR_BADDEVICEID;
    *caps = WAVEINCAPSW{};
    // Names are UTF-8; widened first, so a cut never splits a character.
    const std::string name = id == WAVE_MAPPER || names.empty() ? std::string("Default") : names[id];
    const std::wstring wide = platform::WidenUtf8(name);
    wide.copy(caps->szPname, std::min<size_t>(wide.size(), MAXPNAMELEN - 1));
    caps->dwFormats = 0;
    caps->wChannels = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                           DWORD_PTR instance, DWORD flags) {
    (void)instance;
    const std::vector<std::string> names = InputNames();
    if (!ValidInputId(deviceId, names))
        return MMSYSERR_BADDEVICEID;
    if (MMRESULT r = CheckFormat(format))
        return r;
    if (flags & WAVE_FORMAT_QUERY)
        return platform::HasHost() ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
    Callback target;
    if (MMRESULT r = ParseCallback(callback, flags, target))
        return r;
    if (device == nullptr)
        return MMSYSERR_INVALPARAM;
    *device = nullptr;
    if (!platform::HasHost())
        return MMSYSERR_NODRIVER;
    auto& slot = InputSlot();
    if (slot)
        return MMSYSERR_ALLOCATED;
    platform::Host& host = platform::CurrentHost();
    host.Audio().ChooseCapture(deviceId == WAVE_MAPPER || names.empty() ? std::string() : names[deviceId]);
    if (MMRESULT r = FromAudioStatus(host.Audio().OpenCapture(HostFormat(*format))))
        return r;
    InstallDevice(slot, device, host, *format, target, MM_WIM_OPEN);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInPrepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT headerSize) {
    return PrepareHeader(Find(handle), header, headerSize, &WaveFaults::inPrepare);
}

MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT headerSize) {
    return UnprepareHeader(Find(handle), header, headerSize);
}

MMRESULT WINAPI waveInAddBuffer(HWAVEIN handle, LPWAVEHDR header, UINT headerSize) {
    InputDevice* device = Find(handle);
    if (MMRESULT r = CheckEnqueue(device, header, headerSize, sizeof(int16_t), &WaveFaults::inAdd))
        return r;
    header->dwBytesRecorded = 0;
    Enqueue(*device, *header);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInStart(HWAVEIN handle) {
    InputDevice* device = Find(handle);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (device->lost)
        return MMSYSERR_NODRIVER;
    if (MMRESULT r = CountFaultCall(&WaveFaults::inStart))
        return r;
    platform::Host* host = LiveHost(device->host);
    if (host == nullptr)
        return MMSYSERR_NODRIVER;
    if (!device->started) {
        if (!device->queue.empty())
            host->Audio().SetCaptureChunk(size_t{device->queue.front().length} / sizeof(int16_t));
        host->Audio().StartCapture();
        device->started = true;
    }
    return MMSYSERR_NOERROR;
}

// Pauses recording. Every buffer stays queued, the one being filled included, and filling goes on where
// it stopped at the next waveInStart.
MMRESULT WINAPI waveInStop(HWAVEIN handle) {
    return OnDevice(Find(handle), Halt);
}

// Stops recording and hands back every queued buffer, in queue order, each with the bytes recorded so
// far (possibly none) and its own MM_WIM_DATA.
MMRESULT WINAPI waveInReset(HWAVEIN handle) {
    return OnDevice(Find(handle), [](InputDevice& device) {
        Halt(device);
        while (!device.queue.empty()) CompleteFront(device);
    });
}

MMRESULT WINAPI waveInClose(HWAVEIN handle) {
    InputDevice* device = Find(handle);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (!device->queue.empty())
        return WAVERR_STILLPLAYING;
    if (platform::Host* host = LiveHost(device->host))
        host->Audio().CloseCapture();
    RemoveDevice(InputSlot(), MM_WIM_CLOSE);
    return MMSYSERR_NOERROR;
}
