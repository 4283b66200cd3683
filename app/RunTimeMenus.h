// What the precise view's pop-ups get each time they open, so they show what there is now: the
// recording devices under File (a device plugged in since shows at once), the settings file's own
// tunings under Strings, the temperament's root under Tuning, and the current A4, instrument,
// temperament and transposition marked. The device and tuning items' commands choose the device (the
// recording starts again on it) or the tuning, and remember it. GUI thread only.
#pragma once

#include <string>

#include "win32/windows.h"

// WM_INITMENUPOPUP of the main window in the precise view: `menu` is the pop-up, `place` its button on
// the menu bar.
void FillPrecisePopup(HMENU menu, LPARAM place);

// Whether `command` is one of the device or tuning items'.
bool IsRunTimeMenuCommand(int command);

// Applies it: takes the chosen tuning, or the chosen device (or the default). True when the recording
// must start again (RestartMeasurement) to record from the device chosen.
bool RunRunTimeMenuCommand(HWND window, int command);

// The text of a device item: marked when it records now, cut to fit the screen's width.
std::wstring InputItemText(const std::string& name, bool chosen);
// The text of the Tuning pop-up's root item, "Root C: a semitone up\tR".
std::wstring RootItemText(int pitchClass);
