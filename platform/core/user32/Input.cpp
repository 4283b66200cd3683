/*
 * Turns host events into posted window messages. A stylus event is offered to the top bar, then to
 * the window holding the capture, then to the topmost shown window at that point. A key is offered
 * to the menu handler, then to an open pop-up, then to the foreground window. The capture and the
 * menu handler are shared state set by callers through the functions at the end. The stylus
 * position is stored before routing, because the queue stamps it on the messages it makes.
 */
#include "core/user32/Input.h"

#include "core/user32/MessageQueue.h"
#include "core/user32/Screen.h"
#include "core/user32/WindowTable.h"

namespace platform::user32 {
namespace {

POINT g_lastStylus{};
// Kept as a handle, not a pointer, so that a window destroyed while it holds the capture is
// noticed by Find.
HWND g_capture = nullptr;
MenuKeyHandler g_menuKeys = nullptr;

bool Contains(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

Window* WindowAt(int x, int y) {
    // The order runs from bottom to top, so it is walked backwards and the first hit is the
    // topmost window.
    auto order = ZOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Window* w = Find(*it);
        if (IsShown(*w) && Contains(w->rect, x, y))
            return w;
    }
    return nullptr;
}

void DeliverStylus(const InputEvent& event) {
    g_lastStylus = POINT{event.x, event.y};
    // The top bar comes before the capture, so a press on it does not reach even a window that has
    // captured the stylus.
    if (user32::TopBarStylus(event))
        return;
    Window* target = g_capture != nullptr ? Find(g_capture) : nullptr;
    if (target == nullptr) {
        g_capture = nullptr;
        target = WindowAt(event.x, event.y);
    }
    // The window under the stylus takes it or nobody does: a disabled owner under a dialog gets nothing.
    if (target == nullptr || !AcceptsInput(*target))
        return;
    UINT message = event.kind == InputEvent::Kind::StylusDown ? WM_LBUTTONDOWN
                   : event.kind == InputEvent::Kind::StylusUp ? WM_LBUTTONUP
                                                              : WM_MOUSEMOVE;
    WPARAM buttons = event.kind == InputEvent::Kind::StylusUp ? 0 : 1;  // MK_LBUTTON
    // Positions are relative to the window's corner. Under capture they can be negative: a stylus
    // at (25, 45) over a window at (20, 50) gives (5, -5), so the receiver must read both halves
    // as signed 16-bit values.
    LPARAM position = MAKELPARAM(event.x - target->rect.left, event.y - target->rect.top);
    Post(target->handle, message, buttons, position);
}

void DeliverKey(const InputEvent& event) {
    if (g_menuKeys != nullptr && g_menuKeys(event))
        return;
    // Escape closes an open pop-up menu and goes no further.
    Window* popup = g_capture != nullptr ? Find(g_capture) : nullptr;
    // The capture is what tells that a pop-up is open. Keys other than Escape go on to the
    // foreground window.
    if (popup != nullptr && popup->kind == WindowKind::Popup && event.virtualKey == VK_ESCAPE) {
        if (event.kind == InputEvent::Kind::KeyDown)
            DestroyWindow(popup->handle);
        return;
    }
    Window* target = Find(Foreground());
    if (target == nullptr || !AcceptsInput(*target))
        return;
    bool modal = target->kind == WindowKind::Dialog || target->kind == WindowKind::MessageBox;
    // Only the key press becomes a command. The release of Enter or Escape goes on as a plain
    // WM_KEYUP.
    if (modal && event.kind == InputEvent::Kind::KeyDown) {
        if (event.virtualKey == VK_RETURN)
            return Post(target->handle, WM_COMMAND, IDOK, 0);
        if (event.virtualKey == VK_ESCAPE)
            return Post(target->handle, WM_COMMAND, IDCANCEL, 0);
    }
    // The low bits carry a repeat count of 1; Ctrl and Shift travel in the same value as extra
    // flags.
    LPARAM flags = 1 | (event.ctrl ? kKeyCtrlFlag : 0) | (event.shift ? kKeyShiftFlag : 0);
    UINT message = event.kind == InputEvent::Kind::KeyDown ? WM_KEYDOWN : WM_KEYUP;
    Post(target->handle, message, event.virtualKey, flags);
}

}  // namespace

void DeliverInput(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::StylusDown:
        case InputEvent::Kind::StylusUp:
        case InputEvent::Kind::StylusMove:
            return DeliverStylus(event);
        case InputEvent::Kind::KeyDown:
        case InputEvent::Kind::KeyUp:
            return DeliverKey(event);
        case InputEvent::Kind::Close:
            // Closing is only a request: the main window gets WM_CLOSE and may answer it as it
            // likes.
            if (HWND main = MainWindow())
                return Post(main, WM_CLOSE, 0, 0);
            return PostQuit(0);  // nothing is open: the run ends
    }
}

void PumpHostInput() {
    Host& host = CurrentHost();
    // Served before the pending events, so that they are routed with the main window already
    // raised.
    if (host.TakeRaiseRequest())
        RaiseMainWindow();
    while (auto event = host.NextInput()) DeliverInput(*event);
}

void RaiseMainWindow() {
    if (HWND main = MainWindow())
        BringToFront(main);
}

POINT LastStylusPoint() {
    return g_lastStylus;
}

void SetMenuKeyHandler(MenuKeyHandler handler) {
    g_menuKeys = handler;
}

void SetStylusCapture(HWND window) {
    g_capture = window;
}

void ReleaseStylusCapture(HWND window) {
    // Only the current holder can let go, so a late release by an old pop-up does not take the
    // capture from a newer one.
    if (g_capture == window)
        g_capture = nullptr;
}

}  // namespace platform::user32
