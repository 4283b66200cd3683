/*
 * Tracks which windows need painting and hands out device contexts on their backing stores.
 * Invalidation only sets flags on a window; TakeWindowToPaint later picks a flagged window for
 * WM_PAINT, and BeginPaint clears the flags and opens a DC. Each open DC stands in one table with
 * its window, and EndPaint, ReleaseDC and ReleaseWindowDCs find it there to close it. Ending a
 * paint or releasing a window's DC marks the screen dirty, which PresentIfDirty acts on.
 */
#include "core/user32/Paint.h"

#include <map>

#include "core/user32/MessageQueue.h"
#include "core/user32/Screen.h"
#include "core/user32/WindowTable.h"
#include "platform/Host.h"

namespace platform::user32 {
namespace {

// DCs handed out by GetDC and BeginPaint, with their window (null: the screen).
std::map<HDC, HWND>& OpenDCs() {
    static std::map<HDC, HWND> dcs;
    return dcs;
}

HDC WindowDC(Window& window) {
    RECT clip{0, 0, window.store->width, window.store->height};
    // Origin and clip cover the whole store. If no DC can be made, nothing is recorded and the
    // caller gets null.
    HDC dc = gdi::CreateSurfaceDC(window.store, POINT{0, 0}, clip);
    if (dc != nullptr)
        OpenDCs()[dc] = window.handle;
    return dc;
}

void CloseDC(HDC dc) {
    OpenDCs().erase(dc);
    gdi::DestroySurfaceDC(dc);
}

}  // namespace

HWND TakeWindowToPaint() {
    for (HWND handle : ZOrder()) {
        Window* w = Find(handle);
        if (w->paintPending && IsShown(*w)) {
            // Only the paint flag goes; erasePending stays set so that BeginPaint can still send
            // WM_ERASEBKGND.
            w->paintPending = false;
            return handle;
        }
    }
    return nullptr;
}

void PresentIfDirty() {
    // A window that waits for its first paint would show as an empty rectangle: it is painted first (the
    // loop synthesises its WM_PAINT before it waits), then the screen is presented.
    for (HWND handle : ZOrder()) {
        const Window* w = Find(handle);
        if (w->paintPending && IsShown(*w))
            return;
    }
    // Asked only after the loop found no waiting window, so an early return leaves the dirty mark
    // for a later call.
    if (TakeScreenDirty())
        user32::ComposeAndPresent();
}

void ReleaseWindowDCs(HWND window) {
    // Collected first, because CloseDC erases from the map and would invalidate the iterator of
    // the loop.
    std::vector<HDC> owned;
    for (auto& [dc, w] : OpenDCs()) {
        if (w == window)
            owned.push_back(dc);
    }
    for (HDC dc : owned) CloseDC(dc);
}

}  // namespace platform::user32

using namespace platform::user32;

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    (void)rect;  // the update region is always the whole client area
    if (hwnd == nullptr) {
        for (HWND each : ZOrder()) InvalidateRect(each, nullptr, erase);
        return TRUE;
    }
    Window* window = FindLocal(hwnd);
    if (window == nullptr)
        return FALSE;
    window->paintPending = true;
    // An erase request lasts until BeginPaint: a later call with erase FALSE does not cancel it.
    window->erasePending = window->erasePending || erase != FALSE;
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    Window* window = FindLocal(hwnd);
    if (window == nullptr)
        return FALSE;
    if (window->paintPending && window->visible) {
        // Cleared before the direct send, so the loop does not paint the same window a second
        // time.
        window->paintPending = false;
        SendMessageW(window->handle, WM_PAINT, 0, 0);
    }
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    Window* window = FindLocal(hwnd);
    if (window == nullptr || ps == nullptr)
        return nullptr;
    HWND handle = window->handle;
    *ps = PAINTSTRUCT{};
    ps->hdc = WindowDC(*window);
    ps->rcPaint = RECT{0, 0, window->store->width, window->store->height};
    bool erase = window->erasePending;
    // Both flags are cleared before WM_ERASEBKGND goes out, so an InvalidateRect made by its
    // handler stays pending.
    window->paintPending = false;
    window->erasePending = false;
    if (erase && ps->hdc != nullptr) {
        // A handler that returns 0 has not erased the background, so fErase tells the program to
        // do it.
        ps->fErase = SendMessageW(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) == 0;
    }
    return ps->hdc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps == nullptr)
        return FALSE;
    auto open = OpenDCs().find(ps->hdc);
    if (open == OpenDCs().end() || Find(hwnd) == nullptr || open->second != Find(hwnd)->handle)
        return FALSE;
    CloseDC(ps->hdc);
    MarkScreenDirty();
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
    if (hwnd == nullptr) {
        // The screen's DC: a scratch surface of the screen's size. Programs only make compatible DCs from it.
        static Window screen;
        platform::Host& host = platform::CurrentHost();
        if (screen.store == nullptr)
            screen.store = std::make_shared<platform::gdi::Surface>();
        // Read on each call, so the scratch surface follows a change of screen size.
        screen.rect = RECT{0, 0, host.ScreenWidth(), host.ScreenHeight()};
        ResizeStore(screen);
        return WindowDC(screen);
    }
    Window* window = FindLocal(hwnd);
    if (window == nullptr)
        return nullptr;
    return WindowDC(*window);
}

int WINAPI ReleaseDC(HWND hwnd, HDC dc) {
    auto open = OpenDCs().find(dc);
    if (open == OpenDCs().end())
        return 0;
    // A null window skips the ownership check.
    if (hwnd != nullptr) {
        Window* window = Find(hwnd);
        if (window == nullptr || window->handle != open->second)
            return 0;
    }
    // Read now, because CloseDC erases the entry that `open` points to.
    bool onWindow = open->second != nullptr;
    CloseDC(dc);
    if (onWindow)
        MarkScreenDirty();
    return 1;
}
