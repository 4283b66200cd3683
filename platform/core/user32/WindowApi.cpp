// The window functions of user32: classes, creation, destruction, placement, foreground and FindWindowW.
#include <map>
#include <set>

#include "core/runtime/Utf8.h"
#include "core/user32/Input.h"
#include "core/user32/Paint.h"
#include "core/user32/Timers.h"
#include "core/user32/WindowTable.h"
#include "platform/Host.h"

namespace platform::user32 {
namespace {

// A registered class. Once the record is in the map, `wc.lpszClassName` points at the text that
// `name` owns.
struct ClassRecord {
    WNDCLASSW wc;
    std::wstring name;
    ATOM atom;
};

// Keyed by class name. Map nodes do not move, so pointers to the records stay valid while more
// classes are registered.
std::map<std::wstring, ClassRecord>& Classes() {
    static std::map<std::wstring, ClassRecord> classes;
    return classes;
}

// `name` is either text, compared exactly and with case, or an atom carried in the pointer's low
// word.
const ClassRecord* FindClass(LPCWSTR name) {
    for (auto& [key, record] : Classes()) {
        if (IS_INTRESOURCE(name) ? record.atom == LOWORD(name) : key == name)
            return &record;
    }
    return nullptr;
}

// A default x replaces y as well, and a default width replaces the height, whatever was passed for
// them. A child's position is turned from parent to screen coordinates: a child at (5, 5) in a
// parent at (10, 40) lands at (15, 45). Negative sizes become 0.
RECT Placement(int x, int y, int width, int height, DWORD style, const Window* parent) {
    RECT work = WorkArea();
    if (x == CW_USEDEFAULT) {
        x = work.left;
        y = work.top;
    }
    if (width == CW_USEDEFAULT) {
        width = work.right - work.left;
        height = work.bottom - work.top;
    }
    if ((style & WS_CHILD) != 0 && parent != nullptr) {
        x += parent->rect.left;
        y += parent->rect.top;
    }
    return RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
}

// The instance names this process holds; asking the host again would be pointless.
std::set<std::string>& ClaimedInstances() {
    static std::set<std::string> claimed;
    return claimed;
}

HWND RemoteWindow(const std::string& key) {
    for (HWND handle : ZOrder()) {
        if (Find(handle)->kind == WindowKind::Remote && Find(handle)->instanceKey == key)
            return handle;
    }
    Window& remote = NewWindow(WindowKind::Remote);
    remote.instanceKey = key;
    return remote.handle;
}

}  // namespace

// Makes a window without a registered class. No WM_CREATE is sent, and the window is visible at
// once with its first paint pending.
HWND CreateInternalWindow(WindowKind kind, WNDPROC proc, const std::wstring& title, RECT rect, HWND owner,
                          DWORD style, DWORD exStyle) {
    Window& w = NewWindow(kind);
    w.proc = proc;
    w.title = title;
    w.rect = rect;
    w.owner = owner;
    w.style = style;
    w.exStyle = exStyle;
    w.visible = true;
    w.paintPending = true;
    // The store takes its size from the window, so the rectangle has to be set before this call.
    ResizeStore(w);
    MarkScreenDirty();
    return w.handle;
}

HWND FindRemoteOrClaim(LPCWSTR className, LPCWSTR windowName) {
    // The key is both names with a line break between them, a null name counting as empty: class
    // "A" without a title gives "A" and a line break.
    std::string key =
        Utf8(className != nullptr ? className : L"") + "\n" + Utf8(windowName != nullptr ? windowName : L"");
    // A name held by this process cannot belong to another one, so there is no remote window to
    // return.
    if (ClaimedInstances().count(key) != 0)
        return nullptr;
    if (CurrentHost().ClaimInstance(key) == InstanceClaim::Claimed) {
        ClaimedInstances().insert(key);
        return nullptr;
    }
    return RemoteWindow(key);
}

}  // namespace platform::user32

