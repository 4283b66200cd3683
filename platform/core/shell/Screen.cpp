// The device screen: every visible window's backing store, bottom to top, under a top bar that shows the
// foreground window's title and, for a dialog that asks for one, an OK button.
#include <algorithm>
#include <memory>

#include "Shell.h"
#include "core/gdi32/Surface.h"
#include "core/user32/Windows.h"

namespace platform::shell {
namespace {

constexpr COLORREF kTopBarColour = RGB(0, 40, 110);
constexpr COLORREF kTopBarText = RGB(255, 255, 255);
constexpr COLORREF kScreenBackground = RGB(0, 0, 0);
constexpr int kTitleIndent = 6;

// Kept from stylus down to stylus up. `inBar` claims the rest of the gesture for the bar, and
// `onOk` remembers that it began on the OK button.
struct TopBarPress {
    bool inBar = false;
    bool onOk = false;
};
TopBarPress g_press;

std::shared_ptr<gdi::Surface>& Screen() {
    static auto screen = std::make_shared<gdi::Surface>();
    return screen;
}

// Copies the part of the window's store that lies on the screen. A window at left -5 with a store
// 20 wide gives x0 = 0 and x1 = 15 on a wider screen, and each row is then read from store column
// 5.
void Blit(gdi::Surface& screen, const user32::Window& w) {
    const gdi::Surface& store = *w.store;
    int x0 = std::max<int>(0, w.rect.left), x1 = std::min<int>(screen.width, w.rect.left + store.width);
    int y0 = std::max<int>(0, w.rect.top), y1 = std::min<int>(screen.height, w.rect.top + store.height);
    for (int y = y0; y < y1; ++y) {
        const uint32_t* from =
            &store.pixels[static_cast<size_t>(y - w.rect.top) * store.width + (x0 - w.rect.left)];
        std::copy(from, from + std::max(0, x1 - x0),
                  &screen.pixels[static_cast<size_t>(y) * screen.width + x0]);
    }
}

// The foreground window if its caption carries an OK button.
HWND OkButtonOwner() {
    // Looked up afresh on each call, so drawing, press and release each see the window that is in
    // front at that moment.
    user32::Window* w = user32::Find(user32::Foreground());
    return w != nullptr && (w->exStyle & WS_EX_CAPTIONOKBTN) != 0 ? w->handle : nullptr;
}

void DrawTopBar(const std::wstring& title, bool okButton) {
    auto& screen = Screen();
    // The bar is cut to the screen's height when the screen is shorter than the bar.
    RECT bar{0, 0, screen->width, std::min(SHELL_TOPBAR_HEIGHT, screen->height)};
    HDC dc = gdi::CreateSurfaceDC(screen, POINT{0, 0}, bar);
    if (dc == nullptr)
        return;
    HBRUSH background = CreateSolidBrush(kTopBarColour);
    FillRect(dc, &bar, background);
    DeleteObject(background);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetTextColor(dc, kTopBarText);
    SetBkMode(dc, TRANSPARENT);
    RECT ok = OkButtonRect(screen->width);
    // The title stops 2 pixels short of the button, so a long one does not run under the OK
    // outline.
    RECT text{kTitleIndent, 0, okButton ? ok.left - 2 : bar.right - 2, bar.bottom};
    DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (okButton) {
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        // The outline is four filled strips, each one pixel thick. Right and bottom edges are
        // exclusive, hence the `- 1` on the far sides.
        RECT edges[4] = {{ok.left, ok.top, ok.right, ok.top + 1},
                         {ok.left, ok.bottom - 1, ok.right, ok.bottom},
                         {ok.left, ok.top, ok.left + 1, ok.bottom},
                         {ok.right - 1, ok.top, ok.right, ok.bottom}};
        for (RECT& edge : edges) FillRect(dc, &edge, white);
        DrawTextW(dc, L"OK", 2, &ok, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
    gdi::DestroySurfaceDC(dc);
}

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// Drawing and hit testing both take the button from here, so they agree. On a screen 240 wide it
// spans x 206 to 236, with 3 pixels of bar above and below.
RECT OkButtonRect(int screenWidth) {
    return RECT{screenWidth - 34, 3, screenWidth - 4, SHELL_TOPBAR_HEIGHT - 3};
}

void ComposeAndPresent() {
    Host& host = CurrentHost();
    auto& screen = *Screen();
    // The size is read from the host for every frame, so a changed screen size takes effect at the
    // next one.
    screen.width = std::max(0, host.ScreenWidth());
    screen.height = std::max(0, host.ScreenHeight());
    screen.pixels.assign(static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height),
                         gdi::PixelOf(kScreenBackground));
    // Later windows overwrite earlier ones, which is why the order must run from bottom to top.
    // The top bar is drawn after them all and covers any window that reaches into its rows.
    for (HWND handle : user32::ZOrder()) {
        const user32::Window& w = *user32::Find(handle);
        if (w.visible && !w.destroying && w.kind != user32::WindowKind::Remote)
            Blit(screen, w);
    }
    user32::Window* foreground = user32::Find(user32::Foreground());
    std::wstring title = foreground != nullptr ? foreground->title : L"";
    DrawTopBar(title, OkButtonOwner() != nullptr);
    host.Present(ScreenImage{screen.width, screen.height, screen.pixels.data()}, title);
}

// True means the bar took the event and no window may see it. user32 asks here before it looks for
// a target window.
bool TopBarStylus(const InputEvent& event) {
    RECT ok = OkButtonRect(CurrentHost().ScreenWidth());
    switch (event.kind) {
        case InputEvent::Kind::StylusDown:
            if (event.y >= SHELL_TOPBAR_HEIGHT)
                return false;
            g_press = TopBarPress{true, OkButtonOwner() != nullptr && Inside(ok, event.x, event.y)};
            return true;
        case InputEvent::Kind::StylusUp: {
            if (!g_press.inBar)
                return false;
            // A tap counts only when both press and release fall on the button; sliding off it
            // before lifting cancels.
            bool tapped = g_press.onOk && Inside(ok, event.x, event.y);
            g_press = TopBarPress{};
            // The owner is looked up again because the foreground window may have changed since
            // the press. Without an owner the release is still taken, but nothing is posted.
            HWND owner = OkButtonOwner();
            user32::Window* w = user32::Find(owner);
            if (tapped && w != nullptr && user32::AcceptsInput(*w))
                PostMessageW(owner, WM_COMMAND, IDOK, 0);
            return true;
        }
        default:
            // Moves belong to the bar while a press that began there lasts, so a drag out of the
            // bar does not reach the window below.
            return g_press.inBar;
    }
}

}  // namespace platform::shell
