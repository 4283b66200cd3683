// The window records of user32: classes, windows, z-order and the foreground. Handles are serial numbers
// that are never reused, so a stale or foreign handle finds nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/user32/SurfaceAccess.h"
#include "win32/windows.h"

namespace platform::user32 {

enum class WindowKind { Normal, Dialog, MessageBox, MenuBar, Popup, Remote };

struct Window {
    HWND handle = nullptr;
    WindowKind kind = WindowKind::Normal;
    std::wstring className;
    std::wstring title;
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // screen coordinates; the client area is the whole window
    HWND owner = nullptr;
    bool visible = false;
    bool destroying = false;
    int disabled = 0;  // > 0 while a modal dialog it owns is open
    bool paintPending = false;
    bool erasePending = false;
    std::shared_ptr<gdi::Surface> store;
    // Dialogs and message boxes
    DLGPROC dialogProc = nullptr;
    const DLGTEMPLATEW* dialogTemplate = nullptr;
    HINSTANCE instance = nullptr;  // where the template's icons come from
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    // State the shell keeps for its own windows (menu bar, pop-up menu, dialog layout).
    std::shared_ptr<void> shellData;
    std::string instanceKey;  // Remote: the other process's instance
};

// The live window of `handle`, or null. The lowest bit of the handle is ignored.
Window* Find(HWND handle);
// The same for the calls that act on this process's windows only: a stand-in for another instance's
// window (WindowKind::Remote, from FindWindowW) finds nothing, so those calls fail as on a bad handle.
Window* FindLocal(HWND handle);
// Shown on this device's screen: visible, not being destroyed, and no stand-in for another instance's.
bool IsShown(const Window& window);
// Creates a record on top of the z-order; the caller fills it in.
Window& NewWindow(WindowKind kind);
// Removes the record (after WM_DESTROY has run).
void EraseWindow(HWND handle);
// Live windows from the bottom of the z-order to the top.
std::vector<HWND> ZOrder();
// Moves the window and every window it owns (recursively) to the top, keeping their order.
void BringToFront(HWND handle);
// The top-most visible application window, dialog or message box; null when none.
HWND Foreground();
// The first application window still alive that nothing owns: the program's main window.
HWND MainWindow();
// Whether stylus and key input may reach the window (it and its owners are not disabled).
bool AcceptsInput(const Window& window);
// Resizes the backing store to the window rectangle, keeping what fits.
void ResizeStore(Window& window);

// The screen needs composing again.
void MarkScreenDirty();
bool TakeScreenDirty();

// The work area: below the top bar, to the bottom of the screen.
RECT WorkArea();

}  // namespace platform::user32

namespace platform::user32 {

// A window of the platform's own (menu bar, pop-up menu, dialog, message box): no class, no WM_CREATE.
HWND CreateInternalWindow(WindowKind kind, WNDPROC proc, const std::wstring& title, RECT rect, HWND owner,
                          DWORD style, DWORD exStyle);

}  // namespace platform::user32
