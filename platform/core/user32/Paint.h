// Painting: update state of the windows, window DCs on their backing stores, presenting the screen.
#pragma once

#include "win32/windows.h"

namespace platform::user32 {

// A visible window that waits for WM_PAINT (its pending flag is cleared, so a procedure that never calls
// BeginPaint is not flooded), or null.
HWND TakeWindowToPaint();
// Composes and presents the screen if a paint, a move or a change of windows touched it, once no
// visible window waits for WM_PAINT.
void PresentIfDirty();
// Destroys the DCs that GetDC handed out for a window that is going away.
void ReleaseWindowDCs(HWND window);

}  // namespace platform::user32
