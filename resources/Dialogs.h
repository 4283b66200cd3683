// The menu bar and the dialogs of the program: the Info box and the three error boxes, all shown from
// their resources over the main window.
#pragma once

#include "win32/windows.h"

// The program's instance (stored once at start; every resource is loaded from it) and its main window
// (set when the window is created, the owner of every dialog).
extern HINSTANCE ProgramInstance;
extern HWND MainWindow;

// The shell's menu bar for `window` from a menu-bar description (102 for the classic view, 110 for the
// precise one); null when the shell cannot make one.
HWND CreateMenuBar(HWND window, int descriptionId);

// Shows dialog 103-106 modally over the main window and returns once it has been closed. While it is
// open, its modal loop keeps dispatching the main window's messages. Nothing is reported when the
// dialog cannot be found or made.
void ShowResourceDialog(int dialogId);

// The dialog procedure of all four dialogs: full screen with the shell's OK button; OK closes the dialog,
// every other command leaves it open.
INT_PTR CALLBACK SimpleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Told the id of every dialog that ShowResourceDialog is about to show, when set (tests and tools watch
// the program with it; the program itself sets none).
using DialogObserver = void (*)(int dialogId);
void SetDialogObserver(DialogObserver observer);
