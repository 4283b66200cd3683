// The device screen inside user32: the composed screen with its top bar, dialog drawing and layout.
#pragma once

#include "core/gdi32/Surface.h"
#include "platform/Host.h"
#include "win32/windows.h"

namespace platform::user32 {

// Composes the screen (windows bottom to top, then the top bar) and presents it with the foreground
// window's title. While no window moved, appeared or went, only the rows the windows' stores marked as
// written (gdi::MarkRows) are composed; of those only the rows that came out different from the previous
// present are written, and the host is told which. The top bar is drawn again only when its title or
// button changes.
void ComposeAndPresent();
// The same screen composed from nothing, without touching what ComposeAndPresent keeps (for tests).
void ComposeScreenAfresh(gdi::Surface& into);
// A stylus event for the top bar: true when the bar took it (a tap on a dialog's OK button sends IDOK).
bool TopBarStylus(const InputEvent& event);
// The WM_PAINT of a dialog or message box: its template's controls or its text.
void PaintDialog(HWND dialog);
// Where a dialog template goes on the screen, in pixels: dialog units from the system font.
RECT DialogRect(const DLGTEMPLATEW& dialogTemplate);
// Dialog base units (average width and height of the system font).
SIZE DialogBaseUnits();
// The top bar's OK button on a screen `screenWidth` wide.
RECT OkButtonRect(int screenWidth);

}  // namespace platform::user32
