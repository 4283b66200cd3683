/*
 * Carries the main window's commands to the current view and does the recording work the views
 * share. A start runs from HandleCommand through StartMeasurement to the view's Start, and the
 * classic view comes back from there into StartRecording with its own plan. g_measuring records
 * that a measurement is wanted, while Running follows the recording itself, so the two differ
 * while a view waits to retry. Restarts and view switches stop at once but start again through a
 * posted CmdMeasure.
 */
#include "app/Commands.h"

#include "app/ViewSwitch.h"
#include "audio/AudioLink.h"
#include "audio/CaptureStream.h"
#include "records/MeasurementRecords.h"
#include "resources/Dialogs.h"
#include "resources/ResourceIds.h"

namespace {

bool g_measuring = false;
int g_exitCode = 0;

LRESULT Exit(HWND window) {
    // No stop first: the measurement ends with the window, whose WM_DESTROY closes the audio link.
    SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    SendMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

RecordingStart DeviceFailed(const RecordingPlan& plan, HWND window, int dialogId, std::string& why,
                            const char* what) {
    // The dialog path needs no StopRecording: closing the window leads to WM_DESTROY, which closes
    // the link. A quiet plan keeps its window, so the recording has to be undone here.
    if (!plan.quiet) {
        ShowErrorAndClose(window, dialogId);
        return RecordingStart::Closed;
    }
    why = what;
    StopRecording(window);
    return RecordingStart::DeviceFailed;
}

// Stops a running measurement, changes the view and posts the start command again, so the buffers the
// stop hands back are handled before the new link opens.
LRESULT SwitchViews(HWND window, TunerView to) {
    const bool wasMeasuring = Measuring();
    if (wasMeasuring) {
        // The stop comes before SwitchView because it goes to the current view; afterwards it
        // would reach the new view and leave the old one's timers running.
        StopMeasurement(window);
    }
    SwitchView(window, to);
    if (wasMeasuring) {
        PostMessageW(window, WM_COMMAND, CmdMeasure, 0);
    }
    return 0;
}

}  // namespace

void ShowErrorAndClose(HWND window, int dialogId) {
    // Set before WM_CLOSE is sent: the window is destroyed inside that call, and OnDestroy reads
    // the code for PostQuitMessage.
    g_exitCode = ErrorBoxExitCode;
    ShowResourceDialog(dialogId);
    SendMessageW(window, WM_CLOSE, 0, 0);
}

int RunExitCode() {
    return g_exitCode;
}

void ResetRunExitCode() {
    g_exitCode = 0;
    // Exit closes the window without StopMeasurement, so the flag can still be true here; left so,
    // the next window's first CmdMeasure would stop instead of start.
    g_measuring = false;
}

RecordingStart StartRecording(HWND window, const RecordingPlan& plan, std::string& why) {
    const wchar_t* failure = nullptr;
    if (TryOpenAudioLink(1, 1, 1, plan.rate, plan.bufferSamples, window, failure) == 0) {
        if (!plan.quiet) {
            ShowLinkError(failure);
            ShowErrorAndClose(window, DlgAudioError);
            return RecordingStart::Closed;
        }
        why = LinkFailureReason();
        CloseAudioLink();
        return RecordingStart::DeviceFailed;
    }
    Running = 1;
    CaptureBlockBytes = static_cast<int32_t>(CaptureBufferBytes());
    if (Reallocate(CaptureBlock, static_cast<SIZE_T>(CaptureBlockBytes)) == nullptr) {
        ShowErrorAndClose(window, DlgMemoryError);
        return RecordingStart::Closed;
    }
    if (plan.prepare != nullptr && !plan.prepare(window)) {
        return RecordingStart::Closed;
    }
    if (CurrentOutputHeader() == nullptr) {
        return DeviceFailed(plan, window, DlgRecordBufferError, why,
                            "no output buffer could be prepared: check the sound server's output device");
    }
    if (StartCapture() != 0) {
        return DeviceFailed(plan, window, DlgRecordBufferError, why,
                            "the recording did not start: check the sound server and the microphone");
    }
    return RecordingStart::Started;
}

void StopRecording(HWND window) {
    (void)window;
    // From here a measurement tick that still arrives draws nothing, since it checks Running
    // first.
    Running = 0;
    StopCapture();
    CloseAudioLink();
}

bool StartMeasurement(HWND window) {
    g_measuring = true;
    if (!CurrentViewHandler().Start(window)) {
        g_measuring = false;
        return false;
    }
    return true;
}

void StopMeasurement(HWND window) {
    g_measuring = false;
    CurrentViewHandler().Stop(window);
}

bool Measuring() {
    return g_measuring;
}

// CmdMeasure is a toggle, so the posted command starts only because StopMeasurement has cleared
// the flag. A second call before it is handled finds Measuring() false and posts nothing, which
// keeps the toggle from being flipped twice.
void RestartMeasurement(HWND window) {
    if (Measuring()) {
        StopMeasurement(window);
        PostMessageW(window, WM_COMMAND, CmdMeasure, 0);
    }
}

LRESULT HandleCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDOK:
        case CmdExit:
            return Exit(window);
        case CmdInfo:
            ShowResourceDialog(DlgInfo);
            return 0;
        case CmdMeasure:
            if (Measuring()) {
                StopMeasurement(window);
            } else if (!StartMeasurement(window)) {
                return 0;  // the window is closed
            }
            return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
        case CmdSwitchView:
            return SwitchViews(window, SwitchTarget(CurrentView()));
        case CmdStrumView:
            return SwitchViews(window, StrumTarget(CurrentView()));
        default:
            if (CurrentViewHandler().OnCommand(window, LOWORD(wParam))) {
                return 0;
            }
            return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
    }
}
