// One view of the main window behind one small interface: its cycle (a timer, or the captured blocks),
// its keys, its commands, its menus and its drawing. The main window and the commands hand each event
// to the current view (app/ViewSwitch) and never ask which view it is. GUI thread only.
#pragma once

#include <cstdint>

#include "win32/windows.h"

class ViewHandler {
  public:
    ViewHandler() = default;
    ViewHandler(const ViewHandler&) = delete;
    ViewHandler& operator=(const ViewHandler&) = delete;
    virtual ~ViewHandler() = default;

    // The resource id of the view's menu and menu-bar description.
    [[nodiscard]] virtual int Menu() const = 0;
    // Whether the view draws at the window's own size (else on the fixed 240 x 320 screen, scaled).
    [[nodiscard]] virtual bool DrawsAtWindowSize() const = 0;
    // Opens the recording the view needs and starts its cycle. False when the window is being closed
    // after an error dialog; a view that says a failed device on its own screen starts in any case.
    virtual bool Start(HWND window) = 0;
    // Stops the cycle and closes the devices; the last frame stays.
    virtual void Stop(HWND window) = 0;
    // The recording stopped under a running measurement (the device went away, the sound server died).
    virtual void OnCaptureLost(HWND window) = 0;
    // WM_TIMER of the main window with its timer id.
    virtual void OnTimer(HWND window, UINT_PTR timer) = 0;
    // Every complete captured block while the measurement runs.
    virtual void OnCaptureBlock(HWND window, const int16_t* samples, uint32_t count) {
        (void)window, (void)samples, (void)count;
    }
    // WM_KEYDOWN: true when the view took the key.
    virtual bool OnKey(HWND window, WPARAM key) {
        (void)window, (void)key;
        return false;
    }
    // A WM_COMMAND the common commands left: true when the view ran it.
    virtual bool OnCommand(HWND window, int command) {
        (void)window, (void)command;
        return false;
    }
    // WM_LBUTTONDOWN and WM_LBUTTONUP (x in the low word of lParam, y in the high word).
    virtual void OnStylus(bool down, LPARAM position) { (void)down, (void)position; }
    // WM_INITMENUPOPUP: `place` is the pop-up's button on the menu bar.
    virtual void FillPopup(HMENU menu, LPARAM place) { (void)menu, (void)place; }
    // Draws the view again from what it last read, so a change of the settings (or of the window's size)
    // shows at once.
    virtual void Redraw(HWND window) { (void)window; }
};

// The three views, each one object for the process.
ViewHandler& ClassicViewHandler();
ViewHandler& PreciseViewHandler();
ViewHandler& StrumViewHandler();
