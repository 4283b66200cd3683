// Which of the two views the main window shows, and the switch between them. The classic view keeps its
// 8192-sample buffers and 250 ms tick; the precise view asks for short buffers and draws one frame per
// buffer. GUI thread only.
#pragma once

#include "win32/windows.h"

enum class TunerView { Classic, Precise };

// The view the next start shows; the start-up code sets it from the command line before WinMain.
void SetStartView(TunerView view);
TunerView CurrentView();
inline bool IsPreciseView() {
    return CurrentView() == TunerView::Precise;
}

// Changes the view: remembers it, swaps the menu bar and clears the surface. The switch command stops
// a running measurement first and starts it again after.
void SwitchView(HWND window);
