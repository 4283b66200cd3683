/*
 * Dispatches the main window's commands and runs the measurement from start to stop. A start opens
 * the audio link, prepares the buffers and begins capture after that; a step that fails shows its
 * dialog, closes the window and returns false. Running is the shared state that makes CmdMeasure a
 * toggle and decides whether a changed view or setting needs a restart. A restart stops at once
 * but only posts the new start, which leaves the message queue a turn in between.
 */
#include "app/Commands.h"

#include "analysis/NoteDetection.h"
#include "app/PitchPipeCommands.h"
#include "app/PreciseMeasurement.h"
#include "app/RunTimeMenus.h"
#include "app/SettingsCommands.h"
#include "app/ViewSwitch.h"
#include "audio/AudioLink.h"
#include "audio/CaptureStream.h"
#include "display/WaveformTrace.h"
#include "records/MeasurementRecords.h"
#include "resources/Dialogs.h"
#include "resources/ResourceIds.h"

namespace {

constexpr SIZE_T AnalysisArrayBytes = SIZE_T{FrameSamples} * 8;  // SpectrumBuffer and HannTable: 65536 bytes

LRESULT Exit(HWND window) {
    // No stop first: the measurement ends with the window, whose WM_DESTROY closes the audio link.
    SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    SendMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

// Contents are not kept: the old block is freed first and the new one is zeroed. Taking the
// pointer by reference leaves the global null, not dangling, when the allocation fails.
template <typename T>
T* Reallocate(T*& block, SIZE_T bytes) {
    if (block != nullptr) {
        LocalFree(block);
        block = nullptr;
    }
    block = static_cast<T*>(LocalAlloc(LMEM_ZEROINIT, bytes));
    return block;
}

}  // namespace

// The close is sent, not posted, so the window has handled it before this returns; callers should
// then return without using the window further.
void ShowErrorAndClose(HWND window, int dialogId) {
    ShowResourceDialog(dialogId);
    SendMessageW(window, WM_CLOSE, 0, 0);
}

namespace {

// The precise view's start: the same link with short buffers, no transform arrays and no timer; every
// buffer that arrives draws a frame.
bool StartPreciseMeasurement(HWND window) {
    if (OpenAudioLink(1, 1, 1, AnalysisRate, PreciseBufferSamples, window) == 0) {
        ShowErrorAndClose(window, DlgAudioError);
        return false;
    }
    Running = 1;
    CaptureBlockBytes = static_cast<int32_t>(CaptureBufferBytes());
    if (Reallocate(CaptureBlock, static_cast<SIZE_T>(CaptureBlockBytes)) == nullptr) {
        ShowErrorAndClose(window, DlgMemoryError);
        return false;
    }
    if (CurrentOutputHeader() == nullptr) {
        ShowErrorAndClose(window, DlgRecordBufferError);
        return false;
    }
    // Analysis starts before capture so that it is ready when the first buffer arrives.
    StartPreciseAnalysis();
    // Success is 0 here, the opposite of OpenAudioLink, where 0 is the failure.
    if (StartCapture() != 0) {
        ShowErrorAndClose(window, DlgRecordBufferError);
        return false;
    }
    return true;
}

}  // namespace

bool StartMeasurement(HWND window) {
    if (IsPreciseView()) {
        return StartPreciseMeasurement(window);
    }
    if (OpenAudioLink(1, 1, 1, AnalysisRate, FrameSamples, window) == 0) {
        ShowErrorAndClose(window, DlgAudioError);
        return false;
    }
    Running = 1;

    // Sized anew at each start, because the two views open the link with different buffer lengths.
    CaptureBlockBytes = static_cast<int32_t>(CaptureBufferBytes());
    if (Reallocate(CaptureBlock, static_cast<SIZE_T>(CaptureBlockBytes)) == nullptr) {
        ShowErrorAndClose(window, DlgMemoryError);
        return false;
    }
    RECT client{};
    GetClientRect(window, &client);
    // One more than the client width: 400 pixels give 401 columns.
    TraceColumns = static_cast<uint32_t>(client.right - client.left + 1);

    // Reallocated even though its size is fixed, so each start begins with a zeroed spectrum; the
    // Hann table below is kept because its contents do not change.
    if (Reallocate(SpectrumBuffer, AnalysisArrayBytes) == nullptr) {
        ShowErrorAndClose(window, DlgMemoryError);
        return false;
    }
    if (HannTable == nullptr) {  // built once per process
        HannTable = static_cast<double*>(LocalAlloc(LMEM_ZEROINIT, AnalysisArrayBytes));
        if (HannTable == nullptr) {
            ShowErrorAndClose(window, DlgMemoryError);
            return false;
        }
        BuildHannTable(HannTable, FrameSamples);
    }
    if (CurrentOutputHeader() == nullptr) {
        ShowErrorAndClose(window, DlgRecordBufferError);
        return false;
    }
    DisplayRange = DisplayRangeStart;
    if (StartCapture() != 0) {
        ShowErrorAndClose(window, DlgRecordBufferError);
        return false;
    }
    // The timer is armed last, so a start that fails leaves no ticks behind. 250 ms is four ticks
    // a second.
    TickPeriod = 250;
    SetTimer(window, MeasureTimer, TickPeriod, nullptr);
    return true;
}

// Serves both views: after a precise start no timer exists and KillTimer simply fails. The link is
// closed last, once capture and the pitch pipe have stopped.
void StopMeasurement(HWND window) {
    Running = 0;
    KillTimer(window, MeasureTimer);
    StopPreciseAnalysis();
    StopPitchPipe();
    StopCapture();
    CloseAudioLink();
}

void RestartMeasurement(HWND window) {
    if (Running != 0) {
        StopMeasurement(window);
        // CmdMeasure is a toggle, so it starts the measurement only because StopMeasurement has
        // set Running to 0. If nothing was running, nothing is posted and a changed setting starts
        // no measurement.
        PostMessageW(window, WM_COMMAND, CmdMeasure, 0);
    }
}

namespace {

// Stops a running measurement, changes the view and posts the start command again, so the buffers the
// stop hands back are handled before the new link opens.
LRESULT SwitchViews(HWND window) {
    // Read before the stop, which clears Running.
    const bool wasRunning = Running != 0;
    if (wasRunning) {
        StopMeasurement(window);
    }
    // The view changes between stop and start because StartMeasurement picks its buffers and
    // analysis by the view it finds.
    SwitchView(window);
    if (wasRunning) {
        PostMessageW(window, WM_COMMAND, CmdMeasure, 0);
    }
    return 0;
}

}  // namespace

LRESULT HandleCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDOK:
        case CmdExit:
            return Exit(window);
        case CmdInfo:
            ShowResourceDialog(DlgInfo);
            return 0;
        case CmdMeasure:
            if (Running != 0) {
                StopMeasurement(window);
            } else if (!StartMeasurement(window)) {
                return 0;  // the window is closed
            }
            return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
        case CmdSwitchView:
            return SwitchViews(window);
        default:
            if (IsSettingsCommand(LOWORD(wParam))) {
                return RunSettingsCommand(window, LOWORD(wParam));
            }
            if (IsPipeCommand(LOWORD(wParam))) {
                // The result tells whether the precise view has to be redrawn; the measurement
                // goes on either way.
                if (RunPipeCommand(LOWORD(wParam))) {
                    RedrawPreciseView(window);
                }
                return 0;
            }
            if (IsRunTimeMenuCommand(LOWORD(wParam))) {
                // True asks for a restart, which does nothing while no measurement is running.
                if (RunRunTimeMenuCommand(window, LOWORD(wParam))) {
                    RestartMeasurement(window);
                }
                return 0;
            }
            return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
    }
}
