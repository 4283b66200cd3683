#include "app/PreciseMeasurement.h"

#include <memory>
#include <span>

#include "app/PitchPipeCommands.h"
#include "app/TunerSettings.h"
#include "audio/CaptureStream.h"
#include "audio/InputChoice.h"
#include "display/DrawingSurface.h"
#include "display/PreciseView.h"

namespace {

struct PreciseRun {
    std::unique_ptr<pitch::PitchTracker> tracker;
    PreciseViewState view;
};
PreciseRun g_run;
PreciseReadingObserver g_readingObserver = nullptr;

void OnPreciseBlock(HWND window, const int16_t* samples, uint32_t count) {
    if (!g_run.tracker || DrawingSurface == nullptr) {
        return;
    }
    g_run.tracker->Push(std::span<const int16_t>(samples, count));
    bool changed = false;
    while (auto reading = g_run.tracker->Next()) {
        UpdatePreciseView(g_run.view, *reading, CurrentTuning());
        if (g_readingObserver != nullptr) {
            g_readingObserver(*reading);
        }
        changed = true;
    }
    if (changed) {
        RedrawPreciseView(window);
    }
}

}  // namespace

void StartPreciseAnalysis() {
    pitch::PitchConfig config;
    config.a4 = CurrentTuning().a4;
    config.hop = PreciseBufferSamples;
    g_run.tracker = std::make_unique<pitch::PitchTracker>(config);
    g_run.view = PreciseViewState{};
    SetCaptureSink(OnPreciseBlock);
}

void StopPreciseAnalysis() {
    SetCaptureSink(nullptr);
}

void SetPreciseReadingObserver(PreciseReadingObserver observer) {
    g_readingObserver = observer;
}

void RedrawPreciseView(HWND window) {
    if (!g_run.tracker || DrawingSurface == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    PreciseSettings settings;
    settings.tuning = CurrentTuning();
    settings.pipe = CurrentPitchPipe();
    settings.notice = WithSettingsNotice(InputDeviceNotice());
    settings.input = ChosenInputName();
    DrawPreciseView(g_run.view, settings, client);
    PresentFrame(window);
}
