// The window's own icon, so that task bars and docks show the program's picture rather than a generic one.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace platform::sdl2 {

// One picture of the icon: non-premultiplied RGBA, 4 bytes a pixel, rows top to bottom.
struct IconPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Gives `window` every picture. SDL takes a single one (the largest is given to it); on X11 all of them
// then go into _NET_WM_ICON, where a desktop picks the size it draws.
void SetWindowIcon(SDL_Window* window, const std::vector<IconPicture>& pictures);

}  // namespace platform::sdl2
