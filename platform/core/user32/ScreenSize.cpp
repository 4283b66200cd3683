// The device screen's size when it changes (a host window that the screen follows): the windows that
// covered the work area are laid over the new one, the menu bar moved to the new bottom row, so the
// program sees a WM_SIZE of its main window and nothing else changes.
#include <algorithm>

#include "core/user32/Pollers.h"
#include "core/user32/WindowTable.h"
#include "win32/aygshell.h"

namespace platform::user32 {
namespace {

struct Known {
    const Host* host = nullptr;
    int width = 0, height = 0;
};
Known g_known;

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void Relayout(int oldWidth, int oldHeight, int width, int height) {
    const RECT oldWork{0, SHELL_TOPBAR_HEIGHT, oldWidth, oldHeight};
    const RECT oldBar{0, oldHeight - SHELL_MENUBAR_HEIGHT, oldWidth, oldHeight};
    for (HWND handle : ZOrder()) {
        Window* w = Find(handle);
        if (w == nullptr || w->kind == WindowKind::Remote || (w->style & WS_CHILD) != 0) {
            continue;
        }
        if (w->kind == WindowKind::MenuBar && Same(w->rect, oldBar)) {
            MoveWindow(handle, 0, height - SHELL_MENUBAR_HEIGHT, width, SHELL_MENUBAR_HEIGHT, TRUE);
        } else if (Same(w->rect, oldWork)) {
            MoveWindow(handle, 0, SHELL_TOPBAR_HEIGHT, width, std::max(0, height - SHELL_TOPBAR_HEIGHT),
                       TRUE);
        }
    }
    MarkScreenDirty();
}

// Compares the host's screen with the size the windows were laid out for; lays them out again when it
// changed. The first look at a host only remembers its size.
bool FollowScreenSize() {
    Host& host = CurrentHost();
    const int width = host.ScreenWidth(), height = host.ScreenHeight();
    if (g_known.host != &host) {
        g_known = {&host, width, height};
        return false;
    }
    if (width == g_known.width && height == g_known.height) {
        return false;
    }
    const Known old = g_known;
    g_known.width = width;
    g_known.height = height;
    Relayout(old.width, old.height, width, height);
    return true;
}

}  // namespace
}  // namespace platform::user32

using namespace platform;

BOOL WINAPI SetScreenFollowsWindow(BOOL follow) {
    static const int poller = RegisterPoller([](Micros) { user32::FollowScreenSize(); });
    (void)poller;
    user32::FollowScreenSize();  // the size the windows have now, before the host changes it
    CurrentHost().SetScreenFollowsWindow(follow != FALSE);
    return user32::FollowScreenSize() ? TRUE : FALSE;
}
