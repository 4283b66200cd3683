// The full-duplex audio link: one wave input device recording into a ring of buffers and one wave output
// device with a single looping buffer for the reference tone. Everything runs on the GUI thread; the
// devices report through window messages to the owner window.
#pragma once

#include <cstdint>
#include <string>

#include "win32/windows.h"

inline constexpr int InputBufferCount = 8;
inline constexpr int OutputBufferCount = 1;
// Passes of the looping tone buffer before the device stops by itself (about 28 hours).
inline constexpr DWORD ToneLoops = 100000;

// The header size handed to every header operation. The handheld's headers were 32 bytes of 32-bit words;
// on this 64-bit host the header holds pointers, so its real size is passed instead.
inline constexpr UINT WaveHeaderBytes = sizeof(WAVEHDR);

// The link's one process-wide record. Zero at start except the three format constants. The capture
// stream moves InputCount and InputPos; the reference tone moves OutputCount.
struct AudioLinkRecord {
    unsigned SampleBits = 16;
    uint32_t SampleRate = 8000;  // until the first open, then the rate given to OpenAudioLink
    uint16_t SampleFormatTag = WAVE_FORMAT_PCM;
    bool PlayEnabled = false;    // playback was requested by the last open
    bool RecordEnabled = false;  // recording was requested by the last open
    bool LinkReady = false;      // the last open succeeded; cleared at the start of every open only
    bool InputOpen = false;
    bool OutputOpen = false;
    HWAVEIN InputDevice = nullptr;    // set exactly while InputOpen
    HWAVEOUT OutputDevice = nullptr;  // set exactly while OutputOpen
    WAVEFORMATEX InputFormat{};
    WAVEFORMATEX OutputFormat{};
    uint32_t BufferSamples = 0;  // samples per buffer, both directions
    int32_t InputBufferBytes = 0;
    int32_t OutputBufferBytes = 0;
    WAVEHDR* InputHeaders[InputBufferCount]{};
    int16_t* InputData[InputBufferCount]{};
    int32_t InputCount = 0;  // prepared input buffers: the first InputCount slots
    int32_t InputPos = 0;    // the next input header to recycle
    WAVEHDR* OutputHeader = nullptr;
    int16_t* OutputData = nullptr;
    int32_t OutputCount = 0;  // prepared output buffers, 0 or 1
};

extern AudioLinkRecord AudioLink;

// Opens the link: 1 when it is ready, 0 after a message box ("Error" caption) has told the user why not.
// `owner` receives the devices' completion messages; without one the devices report nothing.
int OpenAudioLink(int play, int record, int loop, uint32_t sampleRate, uint32_t bufferSamples, HWND owner);
// The same without the box: 0 with `failure` set to the box's text ("Failed Opening Record Device").
int TryOpenAudioLink(int play, int record, int loop, uint32_t sampleRate, uint32_t bufferSamples, HWND owner,
                     const wchar_t*& failure);
// The box OpenAudioLink shows for `text`.
void ShowLinkError(const wchar_t* text);
// Why the last failed open failed, for a screen: what could not be opened, then what to do about it.
std::string LinkFailureReason();
// Closes the devices the last open asked for. Buffers stay allocated until the next open releases them,
// so completion messages handled after the close still read valid headers. Returns 0.
int CloseAudioLink();

int32_t CaptureBufferBytes();
// The one output buffer's header, or null when none is prepared.
WAVEHDR* CurrentOutputHeader();

// The device operations below return 0 for success, otherwise the platform's error code or 1.
MMRESULT OpenInputDevice(HWND owner);
// Opens the first output device, by id, that accepts the format; 0 also when none does.
MMRESULT OpenOutputDevice(HWND owner);
void CloseInputDevice();
void CloseOutputDevice();
int PrepareBuffers(int loop);
void ReleaseBuffers();

// A format record filled from the link's current sample bits, rate and format tag.
WAVEFORMATEX LinkWaveFormat();
// Sets a header to describe `data` of `bytes` bytes, every other word zero.
void InitialiseWaveHeader(WAVEHDR& header, int16_t* data, int32_t bytes);
