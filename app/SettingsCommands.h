// The precise view's settings commands: A4 in 0.1 Hz and 1 Hz steps, the next instrument, temperament,
// root and transposition, each from a key and the Tune menu. GUI thread only.
#pragma once

#include "win32/windows.h"

// The command of a key pressed in the precise view (Up, Down, Right, Left, 0, I, T, R, K), or 0.
int SettingsCommandOfKey(WPARAM virtualKey);

// Whether `command` is one of the settings commands.
bool IsSettingsCommand(int command);

// Applies a settings command to the current settings (saved when they change) and redraws the precise
// view, whose object alone calls it. Returns 0.
LRESULT RunSettingsCommand(HWND window, int command);
