/*
 * Sends each captured block through the input meter and the pitch tracker, folds the readings that
 * come out into the view state, and draws a frame from it. The tracker, meter and view state live
 * in one global run that StartPreciseAnalysis has to fill first: until a tracker exists, blocks
 * and redraws do nothing. Tuning, pipe and settings are read afresh for every frame, so a redraw
 * alone is enough to show a change.
 */
#include "app/PreciseMeasurement.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "app/InputLevel.h"
#include "app/PitchPipeCommands.h"
#include "app/TunerSettings.h"
#include "audio/InputChoice.h"
#include "display/DrawingSurface.h"
#include "display/PreciseView.h"

namespace {

struct PreciseRun {
    std::unique_ptr<pitch::PitchTracker> tracker;
    PreciseViewState view;
    InputLevel level;
    std::string trouble;
    bool overlay = false;
};
PreciseRun g_run;
// Not part of g_run and not touched by StartPreciseAnalysis, so an observer stays set from one
// start to the next until another, or nullptr, replaces it.
PreciseReadingObserver g_readingObserver = nullptr;

// The view's keys and what each does, for the overlay; the same as the guide's table.
std::vector<std::pair<std::string, std::string>> ViewKeys() {
    return {{"Up / Down", "A4 + / - 0.1 Hz"},
            {"Right / Left", "A4 + / - 1 Hz"},
            {"0", "A4 440 Hz"},
            {"I", "next instrument"},
            {"T", "next temperament"},
            {"R", "temperament's root up"},
            {"K", "next transposition"},
            {"P", "pitch pipe on / off"},
            {"N / B", "pipe: note up / down"},
            {"1 - 9", "pipe: that string"},
            {"V / C", "pipe louder / quieter"},
            {"F10 / Alt", "the menus"},
            {"Ctrl+V", "the classic view"},
            {"Ctrl+A", "Info"},
            {"Ctrl+Q", "quit"},
            {"F1 / ?", "these keys"}};
}

}  // namespace

void StartPreciseAnalysis(uint32_t rate) {
    pitch::PitchConfig config;
    config.a4 = CurrentTuning().a4;
    config.rate = rate;
    // One hop is one capture buffer: 256 samples at a rate of 8000, 1536 at 48000.
    config.hop = PreciseBufferSamplesAt(rate);
    g_run.tracker = std::make_unique<pitch::PitchTracker>(config);
    g_run.view = PreciseViewState{};
    g_run.level = StartInputLevel(rate);
    g_run.trouble.clear();
    g_run.overlay = false;
}

void OnPreciseBlock(HWND window, const int16_t* samples, uint32_t count) {
    if (!g_run.tracker || DrawingSurface == nullptr) {
        return;
    }
    const std::span<const int16_t> block(samples, count);
    MeasureBlock(g_run.level, block);
    g_run.tracker->Push(block);
    bool changed = false;
    // A block can complete no reading, one or several. All are taken out here before the single
    // redraw below, so a block costs at most one frame.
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

void SetPreciseReadingObserver(PreciseReadingObserver observer) {
    g_readingObserver = observer;
}

void SetRecordingTrouble(const std::string& text) {
    g_run.trouble = text;
}

const std::string& RecordingTrouble() {
    return g_run.trouble;
}

void ToggleKeyOverlay() {
    g_run.overlay = !g_run.overlay;
}

bool KeyOverlayShown() {
    return g_run.overlay;
}

PreciseSettings PreciseSettingsNow() {
    PreciseSettings settings;
    settings.tuning = CurrentTuning();
    settings.pipe = CurrentPitchPipe();
    // An empty trouble text is what stands for "recording". With a text set, it replaces the
    // device's notice, and the name, level and both warnings are blanked, so the view never shows
    // the meter's last values as if sound still came in.
    const bool recording = g_run.trouble.empty();
    settings.notice = WithSettingsNotice(recording ? InputDeviceNotice() : g_run.trouble);
    settings.input = recording ? ChosenInputName() : std::string();
    settings.inputDbfs = recording ? g_run.level.peakDbfs : SilentDbfs;
    settings.inputSilent = recording && IsSilent(g_run.level);
    settings.inputClipping = recording && IsClipping(g_run.level);
    settings.keyHint = !CurrentSettings().keysLearned;
    settings.keyOverlay = g_run.overlay;
    settings.keys = ViewKeys();
    return settings;
}

void RedrawPreciseView(HWND window) {
    if (!g_run.tracker || DrawingSurface == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    DrawPreciseView(g_run.view, PreciseSettingsNow(), client);
    PresentFrame(window);
}
