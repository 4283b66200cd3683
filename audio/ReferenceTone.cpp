// Mapping a press to a pitch on the frequency grid, synthesising the tone and driving the output device.
#include "ReferenceTone.h"

#include <bit>
#include <cmath>

#include "AudioLink.h"
#include "display/ScreenLayout.h"
#include "records/SharedTypes.h"

bool TonePlaying = false;

namespace {

// The float one unit in the last place below the float nearest to 2 pi.
const float TwoPi = std::bit_cast<float>(0x40C90FDAu);

bool StrictlyInside(const RECT& rect, int32_t x, int32_t y) {
    return rect.left < x && x < rect.right && rect.top < y && y < rect.bottom;
}

}  // namespace

ToneMapping MapToneFrequency(int32_t offset, float scaleStep) {
    ToneMapping mapping;
    const float decades = static_cast<float>(offset) * scaleStep;
    const double exponent = static_cast<double>(decades) + std::log10(static_cast<double>(ToneScaleLowHz));
    mapping.ScaleFrequency = static_cast<float>(std::pow(10.0, exponent));
    // Down to a multiple of 10 / FrameSamples Hz, then to whole periods per buffer.
    mapping.GridSteps = static_cast<int32_t>(static_cast<double>(mapping.ScaleFrequency) *
                                             static_cast<double>(FrameSamples) * 0.1);
    const float rate =
        static_cast<float>(static_cast<int64_t>(mapping.GridSteps) * 10) / static_cast<float>(AnalysisRate);
    mapping.Periods = static_cast<uint32_t>(rate);
    mapping.ToneFrequency =
        static_cast<float>(mapping.Periods * AnalysisRate) / static_cast<float>(FrameSamples);
    return mapping;
}

void FillToneBuffer(float frequency) {
    int16_t* samples = AudioLink.OutputData;
    if (!samples)
        return;
    const float step = TwoPi / static_cast<float>(AudioLink.SampleRate);
    for (uint32_t i = 0; i < AudioLink.BufferSamples; ++i) {
        const float phase = (static_cast<float>(i) * step) * frequency;
        samples[i] =
            static_cast<int16_t>(static_cast<int32_t>(std::sin(static_cast<double>(phase)) * ToneAmplitude));
    }
}

int PlayToneBuffer() {
    if (!AudioLink.PlayEnabled)
        return 0;
    if (!AudioLink.OutputOpen)
        return 1;
    waveOutReset(AudioLink.OutputDevice);  // cuts a tone that still plays and hands its buffer back
    if (AudioLink.OutputCount <= 0)
        return 1;
    WAVEHDR* header = AudioLink.OutputHeader;
    if (!(header->dwFlags & WHDR_PREPARED) ||
        waveOutWrite(AudioLink.OutputDevice, header, WaveHeaderBytes) != 0)
        AudioLink.OutputCount -= 1;
    if (AudioLink.OutputCount <= 0)
        return 1;
    waveOutRestart(AudioLink.OutputDevice);
    return 0;
}

void StopTone() {
    if (AudioLink.OutputOpen)
        waveOutReset(AudioLink.OutputDevice);
}

LRESULT OnStylusDown(LPARAM lParam) {
    TonePlaying = false;
    const auto x = static_cast<int32_t>(LOWORD(lParam));
    const auto y = static_cast<int32_t>(LOWORD(static_cast<DWORD_PTR>(lParam) >> 16));
    if (!StrictlyInside(ScreenLayout.KeyboardRect, x, y))
        return 0;
    const ToneMapping tone = MapToneFrequency(x - ScreenLayout.NoteRect.left, ScreenLayout.ToneScaleStep);
    // A release the window never got leaves the device playing: stop it before its buffer is rewritten.
    StopTone();
    FillToneBuffer(tone.ToneFrequency);
    PlayToneBuffer();
    TonePlaying = true;
    return 0;
}

LRESULT OnStylusUp() {
    if (TonePlaying)
        StopTone();
    TonePlaying = false;
    return 0;
}
