// The buffer and open/close steps waveIn and waveOut take alike, written once for either device record
// (InputDevice, OutputDevice). Internal to the winmm core; GUI thread only.
#pragma once

#include <memory>

#include "core/winmm/WaveDevices.h"
#include "core/winmm/WaveFaults.h"
#include "core/winmm/WavePoll.h"

namespace platform::winmm {

// The device in `slot` that `handle` names, or null for a handle that is not open (never opened, closed,
// garbage).
template <class Device>
Device* FindDevice(std::unique_ptr<Device>& slot, decltype(Device::handle) handle) {
    return slot && handle != nullptr && slot->handle == handle ? slot.get() : nullptr;
}

// Runs `step` on an open device; MMSYSERR_INVALHANDLE for a handle that is not open.
template <class Device, class Step>
MMRESULT OnDevice(Device* device, Step step) {
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    step(*device);
    return MMSYSERR_NOERROR;
}

template <class Device>
MMRESULT CheckBufferCall(const Device* device, const WAVEHDR* header, UINT headerSize) {
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    return CheckHeaderArgument(header, headerSize);
}

template <class Device>
MMRESULT PrepareHeader(const Device* device, LPWAVEHDR header, UINT headerSize, FaultAt WaveFaults::*fault) {
    if (MMRESULT r = CheckBufferCall(device, header, headerSize))
        return r;
    if (IsQueued(header))
        return WAVERR_STILLPLAYING;
    if (device->lost)
        return MMSYSERR_NODRIVER;
    if (MMRESULT r = CountFaultCall(fault))
        return r;
    SetFlags(*header, WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

// Also on a lost device: afterwards the application may free the header.
template <class Device>
MMRESULT UnprepareHeader(const Device* device, LPWAVEHDR header, UINT headerSize) {
    if (MMRESULT r = CheckBufferCall(device, header, headerSize))
        return r;
    if (IsQueued(header))
        return WAVERR_STILLPLAYING;
    SetFlags(*header, 0, WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

// Whether `header` may join the device's queue: prepared, not queued yet, at least `minBytes` long, on a
// device that is still there, and not failed by a test fault.
template <class Device>
MMRESULT CheckEnqueue(const Device* device, const WAVEHDR* header, UINT headerSize, DWORD minBytes,
                      FaultAt WaveFaults::*fault) {
    if (MMRESULT r = CheckBufferCall(device, header, headerSize))
        return r;
    if (!(LoadFlags(*header) & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (IsQueued(header))
        return WAVERR_STILLPLAYING;
    if (header->dwBufferLength < minBytes)
        return MMSYSERR_INVALPARAM;
    if (device->lost)
        return MMSYSERR_NODRIVER;
    return CountFaultCall(fault);
}

template <class Device>
void Enqueue(Device& device, WAVEHDR& header) {
    SetFlags(header, WHDR_INQUEUE, WHDR_DONE);
    device.queue.push_back(Queued{&header, header.dwBufferLength & ~DWORD{1}, 0});
}

// Fills `slot` with a new device on `host`, whose stream is already open, hands its handle to the caller
// through `out` and then tells the owner with `openMessage`.
template <class Device>
void InstallDevice(std::unique_ptr<Device>& slot, decltype(Device::handle)* out, Host& host,
                   const WAVEFORMATEX& format, const Callback& callback, UINT openMessage) {
    EnsurePolled();
    slot = std::make_unique<Device>();
    slot->handle = reinterpret_cast<decltype(Device::handle)>(NextHandleValue());
    slot->host = &host;
    slot->format = format;
    slot->callback = callback;
    *out = slot->handle;
    Notify(slot->callback, openMessage, reinterpret_cast<WPARAM>(slot->handle), nullptr);
}

// Tells the owner with `closeMessage` and forgets the device.
template <class Device>
void RemoveDevice(std::unique_ptr<Device>& slot, UINT closeMessage) {
    Notify(slot->callback, closeMessage, reinterpret_cast<WPARAM>(slot->handle), nullptr);
    slot.reset();
}

}  // namespace platform::winmm
