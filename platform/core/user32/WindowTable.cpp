/*
 * Keeps the process-wide table of window records, looked up by handle, next to a separate list
 * that holds their stacking order. Creating a record enters it in both, and erasing takes it out
 * of both. Ownership is stored as a handle in each record, so questions about owners walk from
 * record to record through the table. Changes to the order or removal of a window set a shared
 * dirty flag, which the code that composes the screen collects and clears in one call.
 */
#include "core/user32/WindowTable.h"

#include <algorithm>
#include <map>

#include "platform/Host.h"

namespace platform::user32 {
namespace {

// Both containers must name the same windows: Foreground looks up each zOrder entry and uses the
// result without a null check.
struct Registry {
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<HWND> zOrder;  // bottom to top
    uintptr_t nextSerial = 1;
    bool screenDirty = false;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Handles are even numbers well away from small integers and from each other's neighbours, so that the
// lowest bit is free for SetForegroundWindow's "with owned windows" form.
constexpr uintptr_t kHandleBase = 0x10000;
// The first serial, 1, gives handle 0x10010; 0x10011 finds the same record, as Find masks the
// lowest bit.
constexpr uintptr_t kHandleStep = 0x10;

bool IsOwnedBy(HWND window, HWND owner) {
    // Climbs the owner chain and ends at a window without an owner or at an owner whose record is
    // gone.
    for (Window* w = Find(window); w != nullptr && w->owner != nullptr; w = Find(w->owner)) {
        if (w->owner == owner)
            return true;
    }
    return false;
}

}  // namespace

Window* Find(HWND handle) {
    auto key = reinterpret_cast<uintptr_t>(handle) & ~uintptr_t{1};
    auto& windows = TheRegistry().windows;
    auto found = windows.find(key);
    return found == windows.end() ? nullptr : found->second.get();
}

Window* FindLocal(HWND handle) {
    Window* window = Find(handle);
    return window != nullptr && window->kind != WindowKind::Remote ? window : nullptr;
}

bool IsShown(const Window& window) {
    return window.visible && !window.destroying && window.kind != WindowKind::Remote;
}

Window& NewWindow(WindowKind kind) {
    auto& registry = TheRegistry();
    uintptr_t key = kHandleBase + kHandleStep * registry.nextSerial++;
    auto window = std::make_unique<Window>();
    window->handle = reinterpret_cast<HWND>(key);
    window->kind = kind;
    window->store = std::make_shared<gdi::Surface>();
    // Taken before the move below empties the pointer. The map holds pointers, so the reference
    // stays good until EraseWindow, whatever else is added.
    Window& result = *window;
    registry.windows.emplace(key, std::move(window));
    registry.zOrder.push_back(result.handle);
    return result;
}

void EraseWindow(HWND handle) {
    auto& registry = TheRegistry();
    std::erase(registry.zOrder, handle);
    registry.windows.erase(reinterpret_cast<uintptr_t>(handle));
    registry.screenDirty = true;
}

std::vector<HWND> ZOrder() {
    // Returns a copy, so a caller may create or erase windows while going through it.
    return TheRegistry().zOrder;
}

void BringToFront(HWND handle) {
    auto& order = TheRegistry().zOrder;
    std::vector<HWND> moved;
    std::vector<HWND> rest;
    // With A, B, C, D from the bottom and B owned by A, raising A gives C, D, A, B.
    for (HWND w : order) (w == handle || IsOwnedBy(w, handle) ? moved : rest).push_back(w);
    if (moved.empty())
        return;
    rest.insert(rest.end(), moved.begin(), moved.end());
    // Raising what is already on top costs no new composition.
    if (rest != order) {
        order = std::move(rest);
        MarkScreenDirty();
    }
}

HWND Foreground() {
    auto& order = TheRegistry().zOrder;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Window* w = Find(*it);
        bool application = w->kind == WindowKind::Normal || w->kind == WindowKind::Dialog ||
                           w->kind == WindowKind::MessageBox;
        if (application && w->visible && !w->destroying && (w->style & WS_CHILD) == 0)
            return w->handle;
    }
    return nullptr;
}

HWND MainWindow() {
    // Keys grow with each creation, so the map's order visits the oldest window first. Hidden
    // windows count too.
    for (auto& [key, w] : TheRegistry().windows) {
        if (w->kind == WindowKind::Normal && w->owner == nullptr && !w->destroying)
            return w->handle;
    }
    return nullptr;
}

bool AcceptsInput(const Window& window) {
    // A dialog is a window of its own: its disabled owner does not block it, but it blocks what it owns.
    for (const Window* w = &window; w != nullptr; w = w->owner != nullptr ? Find(w->owner) : nullptr) {
        // Tested before the kind, so a disabled dialog refuses input for itself and for what it
        // owns.
        if (w->disabled > 0 || w->destroying)
            return false;
        if (w->kind == WindowKind::Dialog || w->kind == WindowKind::MessageBox)
            return true;
    }
    return true;
}

void ResizeStore(Window& window) {
    int width = std::max(0, static_cast<int>(window.rect.right - window.rect.left));
    int height = std::max(0, static_cast<int>(window.rect.bottom - window.rect.top));
    gdi::Surface& store = *window.store;
    if (store.width == width && store.height == height)
        return;
    // Resized in place, so a DC made on the store before keeps drawing on it.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < std::min(height, store.height); ++y) {
        for (int x = 0; x < std::min(width, store.width); ++x) {
            // Old and new rows differ in length: going from width 4 to 6, pixel (1,1) moves from
            // index 5 to 7. Newly exposed pixels stay zero.
            pixels[static_cast<size_t>(y) * width + x] =
                store.pixels[static_cast<size_t>(y) * store.width + x];
        }
    }
    store.width = width;
    store.height = height;
    store.pixels = std::move(pixels);
    gdi::MarkRows(store, 0, height);
}

void MarkScreenDirty() {
    TheRegistry().screenDirty = true;
}

bool TakeScreenDirty() {
    // Reading clears the flag, so several marks between two calls are reported once.
    bool dirty = TheRegistry().screenDirty;
    TheRegistry().screenDirty = false;
    return dirty;
}

RECT WorkArea() {
    Host& host = CurrentHost();
    return RECT{0, SHELL_TOPBAR_HEIGHT, host.ScreenWidth(), host.ScreenHeight()};
}

}  // namespace platform::user32
