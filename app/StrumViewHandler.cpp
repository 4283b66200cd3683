// The strum view's object: buffers of StrumHopSamples at StrumCaptureRate, one frame per reading, the
// precise view's settings and pitch pipe on the same keys and menus (its pipe playing the strum view's
// strings). A recording that cannot start, or stops, is a line on the view, tried again every
// RetryPeriodMs.
#include "app/StrumViewHandler.h"

#include <string>

#include "app/Commands.h"
#include "app/PitchPipeCommands.h"
#include "app/RunTimeMenus.h"
#include "app/SettingsCommands.h"
#include "app/ViewHandler.h"
#include "resources/ResourceIds.h"

namespace {

std::string TroubleText(const std::string& why) {
    // Whole seconds only, as the division drops the rest: 5000 ms reads "5 s", 2500 ms would read
    // "2 s".
    return why + "; trying again every " + std::to_string(RetryPeriodMs / 1000) + " s";
}

class StrumView final : public ViewHandler {
  public:
    [[nodiscard]] int Menu() const override { return StrumMenu; }
    [[nodiscard]] bool DrawsAtWindowSize() const override { return true; }

    bool Start(HWND window) override {
        // Set before Begin, so the pipe already takes its strings from the strum view's guitar
        // when the first frame is drawn.
        SetPipeTuningSource(StrumTuning);
        StartStrumAnalysis();
        return Begin(window);
    }

    void Stop(HWND window) override {
        // Ending the retry timer keeps a stopped view from starting to record again by itself. The
        // pipe has to fall silent before StopRecording closes the link, and the tuning source goes
        // back to the settings' last, when no note plays from it.
        KillTimer(window, RetryTimer);
        StopPitchPipe();
        StopRecording(window);
        SetPipeTuningSource(nullptr);
    }

    void OnCaptureLost(HWND window) override {
        // Stop comes first because it kills RetryTimer; after Trouble it would cancel the retry
        // just set.
        Stop(window);
        Trouble(window, "the recording stopped: check the sound server and the microphone");
    }

    void OnTimer(HWND window, UINT_PTR timer) override {
        if (timer == RetryTimer) {
            // A window timer repeats until killed, so without this it would fire again after a
            // successful start. If Begin fails once more, Trouble sets it anew. The tuning source
            // is set again because Stop, on the way from a lost capture, had reset it.
            KillTimer(window, RetryTimer);
            SetPipeTuningSource(StrumTuning);
            Begin(window);
        }
    }

    void OnCaptureBlock(HWND window, const int16_t* samples, uint32_t count) override {
        OnStrumBlock(window, samples, count);
    }

    bool OnKey(HWND window, WPARAM key) override {
        int command = SettingsCommandOfKey(key);
        if (command == 0) {
            command = PipeCommandOfKey(key);
        }
        // Settings keys are tried before the pipe's. A key that neither knows leaves 0 and returns
        // false, as not handled.
        return command != 0 && OnCommand(window, command);
    }

    bool OnCommand(HWND window, int command) override {
        SetPipeTuningSource(StrumTuning);  // also while no measurement runs
        if (IsSettingsCommand(command)) {
            RunSettingsCommand(window, command);  // retunes the pipe and redraws
            return true;
        }
        if (IsPipeCommand(command)) {
            RunPipeCommand(command);
        } else if (IsRunTimeMenuCommand(command)) {
            // True only for a device choice, which needs a new recording; a tuning choice just
            // falls through to the redraw.
            if (RunRunTimeMenuCommand(window, command)) {
                RestartMeasurement(window);
            }
        } else {
            return false;
        }
        RedrawStrumView(window);
        return true;
    }

    void FillPopup(HMENU menu, LPARAM place) override { FillPrecisePopup(menu, place); }

    void Redraw(HWND window) override { RedrawStrumView(window); }

  private:
    static bool Begin(HWND window) {
        std::string why;
        const RecordingPlan plan{StrumCaptureRate, StrumHopSamples, true, nullptr};
        switch (StartRecording(window, plan, why)) {
            case RecordingStart::Closed:
                return false;
            // Still true: the view stays open with its line of trouble and waits for the retry.
            // Only Closed makes the start fail.
            case RecordingStart::DeviceFailed:
                Trouble(window, why);
                return true;
            case RecordingStart::Started:
                break;
        }
        SetStrumTrouble({});
        RedrawStrumView(window);
        return true;
    }

    static void Trouble(HWND window, const std::string& cause) {
        SetStrumTrouble(TroubleText(cause));
        // Setting a timer that is already running under this id replaces it, so there is never
        // more than one retry pending.
        SetTimer(window, RetryTimer, RetryPeriodMs, nullptr);
        RedrawStrumView(window);
    }
};

}  // namespace

ViewHandler& StrumViewHandler() {
    static StrumView view;
    return view;
}
