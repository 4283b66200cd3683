// The main window: its class, its creation as the one instance of the program, and the window procedure
// that hands every message to the part of the program that owns it.
#pragma once

#include "win32/windows.h"

// The menu bar made at window creation; null when the shell could not make one.
extern HWND MenuBarWindow;
// Zero-filled at start and never written here: only the shell's settings-change call updates it.
extern SHACTIVATEINFO ShellActivateInfo;
// The class name, loaded from string 3 ("Tuner").
extern WCHAR MainClassName[100];
// The fixed title: seven capital letters, each followed by a blank.
inline constexpr const WCHAR* MainWindowTitle = L"V E L L O R A ";

void RegisterMainWindowClass(HINSTANCE instance, LPCWSTR className);

// Creates, adjusts and shows the main window and posts the start command. False when the program is to
// end at once: another instance runs (it is brought to the front) or no window could be made.
bool CreateMainWindow(HINSTANCE instance, int showCommand);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Called after every measurement tick with the main window, when set; vellora-render's readings use it.
// It must not change anything the tuner reads.
using TickObserver = void (*)(HWND window);
void SetTickObserver(TickObserver observer);
