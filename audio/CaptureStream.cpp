// The capture ring at work. The device completes headers in the order they were queued, and every
// recycled header goes to the back of the queue, so the header a message names is in normal running the
// one at the ring position.
#include "CaptureStream.h"

#include <atomic>
#include <cstring>

#include "AudioLink.h"
#include "records/MeasurementRecords.h"
#include "resources/Dialogs.h"
#include "resources/ResourceIds.h"

namespace {

// The device writes the flag word from its own context, so each test reads it afresh.
DWORD FreshFlags(WAVEHDR& header) {
    return std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire);
}

// Waits, boundedly, for the device to finish `header`. A header that is neither done nor queued (the
// ring counts slots that were never queued once a start stopped queueing early) can never finish.
bool WaitUntilDone(WAVEHDR& header) {
    for (int read = 0; read < DoneWaitReads; ++read) {
        const DWORD flags = FreshFlags(header);
        if (flags & WHDR_DONE)
            return true;
        if (!(flags & WHDR_INQUEUE))
            return false;
    }
    return false;
}

// Only the ring's own headers are read: a message left over from an earlier link may name a header
// that has been released since.
bool IsRingHeader(const WAVEHDR* header) {
    for (int slot = 0; slot < InputBufferCount; ++slot)
        if (header && AudioLink.InputHeaders[slot] == header)
            return true;
    return false;
}

CaptureSink g_captureSink = nullptr;
CaptureFailure g_captureFailure = nullptr;

// Set while the capture error dialog is up, so buffers still arriving under it do not stack more.
bool CaptureErrorShowing = false;

void ShowCaptureErrorAndClose(HWND window) {
    if (CaptureErrorShowing)
        return;
    CaptureErrorShowing = true;
    ShowResourceDialog(DlgRecordBufferError);
    CaptureErrorShowing = false;
    SendMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace

// A failing add ends the queueing; the headers before it stay queued. With none queued at all the ring
// could never deliver a buffer, so that is a failure even though the ring still counts slots.
int StartCapture() {
    if (!AudioLink.RecordEnabled)
        return 0;
    const int32_t count = AudioLink.InputCount;
    if (count <= 0)
        return 1;
    int32_t queued = 0;
    for (; queued < count; ++queued) {
        WAVEHDR* header = AudioLink.InputHeaders[queued];
        if (!(header->dwFlags & WHDR_PREPARED) ||
            waveInAddBuffer(AudioLink.InputDevice, header, WaveHeaderBytes) != 0) {
            AudioLink.InputCount -= 1;
            break;
        }
    }
    if (AudioLink.InputCount <= 0 || queued == 0)
        return 1;
    waveInStart(AudioLink.InputDevice);
    AudioLink.InputPos = 0;
    return 0;
}

void StopCapture() {
    waveInReset(AudioLink.InputDevice);
}

MMRESULT RecycleCaptureBuffer() {
    const int32_t slot = AudioLink.InputPos;
    if (slot < 0 || slot >= AudioLink.InputCount || !AudioLink.InputHeaders[slot])
        return 1;
    WAVEHDR& header = *AudioLink.InputHeaders[slot];
    if (!WaitUntilDone(header))
        return 1;
    if (MMRESULT result = waveInUnprepareHeader(AudioLink.InputDevice, &header, WaveHeaderBytes))
        return result;
    InitialiseWaveHeader(header, AudioLink.InputData[slot], AudioLink.InputBufferBytes);
    if (MMRESULT result = waveInPrepareHeader(AudioLink.InputDevice, &header, WaveHeaderBytes))
        return result;
    const MMRESULT added = waveInAddBuffer(AudioLink.InputDevice, &header, WaveHeaderBytes);
    // The position moves on whether or not the add succeeded.
    AudioLink.InputPos = slot + 1 == AudioLink.InputCount ? 0 : slot + 1;
    return added;
}

void SetCaptureSink(CaptureSink sink) {
    g_captureSink = sink;
}

void SetCaptureFailureHandler(CaptureFailure handler) {
    g_captureFailure = handler;
}

LRESULT OnCaptureData(HWND window, LPARAM lParam) {
    auto* header = reinterpret_cast<WAVEHDR*>(lParam);
    if (!IsRingHeader(header))
        return 0;
    // Only a complete buffer replaces the block; one cut short by a reset is dropped.
    const bool complete = CaptureBlock && CaptureBlockBytes > 0 &&
                          header->dwBytesRecorded == static_cast<DWORD>(CaptureBlockBytes) &&
                          header->dwBytesRecorded <= header->dwBufferLength;
    if (complete)
        std::memcpy(CaptureBlock, header->lpData, static_cast<size_t>(CaptureBlockBytes));
    if (!Running)
        return 0;
    if (RecycleCaptureBuffer() != 0) {
        if (g_captureFailure)
            g_captureFailure(window);
        else
            ShowCaptureErrorAndClose(window);
        return 0;
    }
    // The sink reads the copy: the recycled buffer belongs to the device again.
    if (complete && g_captureSink)
        g_captureSink(window, CaptureBlock, static_cast<uint32_t>(CaptureBlockBytes) / sizeof(int16_t));
    return 0;
}
