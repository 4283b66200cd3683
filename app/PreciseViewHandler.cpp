// The precise view: short buffers at PreciseCaptureRate, one frame per buffer, the musician's settings
// and pitch pipe on keys and menus, the key hint and overlay. A recording that cannot start, or stops,
// or whose chosen device is removed, is a line on the view that names the cause and what to do; it is
// tried again every RetryPeriodMs until a device works, and the line goes.
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/PitchPipeCommands.h"
#include "app/PreciseMeasurement.h"
#include "app/RunTimeMenus.h"
#include "app/SettingsCommands.h"
#include "app/TunerSettings.h"
#include "app/ViewHandler.h"
#include "audio/InputChoice.h"
#include "resources/ResourceIds.h"

namespace {

// While recording from a named device: whether it is still there, as often as the retries.
constexpr UINT_PTR DeviceCheckTimer = 40103;

// What failed and what to do, then that the view goes on trying.
std::string TroubleText(const std::string& why) {
    return why + "; trying again every " + std::to_string(RetryPeriodMs / 1000) + " s";
}

bool IsKeysKey(WPARAM key) {
    return key == VK_F1 || key == VK_OEM_2;
}

// The first key of the view that is used ends the key hint, for good.
void LearnKeys() {
    if (!CurrentSettings().keysLearned) {
        settings::Settings s = CurrentSettings();
        s.keysLearned = true;
        ChangeSettings(s);
    }
}

// The chosen device is no longer among the server's devices (pulled out, its module unloaded).
bool ChosenDeviceGone() {
    if (ChosenInputDevice() == WAVE_MAPPER) {
        return false;
    }
    const std::vector<std::string> names = InputDeviceNames();
    const std::string& chosen = ChosenInputName();
    for (const std::string& name : names) {
        if (name == chosen) {
            return false;
        }
    }
    return true;
}

class PreciseView final : public ViewHandler {
  public:
    [[nodiscard]] int Menu() const override { return PreciseMenu; }
    [[nodiscard]] bool DrawsAtWindowSize() const override { return true; }

    bool Start(HWND window) override {
        StartPreciseAnalysis(PreciseCaptureRate);
        return Begin(window);
    }

    void Stop(HWND window) override {
        KillTimer(window, RetryTimer);
        KillTimer(window, DeviceCheckTimer);
        StopPitchPipe();
        StopRecording(window);
    }

    void OnCaptureLost(HWND window) override {
        Stop(window);
        Trouble(window, "the recording stopped: check the sound server and the microphone");
    }

    void OnTimer(HWND window, UINT_PTR timer) override {
        if (timer == RetryTimer) {
            KillTimer(window, RetryTimer);
            Begin(window);
        } else if (timer == DeviceCheckTimer && ChosenDeviceGone()) {
            // Recorded again, the settings' device falls back to the default with its own notice.
            RestartMeasurement(window);
        }
    }

    void OnCaptureBlock(HWND window, const int16_t* samples, uint32_t count) override {
        OnPreciseBlock(window, samples, count);
    }

    bool OnKey(HWND window, WPARAM key) override {
        if (IsKeysKey(key)) {
            LearnKeys();
            ToggleKeyOverlay();
            RedrawPreciseView(window);
            return true;
        }
        int command = SettingsCommandOfKey(key);
        if (command == 0) {
            command = PipeCommandOfKey(key);
        }
        if (command == 0) {
            return false;
        }
        LearnKeys();
        return OnCommand(window, command);
    }

    bool OnCommand(HWND window, int command) override {
        if (IsSettingsCommand(command)) {
            RunSettingsCommand(window, command);  // retunes the pipe and redraws
            return true;
        }
        if (IsPipeCommand(command)) {
            RunPipeCommand(command);
        } else if (IsRunTimeMenuCommand(command)) {
            if (RunRunTimeMenuCommand(window, command)) {
                RestartMeasurement(window);
            }
        } else {
            return false;
        }
        RedrawPreciseView(window);
        return true;
    }

    void FillPopup(HMENU menu, LPARAM place) override { FillPrecisePopup(menu, place); }

    void Redraw(HWND window) override { RedrawPreciseView(window); }

  private:
    // A quiet start: a device that fails is the view's line and a retry, never a dialog.
    static bool Begin(HWND window) {
        std::string why;
        const RecordingPlan plan{PreciseCaptureRate, PreciseBufferSamplesAt(PreciseCaptureRate), true,
                                 nullptr};
        switch (StartRecording(window, plan, why)) {
            case RecordingStart::Closed:
                return false;
            case RecordingStart::DeviceFailed:
                Trouble(window, why);
                return true;
            case RecordingStart::Started:
                break;
        }
        SetRecordingTrouble({});
        if (ChosenInputDevice() != WAVE_MAPPER) {
            SetTimer(window, DeviceCheckTimer, RetryPeriodMs, nullptr);
        }
        RedrawPreciseView(window);
        return true;
    }

    static void Trouble(HWND window, const std::string& cause) {
        SetRecordingTrouble(TroubleText(cause));
        SetTimer(window, RetryTimer, RetryPeriodMs, nullptr);
        RedrawPreciseView(window);
    }
};

}  // namespace

ViewHandler& PreciseViewHandler() {
    static PreciseView view;
    return view;
}
