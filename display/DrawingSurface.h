// The off-screen surface every tick draws into, its drawing tools, and the presentation of a frame.
// Tools and surface are made once at window creation and live until the process ends.
#pragma once

#include <cstdint>

#include "win32/windows.h"

// Drawing tools.
extern HPEN TracePen;          // the waveform, RGB(200, 200, 0)
extern HPEN FramePen;          // TraceFrame and NoteFrame, RGB(255, 100, 0)
extern HBRUSH KeyLitBrush;     // the lit key, RGB(255, 0, 0)
extern HBRUSH BarBrush;        // the bars of the meter, RGB(0, 0, 255)
extern HBRUSH CentreBarBrush;  // the centre bar, RGB(255, 100, 0)
extern HFONT NoteFont;         // the system font at 80 x 50, extra bold: the big note name
extern HFONT LabelFont;        // NoteFont's record at 9 x 5, normal weight: the centre bar's label

// A memory context with a bitmap one pixel wider and taller than the client area at creation; its text
// colour, background mode and selected objects persist from tick to tick. Null until created.
extern HDC DrawingSurface;
extern int32_t SurfaceWidth;
extern int32_t SurfaceHeight;

// Window creation: makes the tools, then the surface, sized from the client area once and for all.
// The surface is not cleared.
void CreateDrawingSurface(HWND window);

// After the window's size changed (the precise view's screen follows the host window): a new surface one
// pixel wider and taller than the client, not cleared; true when it was made. The classic view's window
// comes back to its first size, so its surface is the one it always had.
bool ResizeDrawingSurface(HWND window);

// The whole paint handler: copies the whole surface to the window's (0, 0). Returns 0.
LRESULT PaintFromSurface(HWND window);

// After a tick's drawing: invalidates the client area without erasing and repaints at once, so the frame
// is on the screen before the tick returns.
void PresentFrame(HWND window);
