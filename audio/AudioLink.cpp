// Opening and closing the link's two devices. The buffers are in AudioBuffers.cpp.
#include "AudioLink.h"

#include "InputChoice.h"

AudioLinkRecord AudioLink;

namespace {

DWORD_PTR CallbackOf(HWND owner) {
    return reinterpret_cast<DWORD_PTR>(owner);
}

// Without an owner window the devices report nothing.
DWORD CallbackFlagsOf(HWND owner) {
    return owner ? CALLBACK_WINDOW : CALLBACK_NULL;
}

// What the last open stopped at, and the device's answer.
enum class LinkStep { Input, Output, Buffers };
struct LinkFailure {
    LinkStep step = LinkStep::Input;
    MMRESULT result = MMSYSERR_NOERROR;
};
LinkFailure g_failure;

int Fail(LinkStep step, MMRESULT result, const wchar_t* text, const wchar_t*& failure) {
    g_failure = LinkFailure{step, result};
    failure = text;
    return 0;
}

// The first output id that accepts OutputFormat. The device count is asked again before every id, as
// devices may come and go while the search runs.
bool FindOutputDevice(UINT& chosen) {
    for (UINT id = 0; id < waveOutGetNumDevs(); ++id) {
        if (waveOutOpen(nullptr, id, &AudioLink.OutputFormat, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR) {
            chosen = id;
            return true;
        }
    }
    return false;
}

}  // namespace

WAVEFORMATEX LinkWaveFormat() {
    WAVEFORMATEX format{};
    format.wFormatTag = AudioLink.SampleFormatTag;
    format.nChannels = 1;
    format.nSamplesPerSec = AudioLink.SampleRate;
    format.nBlockAlign = static_cast<WORD>(AudioLink.SampleBits / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * AudioLink.SampleRate;
    format.wBitsPerSample = static_cast<WORD>(AudioLink.SampleBits);
    format.cbSize = 0;
    return format;
}

MMRESULT OpenInputDevice(HWND owner) {
    if (AudioLink.InputOpen)
        CloseInputDevice();
    AudioLink.InputFormat = LinkWaveFormat();
    HWAVEIN device = nullptr;
    MMRESULT result = waveInOpen(&device, ChooseInputDevice(), &AudioLink.InputFormat, CallbackOf(owner), 0,
                                 CallbackFlagsOf(owner));
    if (result != MMSYSERR_NOERROR)
        return result;
    if (!device)
        return 1;  // success without a handle is no device at all
    AudioLink.InputDevice = device;
    AudioLink.InputOpen = true;
    return 0;
}

MMRESULT OpenOutputDevice(HWND owner) {
    if (AudioLink.OutputOpen)
        CloseOutputDevice();
    AudioLink.OutputFormat = LinkWaveFormat();
    AudioLink.OutputOpen = false;
    UINT id = 0;
    if (!FindOutputDevice(id))
        return 0;  // no device takes the format: the buffer preparation reports it
    HWAVEOUT device = nullptr;
    MMRESULT result =
        waveOutOpen(&device, id, &AudioLink.OutputFormat, CallbackOf(owner), 0, CallbackFlagsOf(owner));
    if (result != MMSYSERR_NOERROR)
        return result;
    if (!device)
        return 1;  // as for input: a handle is set exactly while the device is open
    AudioLink.OutputDevice = device;
    AudioLink.OutputOpen = true;
    return 0;
}

void CloseInputDevice() {
    if (AudioLink.InputOpen) {
        waveInReset(AudioLink.InputDevice);
        waveInClose(AudioLink.InputDevice);
    }
    AudioLink.InputOpen = false;
    AudioLink.InputDevice = nullptr;
}

// No reset first: a tone still playing ends with the device.
void CloseOutputDevice() {
    if (AudioLink.OutputOpen)
        waveOutClose(AudioLink.OutputDevice);
    AudioLink.OutputOpen = false;
    AudioLink.OutputDevice = nullptr;
}

int CloseAudioLink() {
    if (AudioLink.PlayEnabled)
        CloseOutputDevice();
    if (AudioLink.RecordEnabled)
        CloseInputDevice();
    return 0;
}

void ShowLinkError(const wchar_t* text) {
    MessageBoxW(nullptr, text, L"Error", MB_OK);
}

std::string LinkFailureReason() {
    switch (g_failure.step) {
        case LinkStep::Output:
            return "no sound output could be opened: check the sound server's output device";
        case LinkStep::Buffers:
            return "the sound buffers could not be prepared: close other programs that play or record";
        case LinkStep::Input:
            break;
    }
    switch (g_failure.result) {
        case MMSYSERR_ALLOCATED:
            return "the recording device is busy: close the program that records from it";
        case MMSYSERR_BADDEVICEID:
            return "the recording device is gone: plug it in again or choose another under File";
        case WAVERR_BADFORMAT:
            return "the recording device refuses 16-bit mono: choose another under File";
        default:
            return "no recording device: start the sound server (PulseAudio or PipeWire), plug in a "
                   "microphone";
    }
}

int OpenAudioLink(int play, int record, int loop, uint32_t sampleRate, uint32_t bufferSamples, HWND owner) {
    const wchar_t* failure = nullptr;
    if (TryOpenAudioLink(play, record, loop, sampleRate, bufferSamples, owner, failure) == 0) {
        ShowLinkError(failure);
        return 0;
    }
    return 1;
}

int TryOpenAudioLink(int play, int record, int loop, uint32_t sampleRate, uint32_t bufferSamples, HWND owner,
                     const wchar_t*& failure) {
    if (AudioLink.LinkReady)
        CloseAudioLink();  // still with the earlier open's PlayEnabled and RecordEnabled
    AudioLink.BufferSamples = bufferSamples;
    AudioLink.LinkReady = false;
    // Unsigned arithmetic, so an absurd size wraps into one that the allocation refuses.
    const auto bytes = static_cast<int32_t>((AudioLink.SampleBits / 8) * AudioLink.BufferSamples);
    AudioLink.InputBufferBytes = bytes;
    AudioLink.OutputBufferBytes = bytes;
    AudioLink.PlayEnabled = play != 0;
    AudioLink.RecordEnabled = record != 0;
    AudioLink.SampleRate = sampleRate;
    if (record) {
        if (const MMRESULT result = OpenInputDevice(owner); result != 0)
            return Fail(LinkStep::Input, result, L"Failed Opening Record Device", failure);
        waveInStop(AudioLink.InputDevice);  // stays stopped until the capture starts
    }
    if (play) {
        if (OpenOutputDevice(owner) != 0) {
            sndPlaySoundW(nullptr, SND_SYNC);  // the system's sound player may hold the device
            if (const MMRESULT result = OpenOutputDevice(owner); result != 0)
                return Fail(LinkStep::Output, result, L"Failed Full Duplex", failure);
        }
        if (AudioLink.OutputOpen)
            waveOutPause(AudioLink.OutputDevice);  // nothing plays until a tone restarts it
    }
    if (PrepareBuffers(loop) != 0)
        return Fail(LinkStep::Buffers, 1, L"Failed Preparing Buffers", failure);
    AudioLink.LinkReady = true;
    return 1;
}

int32_t CaptureBufferBytes() {
    return AudioLink.InputBufferBytes;
}

WAVEHDR* CurrentOutputHeader() {
    return AudioLink.OutputHeader;
}
