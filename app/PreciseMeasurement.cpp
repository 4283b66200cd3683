#include "app/PreciseMeasurement.h"

#include <memory>
#include <span>

#include "audio/CaptureStream.h"
#include "display/DrawingSurface.h"
#include "display/PreciseView.h"

namespace {

struct PreciseRun {
    std::unique_ptr<pitch::PitchTracker> tracker;
    PreciseViewState view;
    PreciseSettings settings;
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
        UpdatePreciseView(g_run.view, *reading);
        if (g_readingObserver != nullptr) {
            g_readingObserver(*reading);
        }
        changed = true;
    }
    if (!changed) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    DrawPreciseView(g_run.view, g_run.settings, client);
    PresentFrame(window);
}

}  // namespace

void StartPreciseAnalysis() {
    pitch::PitchConfig config;
    config.a4 = g_run.settings.a4;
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

void SetPreciseA4(double a4) {
    g_run.settings.a4 = a4;
}
