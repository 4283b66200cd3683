// What waveIn and waveOut share: the flag word of a header, argument checks, format checks and the
// notifications to the owner window. Internal to the winmm core; everything runs on the GUI thread.
#pragma once

#include <atomic>

#include "platform/Host.h"
#include "win32/mmsystem.h"

namespace platform::winmm {

// The application may poll dwFlags while waiting for WHDR_DONE, so every write of the word is a release
// store that a fresh read sees, and dwBytesRecorded is written before it.
inline DWORD LoadFlags(const WAVEHDR& header) {
    return std::atomic_ref<DWORD>(const_cast<DWORD&>(header.dwFlags)).load(std::memory_order_acquire);
}
inline void StoreFlags(WAVEHDR& header, DWORD flags) {
    std::atomic_ref<DWORD>(header.dwFlags).store(flags, std::memory_order_release);
}
inline void SetFlags(WAVEHDR& header, DWORD set, DWORD clear = 0) {
    StoreFlags(header, (LoadFlags(header) & ~clear) | set);
}

// MMSYSERR_INVALPARAM for a null header or a size smaller than WAVEHDR.
MMRESULT CheckHeaderArgument(const WAVEHDR* header, UINT headerSize);

// The formats the host moves: PCM, mono, 16 bits, a consistent block align and byte rate.
MMRESULT CheckFormat(const WAVEFORMATEX* format);
AudioFormat HostFormat(const WAVEFORMATEX& format);
MMRESULT FromAudioStatus(AudioStatus status);

// Where a device reports: the window of CALLBACK_WINDOW, or nowhere (CALLBACK_NULL).
struct Callback {
    HWND window = nullptr;
};
// MMSYSERR_INVALFLAG for callback kinds other than window and none.
MMRESULT ParseCallback(DWORD_PTR callback, DWORD flags, Callback& out);
void Notify(const Callback& callback, UINT message, WPARAM device, const WAVEHDR* header);

// True when `header` sits in the queue of any open wave device.
bool IsQueued(const WAVEHDR* header);

// The host a device was opened on, or null once that host is no longer installed (the device is then
// as good as unplugged).
Host* LiveHost(Host* openedOn);

// A handle value that is never reused within the process, so a stale handle never matches a device.
uintptr_t NextHandleValue();

}  // namespace platform::winmm
