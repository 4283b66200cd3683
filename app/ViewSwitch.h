// Which of the views the main window shows, and the switch between them. Each view is one object behind
// app/ViewHandler; everything else hands its events to the current one. GUI thread only.
#pragma once

#include "app/ViewHandler.h"
#include "app/settings/Settings.h"
#include "win32/windows.h"

enum class TunerView { Classic, Precise, Strum };

// The view of a remembered setting, and back.
TunerView TunerViewOf(settings::View view);
settings::View SettingsViewOf(TunerView view);

// The view the next start shows; the start-up code sets it from the command line before WinMain.
void SetStartView(TunerView view);
// Which view shows, for what is remembered (and for tests).
TunerView CurrentView();
// The object of the view that shows.
ViewHandler& CurrentViewHandler();

// Where each switch goes from the view shown now: Switch View (Ctrl+V) from the classic view to the
// precise one and from the others to the classic; Strum View (Ctrl+S) to the strum view, and from it
// to the precise one.
TunerView SwitchTarget(TunerView from);
TunerView StrumTarget(TunerView from);

// Changes the view to `to`: remembers it, swaps the menu bar and clears the surface. The switch command
// stops a running measurement first and starts it again after.
void SwitchView(HWND window, TunerView to);
