// The device screen: every visible window's backing store, bottom to top, under a top bar that shows the
// foreground window's title and, for a dialog that asks for one, an OK button.
#include "core/user32/Screen.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/gdi32/Surface.h"
#include "core/user32/WindowTable.h"

namespace platform::user32 {
namespace {

constexpr COLORREF kTopBarColour = RGB(0, 40, 110);
constexpr COLORREF kTopBarText = RGB(255, 255, 255);
constexpr COLORREF kScreenBackground = RGB(0, 0, 0);
constexpr int kTitleIndent = 6;

struct RowSpan {
    int top = 0, bottom = 0;
};

struct TopBarPress {
    bool inBar = false;
    bool onOk = false;
};
TopBarPress g_press;

// What was last presented. Only rows that differ from it are written again, and the host is told which.
std::shared_ptr<gdi::Surface>& Screen() {
    static auto screen = std::make_shared<gdi::Surface>();
    return screen;
}

// The top bar as last drawn: it covers the whole bar, so it depends only on its title, button and width.
struct TopBar {
    std::shared_ptr<gdi::Surface> pixels = std::make_shared<gdi::Surface>();
    std::wstring title;
    bool okButton = false;
    bool drawn = false;    // false: nothing could be drawn, the windows show through
    unsigned version = 0;  // one more at every redraw
};
TopBar g_bar;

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

// Row `y` of the windows alone, bottom to top over the background.
void ComposeRow(const std::vector<const user32::Window*>& shown, int y, int width, uint32_t* row) {
    std::fill(row, row + width, gdi::PixelOf(kScreenBackground));
    for (const user32::Window* w : shown) {
        const gdi::Surface& store = *w->store;
        const int top = w->rect.top, left = w->rect.left;
        if (y < top || y >= top + store.height)
            continue;
        const int x0 = std::max(0, left), x1 = std::min(width, left + store.width);
        if (x0 >= x1)
            continue;
        const uint32_t* from = &store.pixels[static_cast<size_t>(y - top) * store.width + (x0 - left)];
        std::copy(from, from + (x1 - x0), row + x0);
    }
}

std::vector<const user32::Window*> ShownWindows() {
    std::vector<const user32::Window*> shown;
    for (HWND handle : user32::ZOrder()) {
        const user32::Window& w = *user32::Find(handle);
        if (user32::IsShown(w))
            shown.push_back(&w);
    }
    return shown;
}

// The foreground window if its caption carries an OK button.
HWND OkButtonOwner() {
    user32::Window* w = user32::Find(user32::Foreground());
    return w != nullptr && (w->exStyle & WS_EX_CAPTIONOKBTN) != 0 ? w->handle : nullptr;
}

// Draws the top bar on `surface`, whose rows 0 ... SHELL_TOPBAR_HEIGHT hold it; false if it cannot.
bool DrawTopBar(const std::shared_ptr<gdi::Surface>& surface, const std::wstring& title, bool okButton) {
    RECT bar{0, 0, surface->width, std::min(SHELL_TOPBAR_HEIGHT, surface->height)};
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, bar);
    if (dc == nullptr)
        return false;
    HBRUSH background = CreateSolidBrush(kTopBarColour);
    FillRect(dc, &bar, background);
    DeleteObject(background);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetTextColor(dc, kTopBarText);
    SetBkMode(dc, TRANSPARENT);
    RECT ok = OkButtonRect(surface->width);
    RECT text{kTitleIndent, 0, okButton ? ok.left - 2 : bar.right - 2, bar.bottom};
    DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (okButton) {
        FrameRect(dc, &ok, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawTextW(dc, L"OK", 2, &ok, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
    gdi::DestroySurfaceDC(dc);
    return true;
}

// The bar's rows (as many as the screen has), drawn again only when what it shows has changed.
const TopBar& CurrentTopBar(int width, int height, const std::wstring& title, bool okButton) {
    gdi::Surface& bar = *g_bar.pixels;
    const int rows = std::min(SHELL_TOPBAR_HEIGHT, height);
    if (bar.width != width || bar.height != rows || g_bar.title != title || g_bar.okButton != okButton) {
        bar.width = width;
        bar.height = rows;
        bar.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
        g_bar.title = title;
        g_bar.okButton = okButton;
        g_bar.drawn = DrawTopBar(g_bar.pixels, title, okButton);
        ++g_bar.version;
    }
    return g_bar;
}

// The row of the top-most shown window at row `y` when that window covers the whole row, else null: the
// row as composed, without composing it (a large window's rows are most of the screen).
const uint32_t* WholeRowOf(const std::vector<const user32::Window*>& shown, int y, int width) {
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const user32::Window& w = **it;
        const gdi::Surface& store = *w.store;
        if (y < w.rect.top || y >= w.rect.top + store.height || w.rect.left >= width ||
            w.rect.left + store.width <= 0)
            continue;  // not on this row: the windows under it may be
        if (w.rect.left > 0 || w.rect.left + store.width < width)
            return nullptr;  // on the row, not across it: compose it
        return &store.pixels[static_cast<size_t>(y - w.rect.top) * store.width - w.rect.left];
    }
    return nullptr;
}

// Where a shown window was, and on which store, at the last compose.
struct Placed {
    HWND handle = nullptr;
    RECT rect{};
    const gdi::Surface* store = nullptr;
    int width = 0, height = 0;
    bool operator==(const Placed& o) const {
        return handle == o.handle && rect.left == o.rect.left && rect.top == o.rect.top &&
               rect.right == o.rect.right && rect.bottom == o.rect.bottom && store == o.store &&
               width == o.width && height == o.height;
    }
};

// The screen rows that may have changed since the last compose: all of them when a window moved,
// appeared, went, changed its store or its place in the z-order (or `whole`), else the rows the shown
// windows' stores were written in since. Comparing every row of a 1920 x 1080 screen 31 times a second
// took a sixth of the live precise view's cost.
RowSpan RowsToCompose(const std::vector<const user32::Window*>& shown, int height, bool whole) {
    static std::vector<Placed> last;
    std::vector<Placed> placed;
    RowSpan rows{height, 0};
    for (const user32::Window* w : shown) {
        gdi::Surface& store = *w->store;
        placed.push_back(Placed{w->handle, w->rect, &store, store.width, store.height});
        const auto [top, bottom] = gdi::TakeDirtyRows(store);
        const int64_t from = std::max<int64_t>(0, int64_t{w->rect.top} + std::min(top, store.height));
        const int64_t to = std::min<int64_t>(height, int64_t{w->rect.top} + std::min(bottom, store.height));
        if (from < to) {
            rows.top = std::min(rows.top, static_cast<int>(from));
            rows.bottom = std::max(rows.bottom, static_cast<int>(to));
        }
    }
    if (whole || placed != last)
        rows = RowSpan{0, height};
    last = std::move(placed);
    return rows;
}

// Composes rows `rows` into `screen`, keeping the rows that came out the same; returns the rows written.
std::optional<RowSpan> ComposeChangedRows(gdi::Surface& screen, const TopBar& bar,
                                          const std::vector<const user32::Window*>& shown, RowSpan rows) {
    std::vector<uint32_t> row(static_cast<size_t>(screen.width));
    std::optional<RowSpan> changed;
    for (int y = rows.top; y < rows.bottom; ++y) {
        const uint32_t* next = row.data();
        if (bar.drawn && y < bar.pixels->height)
            next = &bar.pixels->pixels[static_cast<size_t>(y) * screen.width];
        else if (const uint32_t* whole = WholeRowOf(shown, y, screen.width))
            next = whole;
        else
            ComposeRow(shown, y, screen.width, row.data());
        uint32_t* old = &screen.pixels[static_cast<size_t>(y) * screen.width];
        if (std::equal(next, next + screen.width, old))
            continue;
        std::copy(next, next + screen.width, old);
        changed = RowSpan{changed ? changed->top : y, y + 1};
    }
    return changed;
}

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

RECT OkButtonRect(int screenWidth) {
    return RECT{screenWidth - 34, 3, screenWidth - 4, SHELL_TOPBAR_HEIGHT - 3};
}

void ComposeAndPresent() {
    Host& host = CurrentHost();
    auto& screen = *Screen();
    const int width = std::max(0, host.ScreenWidth()), height = std::max(0, host.ScreenHeight());
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    static const Host* presentedTo = nullptr;  // rows are news to any other host
    const bool fresh = &host != presentedTo || screen.width != width || screen.height != height ||
                       screen.pixels.size() != count;
    presentedTo = &host;
    if (fresh) {
        screen.width = width;
        screen.height = height;
        screen.pixels.assign(count, gdi::PixelOf(kScreenBackground));
    }
    user32::Window* foreground = user32::Find(user32::Foreground());
    std::wstring title = foreground != nullptr ? foreground->title : L"";
    const TopBar& bar = CurrentTopBar(width, height, title, OkButtonOwner() != nullptr);
    static unsigned barComposed = 0;
    const std::vector<const user32::Window*> shown = ShownWindows();
    const RowSpan rows = RowsToCompose(shown, height, fresh || bar.version != barComposed);
    barComposed = bar.version;
    std::optional<RowSpan> changed = ComposeChangedRows(screen, bar, shown, rows);
    ScreenImage image{screen.width, screen.height, screen.pixels.data()};
    if (!fresh) {  // otherwise every row is news to the host
        image.changedTop = changed ? changed->top : 0;
        image.changedBottom = changed ? changed->bottom : 0;
    }
    host.Present(image, title);
}

void ComposeScreenAfresh(gdi::Surface& into) {
    Host& host = CurrentHost();
    into.width = std::max(0, host.ScreenWidth());
    into.height = std::max(0, host.ScreenHeight());
    into.pixels.assign(static_cast<size_t>(into.width) * static_cast<size_t>(into.height),
                       gdi::PixelOf(kScreenBackground));
    for (const user32::Window* w : ShownWindows()) Blit(into, *w);
    user32::Window* foreground = user32::Find(user32::Foreground());
    auto bar = std::make_shared<gdi::Surface>(into);
    if (DrawTopBar(bar, foreground != nullptr ? foreground->title : L"", OkButtonOwner() != nullptr))
        into.pixels = bar->pixels;
}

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
            bool tapped = g_press.onOk && Inside(ok, event.x, event.y);
            g_press = TopBarPress{};
            HWND owner = OkButtonOwner();
            user32::Window* w = user32::Find(owner);
            if (tapped && w != nullptr && user32::AcceptsInput(*w))
                PostMessageW(owner, WM_COMMAND, IDOK, 0);
            return true;
        }
        default:
            return g_press.inBar;
    }
}

}  // namespace platform::user32
