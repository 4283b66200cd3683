// Which of the views the main window shows, and the switch between them. Each view is one object behind
// app/ViewHandler; everything else hands its events to the current one. GUI thread only.
#pragma once

#include "app/ViewHandler.h"
#include "win32/windows.h"

enum class TunerView { Classic, Precise };

// The view the next start shows; the start-up code sets it from the command line before WinMain.
void SetStartView(TunerView view);
// Which view shows, for what is remembered (and for tests).
TunerView CurrentView();
// The object of the view that shows.
ViewHandler& CurrentViewHandler();

// Changes the view: remembers it, swaps the menu bar and clears the surface. The switch command stops
// a running measurement first and starts it again after.
void SwitchView(HWND window);