using namespace platform::user32;

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
    static ATOM nextAtom = 0xC000;
    // Class names must be text and unique: an atom in place of the name, or a name already
    // registered, gives 0.
    if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
        IS_INTRESOURCE(wc->lpszClassName) || FindClass(wc->lpszClassName) != nullptr) {
        return 0;
    }
    ClassRecord record{*wc, wc->lpszClassName, nextAtom++};
    auto& stored = Classes().emplace(record.name, record).first->second;
    // The map holds a copy of the record, so the pointer is moved to that copy's own string; the
    // caller's text need not outlive this call.
    stored.wc.lpszClassName = stored.name.c_str();
    // Cleared so that no pointer to the caller's menu name is kept.
    stored.wc.lpszMenuName = nullptr;
    return stored.atom;
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
    const ClassRecord* cls = className != nullptr ? FindClass(className) : nullptr;
    Window* parentWindow = parent != nullptr ? Find(parent) : nullptr;
    // A null parent is allowed, but a parent handle that finds no window makes the creation fail.
    if (cls == nullptr || (parent != nullptr && parentWindow == nullptr))
        return nullptr;
    Window& w = NewWindow(WindowKind::Normal);
    w.className = cls->name;
    w.title = windowName != nullptr ? windowName : L"";
    w.proc = cls->wc.lpfnWndProc;
    w.background = cls->wc.hbrBackground;
    w.style = style;
    w.exStyle = exStyle;
    w.owner = parentWindow != nullptr ? parentWindow->handle : nullptr;
    w.rect = Placement(x, y, width, height, style, parentWindow);
    ResizeStore(w);
    w.visible = (style & WS_VISIBLE) != 0;
    w.paintPending = w.erasePending = w.visible;
    // The handle is copied because the WM_CREATE handler may destroy the window; `w` must not be
    // used after the message is sent.
    HWND handle = w.handle;
    // The initialisers follow the member order of CREATESTRUCTW: height before width, and y before
    // x. They come from the placed rectangle, so the handler sees real numbers where the caller
    // passed CW_USEDEFAULT.
    CREATESTRUCTW cs{param,
                     instance,
                     menu,
                     parent,
                     static_cast<int>(w.rect.bottom - w.rect.top),
                     static_cast<int>(w.rect.right - w.rect.left),
                     static_cast<int>(w.rect.top),
                     static_cast<int>(w.rect.left),
                     static_cast<LONG>(style),
                     windowName,
                     className,
                     exStyle};
    // A handler refuses the creation by returning -1. The window then goes through the full
    // DestroyWindow, so its procedure also gets WM_DESTROY.
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (Find(handle) == nullptr)
        return nullptr;  // it destroyed itself while being created
    MarkScreenDirty();
    return handle;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    Window* window = Find(hwnd);
    if (window == nullptr || window->destroying)
        return FALSE;
    HWND handle = window->handle;
    // Set before any message is sent, so a DestroyWindow call for the same window from its
    // WM_DESTROY handler returns FALSE and does not start over.
    window->destroying = true;
    MarkScreenDirty();
    // A remote window only stands for one in another process, so no message is sent to it.
    if (window->kind != WindowKind::Remote)
        SendMessageW(handle, WM_DESTROY, 0, 0);
    // Owned windows go after their owner has seen WM_DESTROY, and take their own owned windows
    // with them. Each handle is looked up again, because an earlier round or a handler may already
    // have removed it.
    for (HWND other : ZOrder()) {
        if (Window* w = Find(other); w != nullptr && w->owner == handle)
            DestroyWindow(other);
    }
    // Timers, DCs and the stylus capture are dropped by handle before the window is erased, so
    // that none of them is left naming a window that is gone.
    Timers().KillAll(handle);
    ReleaseWindowDCs(handle);
    ReleaseStylusCapture(handle);
    EraseWindow(handle);
    return TRUE;
}

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    Window* window = Find(hwnd);
    if (window == nullptr)
        return 0;
    switch (msg) {
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_ERASEBKGND: {
            // Without a class brush the answer is 0, which BeginPaint passes on to the program as
            // fErase.
            if (window->background == nullptr)
                return 0;
            RECT client{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
            FillRect(reinterpret_cast<HDC>(wParam), &client, window->background);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The empty paint still matters: BeginPaint sends the pending WM_ERASEBKGND, so a
            // window that draws nothing gets its background.
            if (BeginPaint(hwnd, &ps) != nullptr)
                EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            return 0;
    }
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmdShow) {
    Window* window = FindLocal(hwnd);
    if (window == nullptr)
        return FALSE;
    bool wasVisible = window->visible;
    window->visible = cmdShow != SW_HIDE;
    // Only the change from hidden to visible asks for a paint; showing a visible window again
    // changes nothing.
    if (window->visible && !wasVisible)
        window->paintPending = window->erasePending = true;
    if (window->visible != wasVisible)
        MarkScreenDirty();
    // The result is the earlier visibility, not success: showing a hidden window returns FALSE.
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    Window* window = FindLocal(hwnd);
    if (window == nullptr)
        return FALSE;
    // Kept to tell a move from a resize: a 100 by 50 window moved elsewhere at the same size gets
    // no WM_SIZE.
    RECT old = window->rect;
    window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // The store is resized before WM_SIZE is sent, so a handler that draws finds it in its new
    // size.
    ResizeStore(*window);
    MarkScreenDirty();
    if (repaint)
        InvalidateRect(hwnd, nullptr, TRUE);
    bool resized = old.right - old.left != window->rect.right - window->rect.left ||
                   old.bottom - old.top != window->rect.bottom - window->rect.top;
    if (resized)
        SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(std::max(width, 0), std::max(height, 0)));
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* window = FindLocal(hwnd);
    if (window == nullptr || rect == nullptr)
        return FALSE;
    *rect = window->rect;
    return TRUE;
}

