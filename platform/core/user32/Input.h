// Host input turned into window messages.
#pragma once

#include "platform/Host.h"
#include "win32/windows.h"

namespace platform::user32 {

// Takes every pending input event and the raise request from the host and queues their messages.
void PumpHostInput();
// Turns one event into messages (stylus to the window under it, keys to the foreground window).
void DeliverInput(const InputEvent& event);
// Brings the main window and the dialog it has open to the front.
void RaiseMainWindow();
// Screen position of the stylus at its last event.
POINT LastStylusPoint();
// While set, every stylus event goes to this window (a pop-up menu that closes on a tap outside).
void SetStylusCapture(HWND window);
void ReleaseStylusCapture(HWND window);
// The menu bar's keys (F10 or Alt, then arrows, Enter, Escape): the shell sets its handler when it makes
// a menu bar; a key it takes goes no further.
using MenuKeyHandler = bool (*)(const InputEvent& event);
void SetMenuKeyHandler(MenuKeyHandler handler);

}  // namespace platform::user32
