// The menus from the keyboard: F10, or Alt pressed and released alone, puts the foreground window's menu
// bar into menu mode with its first button lit; Left and Right move along the bar, Down, Up or Enter open
// a drop-down button's pop-up (Enter sends a plain button's command), Up and Down move in the pop-up
// (a paging one turns its page with them),
// Enter chooses, Escape closes the pop-up and then the menu mode, and F10 or Alt leave at once.
#include "MenuState.h"

namespace platform::shell {
namespace {

constexpr unsigned kVkMenu = 0x12;  // Alt
constexpr unsigned kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkF10 = 0x79;

bool g_altAlone = false;  // Alt went down and nothing else came before it came up

// The menu bar of the foreground window, or null (a dialog in front has none).
HWND ForegroundBar() {
    const HWND front = user32::Foreground();
    for (HWND handle : user32::ZOrder()) {
        const user32::Window* w = user32::Find(handle);
        auto state = w != nullptr && w->kind == user32::WindowKind::MenuBar && !w->destroying
                         ? StateOf<MenuBarState>(handle)
                         : nullptr;
        if (state && state->owner == front)
            return handle;
    }
    return nullptr;
}

// The open pop-up menu, or null.
HWND OpenPopupWindow() {
    for (HWND handle : user32::ZOrder()) {
        const user32::Window* w = user32::Find(handle);
        if (w != nullptr && w->kind == user32::WindowKind::Popup && !w->destroying)
            return handle;
    }
    return nullptr;
}

void Highlight(HWND bar, MenuBarState& state, int button) {
    state.highlighted = button;
    InvalidateRect(bar, nullptr, FALSE);
}

// Opens the lit button's pop-up with its first item lit; a plain button's command is sent instead.
void Enter(HWND bar, MenuBarState& state) {
    const Button& button = state.buttons[static_cast<size_t>(state.highlighted)];
    if (!button.dropDown) {
        Highlight(bar, state, -1);
        PostMessageW(state.owner, WM_COMMAND, MAKEWPARAM(button.command, 0), 0);
        return;
    }
    if (HWND popup = OpenPopup(bar, state, state.highlighted)) {
        StateOf<PopupState>(popup)->highlighted = 0;
    }
}

int Step(int at, int by, int count) {
    return count == 0 ? -1 : ((at + by) % count + count) % count;
}

void BarKey(HWND bar, MenuBarState& state, unsigned key) {
    const int count = static_cast<int>(state.buttons.size());
    if (key == kVkLeft || key == kVkRight) {
        Highlight(bar, state, Step(state.highlighted, key == kVkLeft ? -1 : 1, count));
    } else if (key == kVkDown || key == kVkUp || key == VK_RETURN) {
        Enter(bar, state);
    } else if (key == VK_ESCAPE || key == kVkF10 || key == kVkMenu) {
        Highlight(bar, state, -1);
    }
}

void PopupKey(HWND popup, PopupState& menu, unsigned key) {
    auto bar = menu.bar != nullptr ? StateOf<MenuBarState>(menu.bar) : nullptr;
    const bool barMode = bar && bar->highlighted >= 0;
    if (key == kVkUp || key == kVkDown) {
        menu.highlighted = Step(menu.highlighted < 0 && key == kVkUp ? 0 : menu.highlighted,
                                key == kVkUp ? -1 : 1, static_cast<int>(menu.items.size()));
        ScrollIntoView(menu, menu.highlighted);  // a paging pop-up follows the keys
        InvalidateRect(popup, nullptr, FALSE);
    } else if (key == VK_RETURN && menu.highlighted >= 0) {
        const PopupItem chosen = menu.items[static_cast<size_t>(menu.highlighted)];
        const HWND owner = menu.owner;
        DestroyWindow(popup);
        if (bar)
            Highlight(menu.bar, *bar, -1);
        if ((chosen.flags & MF_POPUP) == 0)
            PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen.id, 0), 0);
    } else if (key == VK_ESCAPE) {
        DestroyWindow(popup);  // the bar stays in menu mode when it was in it
    } else if ((key == kVkLeft || key == kVkRight) && barMode) {
        const HWND barWindow = menu.bar;
        DestroyWindow(popup);
        Highlight(barWindow, *bar,
                  Step(bar->highlighted, key == kVkLeft ? -1 : 1, static_cast<int>(bar->buttons.size())));
        if (bar->buttons[static_cast<size_t>(bar->highlighted)].dropDown)
            Enter(barWindow, *bar);
    } else if (key == kVkF10 || key == kVkMenu) {
        const HWND barWindow = menu.bar;
        DestroyWindow(popup);
        if (bar)
            Highlight(barWindow, *bar, -1);
    }
}

// F10 on key-down; Alt on key-up when no other key came while it was held, as desktop menus do.
bool TogglesMenuMode(const InputEvent& event) {
    const bool down = event.kind == InputEvent::Kind::KeyDown;
    if (event.virtualKey == kVkMenu) {
        const bool alone = g_altAlone;
        g_altAlone = down;
        return !down && alone;
    }
    g_altAlone = false;
    return event.virtualKey == kVkF10 && down && !event.ctrl;
}

}  // namespace

bool MenuKey(const InputEvent& event) {
    const bool toggles = TogglesMenuMode(event);
    const bool down = event.kind == InputEvent::Kind::KeyDown;
    if (const HWND popup = OpenPopupWindow()) {
        if (auto menu = StateOf<PopupState>(popup); menu && (down || toggles))
            PopupKey(popup, *menu, toggles ? kVkF10 : event.virtualKey);
        return true;
    }
    const HWND bar = ForegroundBar();
    auto state = bar != nullptr ? StateOf<MenuBarState>(bar) : nullptr;
    if (!state || state->buttons.empty())
        return false;
    if (state->highlighted >= 0) {
        if (down || toggles)
            BarKey(bar, *state, toggles ? kVkF10 : event.virtualKey);
        return true;
    }
    if (toggles) {
        Highlight(bar, *state, 0);
        return true;
    }
    return event.virtualKey == kVkMenu;  // Alt itself is for the menus only
}

}  // namespace platform::shell
