// The pure parts of the SDL2 host: where the scaled device screen sits in the window, and how window
// positions and SDL keys become device input. No SDL types, so they are tested without a display.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::sdl2 {

// The device screen drawn `scale` times enlarged with its top-left at (left, top) of the window; the
// rest of the window is letterbox.
struct Viewport {
    int scale = 1;
    int left = 0;
    int top = 0;
    int width = 0;  // device-screen size
    int height = 0;
};

// The largest integer scale that fits the window (at least 1, then cropped), centred.
Viewport FitViewport(int windowWidth, int windowHeight, int screenWidth, int screenHeight);

// The window scale for a display: the largest whole factor that fits nine tenths of its usable area.
int InitialScale(int usableWidth, int usableHeight, int screenWidth, int screenHeight);

struct DevicePoint {
    int x = 0;
    int y = 0;
};

// A window position in device pixels; nothing when it lies in the letterbox.
std::optional<DevicePoint> ToDevice(const Viewport& view, int windowX, int windowY);
// The same, but pulled to the nearest screen pixel: for motion and release while the stylus is down.
DevicePoint ToDeviceClamped(const Viewport& view, int windowX, int windowY);

// The virtual-key code for an SDL key code; 0 for keys the device has no code for.
unsigned VirtualKeyOf(int32_t sdlKeycode);

}  // namespace platform::sdl2
