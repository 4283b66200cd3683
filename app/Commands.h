// The main window's commands and the lifecycle of the measurement.
#pragma once

#include "win32/windows.h"

// WM_COMMAND of the main window: 1 and CmdExit leave the program, CmdInfo shows the Info box, CmdMeasure
// starts or stops the measurement, CmdSwitchView switches between the classic and the precise view; any
// other command goes to DefWindowProcW.
LRESULT HandleCommand(HWND window, WPARAM wParam, LPARAM lParam);

// Opens the audio link, allocates the analysis arrays, resets the trace, starts recording and arms the
// measurement timer. Any failure shows its error dialog and closes the window; false then.
bool StartMeasurement(HWND window);

// Stops the ticks and the recording and closes both devices; the arrays and the last frame stay.
void StopMeasurement(HWND window);

// Stops a running measurement and posts the start command again, so the buffers the stop hands back are
// handled before the link opens anew (on the recording device chosen meanwhile).
void RestartMeasurement(HWND window);

// An error dialog, then WM_CLOSE to the window (which ends the program).
void ShowErrorAndClose(HWND window, int dialogId);
