/*
 * Checks the arguments, formats and callback flags of wave calls, turns host audio statuses into
 * MMRESULT codes, and reports device events to the owner window. The checks hand back a code for
 * the caller to return and leave headers and formats untouched. Whether a header is in use is
 * decided by the queues of the two device slots, not by the header's own flag word, which the
 * application can overwrite.
 */
#include "core/winmm/WaveHeaders.h"

#include <algorithm>

#include "core/winmm/WaveDevices.h"
#include "core/winmm/WaveFaults.h"
#include "win32/winuser.h"

namespace platform::winmm {

namespace {
constexpr DWORD kCallbackTypeMask = 0x00070000;
}

MMRESULT CheckHeaderArgument(const WAVEHDR* header, UINT headerSize) {
    if (header == nullptr || headerSize < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (header->lpData == nullptr && header->dwBufferLength != 0)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

MMRESULT CheckFormat(const WAVEFORMATEX* format) {
    if (format == nullptr)
        return MMSYSERR_INVALPARAM;
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels != 1 || format->wBitsPerSample != 16)
        return WAVERR_BADFORMAT;
    // The rate fields must agree: 16000 samples a second at 2 bytes a block needs exactly 32000
    // bytes a second.
    if (format->nSamplesPerSec == 0 || format->nBlockAlign != 2 ||
        format->nAvgBytesPerSec != format->nSamplesPerSec * format->nBlockAlign)
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

AudioFormat HostFormat(const WAVEFORMATEX& format) {
    return AudioFormat{format.nSamplesPerSec, format.nChannels, format.wBitsPerSample};
}

MMRESULT FromAudioStatus(AudioStatus status) {
    switch (status) {
        case AudioStatus::Ok:
            return MMSYSERR_NOERROR;
        case AudioStatus::NoDevice:
            return MMSYSERR_NODRIVER;
        case AudioStatus::Busy:
            return MMSYSERR_ALLOCATED;
        case AudioStatus::BadFormat:
            return WAVERR_BADFORMAT;
        case AudioStatus::Failed:
            break;
    }
    return MMSYSERR_ERROR;
}

MMRESULT ParseCallback(DWORD_PTR callback, DWORD flags, Callback& out) {
    // Only the callback kind bits decide here; other bits, such as WAVE_FORMAT_QUERY, have no
    // effect.
    switch (flags & kCallbackTypeMask) {
        case CALLBACK_NULL:
            out.window = nullptr;
            return MMSYSERR_NOERROR;
        case CALLBACK_WINDOW:
            out.window = reinterpret_cast<HWND>(callback);
            return MMSYSERR_NOERROR;
        default:
            return MMSYSERR_INVALFLAG;
    }
}

void Notify(const Callback& callback, UINT message, WPARAM device, const WAVEHDR* header) {
    if (callback.window == nullptr)
        return;
    auto lParam = reinterpret_cast<LPARAM>(header);
    // The observer is called before the post and whatever its outcome, so it also sees messages to
    // a window already gone.
    ObserveNotification(MSG{callback.window, message, device, lParam, 0, POINT{}});
    // A window that is gone by now simply does not get the message, as with any post.
    PostMessageW(callback.window, message, device, lParam);
}

bool IsQueued(const WAVEHDR* header) {
    // Matches by address in both queues, so a header waiting on one device also counts as queued
    // for calls on the other.
    auto holds = [header](const auto& slot) {
        return slot && std::any_of(slot->queue.begin(), slot->queue.end(),
                                   [header](const Queued& q) { return q.header == header; });
    };
    return holds(InputSlot()) || holds(OutputSlot());
}

Host* LiveHost(Host* openedOn) {
    // Only addresses are compared and `openedOn` is not dereferenced, so it may point to a host
    // that no longer exists.
    if (!HasHost() || &CurrentHost() != openedOn)
        return nullptr;
    return openedOn;
}

uintptr_t NextHandleValue() {
    // Handles look like aligned addresses far from any real allocation; each open gets a new one.
    static uintptr_t serial = 0;
    return 0x5A0000 + (++serial) * 0x10;
}

}  // namespace platform::winmm
