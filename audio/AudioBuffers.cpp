// The link's buffers: one looping output buffer and the capture ring, each block and header a zero-filled
// allocation of its own, freed once with its pointer cleared at once.
#include <cstddef>

#include "AudioLink.h"

namespace {

template <typename T>
T* AllocateZeroed(std::size_t bytes) {
    return static_cast<T*>(LocalAlloc(LMEM_ZEROINIT, bytes));
}

template <typename T>
void FreeBlock(T*& block) {
    LocalFree(block);  // the result says nothing the link could act on
    block = nullptr;
}

std::size_t BytesOf(int32_t bytes) {
    return static_cast<std::size_t>(static_cast<uint32_t>(bytes));
}

// Leaves OutputCount at 1 when the one output buffer is prepared, otherwise at 0 with nothing allocated.
void PrepareOutputBuffer() {
    AudioLink.OutputCount = 0;
    AudioLink.OutputData = AllocateZeroed<int16_t>(BytesOf(AudioLink.OutputBufferBytes));
    if (!AudioLink.OutputData)
        return;
    AudioLink.OutputHeader = AllocateZeroed<WAVEHDR>(WaveHeaderBytes);
    if (!AudioLink.OutputHeader) {
        FreeBlock(AudioLink.OutputData);
        return;
    }
    InitialiseWaveHeader(*AudioLink.OutputHeader, AudioLink.OutputData, AudioLink.OutputBufferBytes);
    if (waveOutPrepareHeader(AudioLink.OutputDevice, AudioLink.OutputHeader, WaveHeaderBytes) != 0) {
        FreeBlock(AudioLink.OutputData);
        FreeBlock(AudioLink.OutputHeader);
        return;
    }
    AudioLink.OutputCount = 1;
}

// With one output buffer the same header begins and ends the loop. OR-ed in after the preparation, so
// WHDR_PREPARED stays set.
void MarkToneLoop() {
    AudioLink.OutputHeader->dwFlags |= WHDR_BEGINLOOP;
    AudioLink.OutputHeader->dwLoops = ToneLoops;
    AudioLink.OutputHeader->dwFlags |= WHDR_ENDLOOP;
}

// Prepares one slot of the capture ring; a failure frees what the slot got so far.
bool PrepareInputSlot(int slot) {
    int16_t*& data = AudioLink.InputData[slot];
    WAVEHDR*& header = AudioLink.InputHeaders[slot];
    data = AllocateZeroed<int16_t>(BytesOf(AudioLink.InputBufferBytes));
    if (!data)
        return false;
    header = AllocateZeroed<WAVEHDR>(WaveHeaderBytes);
    if (!header) {
        FreeBlock(data);
        return false;
    }
    InitialiseWaveHeader(*header, data, AudioLink.InputBufferBytes);
    if (waveInPrepareHeader(AudioLink.InputDevice, header, WaveHeaderBytes) != 0) {
        FreeBlock(data);
        FreeBlock(header);
        return false;
    }
    return true;
}

// The slots before the first failure stay prepared; the link runs with fewer buffers.
void PrepareInputRing() {
    AudioLink.InputCount = 0;
    for (int slot = 0; slot < InputBufferCount; ++slot) {
        if (!PrepareInputSlot(slot))
            break;
        AudioLink.InputCount += 1;
    }
}

}  // namespace

void InitialiseWaveHeader(WAVEHDR& header, int16_t* data, int32_t bytes) {
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(data);
    header.dwBufferLength = static_cast<DWORD>(bytes);
}

int PrepareBuffers(int loop) {
    AudioLink.InputPos = 0;
    ReleaseBuffers();
    if (AudioLink.PlayEnabled) {
        if (!AudioLink.OutputOpen)
            return 1;
        PrepareOutputBuffer();
        if (AudioLink.OutputCount < 1)
            return 1;  // recording is not attempted
        if (loop != 0)
            MarkToneLoop();
    }
    if (AudioLink.RecordEnabled) {
        if (!AudioLink.InputOpen)
            return 1;
        PrepareInputRing();
        return AudioLink.InputCount >= 1 ? 0 : 1;
    }
    return 0;
}

// A header is freed only together with its unprepare; one whose device is gone stays allocated.
// The counts are left for PrepareBuffers to set.
void ReleaseBuffers() {
    if (AudioLink.OutputHeader && AudioLink.PlayEnabled && AudioLink.OutputOpen) {
        waveOutUnprepareHeader(AudioLink.OutputDevice, AudioLink.OutputHeader, WaveHeaderBytes);
        FreeBlock(AudioLink.OutputHeader);
    }
    if (AudioLink.OutputData)
        FreeBlock(AudioLink.OutputData);
    for (int slot = 0; slot < InputBufferCount; ++slot) {
        if (AudioLink.InputHeaders[slot] && AudioLink.RecordEnabled && AudioLink.InputOpen) {
            waveInUnprepareHeader(AudioLink.InputDevice, AudioLink.InputHeaders[slot], WaveHeaderBytes);
            FreeBlock(AudioLink.InputHeaders[slot]);
        }
        if (AudioLink.InputData[slot])
            FreeBlock(AudioLink.InputData[slot]);
    }
}