// No frame is subtracted: the client area has the size of the window rectangle, moved to (0, 0).
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Window* window = FindLocal(hwnd);
    if (window == nullptr || rect == nullptr)
        return FALSE;
    *rect = RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    Window* window = FindLocal(hwnd);
    // FALSE from the moment DestroyWindow starts, although the window can still be found while it
    // handles WM_DESTROY.
    return window != nullptr && !window->destroying ? TRUE : FALSE;
}

HWND WINAPI GetForegroundWindow(void) {
    return Foreground();
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    Window* window = Find(hwnd);
    if (window == nullptr || window->destroying)
        return FALSE;
    if (window->kind == WindowKind::Remote) {
        // Only the host can raise another process's window, so its answer is the result and the
        // local order stays as it is.
        return platform::CurrentHost().RaiseOtherInstance(window->instanceKey) ? TRUE : FALSE;
    }
    BringToFront(window->handle);
    return TRUE;
}

// Local windows first. When none matches, the name is claimed from the host for this process: the
// check and the claim are one step, so of two programs started at once only one finds nothing. A
// name held by another process gives a handle that stands for that process's window; SetForegroundWindow
// on it asks that process to come to the front.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    // ZOrder runs bottom to top, so the lowest of several matching windows is returned.
    for (HWND handle : ZOrder()) {
        Window* w = Find(handle);
        bool topLevel =
            w->owner == nullptr && (w->kind == WindowKind::Normal || w->kind == WindowKind::Dialog);
        if (!topLevel || w->destroying)
            continue;
        if (className != nullptr && !IS_INTRESOURCE(className) && w->className != className)
            continue;
        // A null title matches any window; otherwise the whole title must be equal, case included.
        if (windowName != nullptr && w->title != windowName)
            continue;
        return handle;
    }
    return FindRemoteOrClaim(className, windowName);
}
