// The main window's commands and the lifecycle of the measurement, the same for every view: the view
// (app/ViewHandler) says how it records and what it does between.
#pragma once

#include <cstdint>
#include <string>

#include "win32/windows.h"

// The exit code of a run that ended on an error dialog (0 otherwise).
inline constexpr int ErrorBoxExitCode = 3;

// The timer that tries the recording again after it failed.
inline constexpr UINT_PTR RetryTimer = 40102;
// Every this many milliseconds: a sound server restarted by hand, or by the session after a crash, is
// back within a second or two.
inline constexpr UINT RetryPeriodMs = 3000;

// WM_COMMAND of the main window: 1 and CmdExit leave the program, CmdInfo shows the Info box, CmdMeasure
// starts or stops the measurement, CmdSwitchView switches between the classic and the precise view; any
// other command goes to the current view, then to DefWindowProcW.
LRESULT HandleCommand(HWND window, WPARAM wParam, LPARAM lParam);

// Starts the current view's measurement. False when the window is being closed after an error dialog.
bool StartMeasurement(HWND window);
// Stops the current view's measurement (and its retries); the arrays and the last frame stay.
void StopMeasurement(HWND window);
// Whether the measurement is meant to run: started and not stopped, also while a retry waits.
bool Measuring();

// Stops a running measurement and posts the start command again, so the buffers the stop hands back are
// handled before the link opens anew (on the recording device chosen meanwhile).
void RestartMeasurement(HWND window);

// An error dialog, then WM_CLOSE to the window (which ends the program with ErrorBoxExitCode).
void ShowErrorAndClose(HWND window, int dialogId);
// ErrorBoxExitCode after ShowErrorAndClose in this window's life, else 0; a new window starts at 0.
int RunExitCode();
void ResetRunExitCode();

// How a view records: the rate, the samples per buffer, and whether a device that fails is its own to
// say (quiet: no box, no dialog, the reason given back) or the program's dialogs'.
struct RecordingPlan {
    uint32_t rate = 8000;
    uint32_t bufferSamples = 0;
    bool quiet = false;
    // Between the capture block's allocation and the start of the capture: the view's own arrays; false
    // after it has shown its error dialog and closed the window.
    bool (*prepare)(HWND window) = nullptr;
};
enum class RecordingStart { Started, DeviceFailed, Closed };

// Opens the link, allocates the capture block, runs the plan's preparation and starts recording. A
// device failure in a quiet plan closes the link again and gives DeviceFailed with `why` (what failed
// and what to do, for the view to show); any other failure shows its error dialog and closes the window.
RecordingStart StartRecording(HWND window, const RecordingPlan& plan, std::string& why);
// Stops the recording and closes both devices.
void StopRecording(HWND window);
