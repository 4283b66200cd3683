/*
 * Plain arithmetic between window and device pixels, and a mapping from SDL key codes to virtual
 * keys; nothing here keeps state. FitViewport produces the placement that ToDevice and
 * ToDeviceClamped invert, so a position must be converted with the viewport the screen was drawn
 * with. Both divide by its scale, which FitViewport keeps at 1 or more.
 */
#include "backends/sdl2/Sdl2Input.h"

#include <SDL.h>

#include <algorithm>

#include "win32/windows.h"

namespace platform::sdl2 {
namespace {

// Rounds down for positive b, where plain division rounds towards zero: -1 / 2 would be 0 and put
// a point just left of the screen in column 0, but this gives -1.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Virtual keys the program's layer does not declare but a keyboard has.
constexpr unsigned kVkTab = 0x09, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
                   kVkDelete = 0x2E, kVkF1 = 0x70;

}  // namespace

Viewport FitViewport(int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
    Viewport v;
    v.width = std::max(screenWidth, 1);
    v.height = std::max(screenHeight, 1);
    v.scale = std::max(1, std::min(windowWidth / v.width, windowHeight / v.height));
    // A 500x700 window and a 240x320 screen give scale 2, left 10 and top 30. In a window smaller
    // than the screen these offsets go negative, cropping both sides.
    v.left = (windowWidth - v.width * v.scale) / 2;
    v.top = (windowHeight - v.height * v.scale) / 2;
    return v;
}

int InitialScale(int usableWidth, int usableHeight, int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) {
        return 1;
    }
    // Usable 1920x1040 for 240x320: min(1728 / 240, 936 / 320) = min(7, 2) = 2.
    return std::max(1, std::min(usableWidth * 9 / 10 / screenWidth, usableHeight * 9 / 10 / screenHeight));
}

std::optional<DevicePoint> ToDevice(const Viewport& view, int windowX, int windowY) {
    const int x = FloorDiv(windowX - view.left, view.scale), y = FloorDiv(windowY - view.top, view.scale);
    if (x < 0 || y < 0 || x >= view.width || y >= view.height) {
        return std::nullopt;
    }
    return DevicePoint{x, y};
}

DevicePoint ToDeviceClamped(const Viewport& view, int windowX, int windowY) {
    const int x = FloorDiv(windowX - view.left, view.scale), y = FloorDiv(windowY - view.top, view.scale);
    // std::clamp needs a view at least 1x1, which FitViewport ensures.
    return DevicePoint{std::clamp(x, 0, view.width - 1), std::clamp(y, 0, view.height - 1)};
}

unsigned VirtualKeyOf(int32_t key) {
    // SDL's letter codes are lowercase ASCII, virtual keys uppercase.
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<unsigned>('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<unsigned>('0' + (key - SDLK_0));
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return kVkF1 + static_cast<unsigned>(key - SDLK_F1);
    }
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return kVkTab;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_LEFT:
            return kVkLeft;
        case SDLK_UP:
            return kVkUp;
        case SDLK_RIGHT:
            return kVkRight;
        case SDLK_DOWN:
            return kVkDown;
        case SDLK_DELETE:
            return kVkDelete;
        case SDLK_SLASH:     // the key of / and ? on US and UK keyboards
        case SDLK_QUESTION:  // a layout where ? is a key of its own
            return VK_OEM_2;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        default:
            return 0;
    }
}

}  // namespace platform::sdl2
