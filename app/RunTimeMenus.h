// The items the precise view's pop-ups get each time they open, so they show what there is now: the
// recording devices under File (a device plugged in since shows at once), the settings file's own
// tunings under Strings. Their commands choose the device (the recording starts again on it) or the
// tuning, and remember it. The classic view's pop-ups get nothing. GUI thread only.
#pragma once

#include <string>

#include "win32/windows.h"

// WM_INITMENUPOPUP of the main window: `menu` is the pop-up, `place` its button on the menu bar.
LRESULT FillPopup(HMENU menu, LPARAM place);

// Whether `command` is one of those items'.
bool IsRunTimeMenuCommand(int command);

// Applies it: takes the chosen tuning (and redraws), or the chosen device (or the default). True when the
// recording must start again (RestartMeasurement) to record from the device chosen.
bool RunRunTimeMenuCommand(HWND window, int command);

// The text of a device item: marked when it records now, cut to fit the screen's width.
std::wstring InputItemText(const std::string& name, bool chosen);
