/*
 * Holds the strum view's one running measurement and turns captured blocks into frames.
 * StartStrumAnalysis builds the tracker and the view state from the same strings; OnStrumBlock
 * then feeds the tracker, and each reading updates the view state and is drawn. Until that start
 * has made a tracker, or while there is no drawing surface, blocks and redraws are dropped.
 */
#include <memory>
#include <span>
#include <string>

#include "analysis/strum/StrumTargets.h"
#include "analysis/tuning/Instruments.h"
#include "app/PitchPipeCommands.h"
#include "app/StrumViewHandler.h"
#include "app/TunerSettings.h"
#include "audio/InputChoice.h"
#include "display/DrawingSurface.h"
#include "display/StrumView.h"

namespace {

struct StrumRun {
    std::unique_ptr<strum::StrumTracker> tracker;
    StrumViewState view;
    std::string trouble;
};
StrumRun g_run;
StrumReadingObserver g_observer = nullptr;

std::vector<strum::StrumString> StringsNow() {
    // Settings have no capo: the open strings.
    return strum::StringsOf(StrumTuning(), 0);
}

// Compares the target frequencies exactly, so even a small change of A4 counts as new strings.
bool SameStrings(const std::vector<strum::StrumString>& a, const std::vector<strum::StrumString>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].note != b[i].note || a[i].targetHz != b[i].targetHz || a[i].number != b[i].number) {
            return false;
        }
    }
    return true;
}

StrumSettings SettingsNow() {
    StrumSettings s;
    s.tuning = StrumTuning();
    s.guitarInstead = StrumReadsGuitarInstead();
    s.pipe = CurrentPitchPipe();
    s.notice = g_run.trouble.empty() ? InputDeviceNotice() : g_run.trouble;
    return s;
}

}  // namespace

tuning::Tuning StrumTuning() {
    // Works on a copy, so the guitar put in here never reaches the settings.
    tuning::Tuning t = CurrentTuning();
    if (t.instrument.strings.empty()) {
        t.instrument = *tuning::FindInstrument("guitar", {});
    }
    return t;
}

bool StrumReadsGuitarInstead() {
    return CurrentTuning().instrument.strings.empty();
}

void StartStrumAnalysis() {
    strum::StrumConfig config;
    config.rate = StrumCaptureRate;
    config.hop = StrumHopSamples;
    config.strings = StringsNow();
    // The view takes its strings before the config is moved into the tracker; after the move they
    // would be gone.
    g_run.view = StartStrumView(config.strings);
    g_run.tracker = std::make_unique<strum::StrumTracker>(std::move(config));
    g_run.trouble.clear();
}

void OnStrumBlock(HWND window, const int16_t* samples, uint32_t count) {
    if (!g_run.tracker || DrawingSurface == nullptr) {
        return;
    }
    g_run.tracker->Push(std::span<const int16_t>(samples, count));
    // A block need not match a hop: it may complete no reading or several, and all that are ready
    // are taken here.
    while (auto reading = g_run.tracker->Next()) {
        UpdateStrumView(g_run.view, *reading);
        if (g_observer != nullptr) {
            g_observer(*reading);
        }
        // This may replace the tracker when the strings have changed; the loop looks up
        // g_run.tracker anew on each pass, so it goes on with the new one.
        RedrawStrumView(window);
    }
}

void SetStrumTrouble(const std::string& text) {
    g_run.trouble = text;
}

std::string StrumNoticeNow() {
    return SettingsNow().notice;
}

void SetStrumReadingObserver(StrumReadingObserver observer) {
    g_observer = observer;
}

void RedrawStrumView(HWND window) {
    if (!g_run.tracker || DrawingSurface == nullptr) {
        return;
    }
    if (!SameStrings(g_run.tracker->Config().strings, StringsNow())) {
        // Copied first, because the fresh start clears the trouble although the recording has not
        // changed.
        const std::string trouble = g_run.trouble;
        StartStrumAnalysis();  // new targets: the strum is read afresh
        g_run.trouble = trouble;
    }
    RECT client{};
    GetClientRect(window, &client);
    DrawStrumView(g_run.view, SettingsNow(), client);
    PresentFrame(window);
}
