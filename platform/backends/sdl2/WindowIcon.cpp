#include "backends/sdl2/WindowIcon.h"

#include <SDL.h>
#include <SDL_syswm.h>  // brings in Xlib, so it stays in this file

#include <algorithm>

namespace platform::sdl2 {
namespace {

bool Whole(const IconPicture& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.rgba.size() ==
               static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
}

void GiveSdl(SDL_Window* window, const IconPicture& picture) {
    // SDL copies the pixels into the window's property, so the surface can borrow them.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(picture.rgba.data()), picture.width,
                                           picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

#if defined(SDL_VIDEO_DRIVER_X11)
// _NET_WM_ICON: for each picture its width and height, then its pixels as ARGB, each in a `long` (the
// format-32 convention of Xlib, whatever the size of long).
void SetNetWmIcon(SDL_Window* window, const std::vector<IconPicture>& pictures) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr) {
        return;
    }
    std::vector<unsigned long> data;
    for (const IconPicture& picture : pictures) {
        if (!Whole(picture)) {
            continue;
        }
        data.push_back(static_cast<unsigned long>(picture.width));
        data.push_back(static_cast<unsigned long>(picture.height));
        for (size_t i = 0; i < picture.rgba.size(); i += 4) {
            const uint8_t* p = &picture.rgba[i];
            data.push_back((static_cast<unsigned long>(p[3]) << 24) |
                           (static_cast<unsigned long>(p[0]) << 16) |
                           (static_cast<unsigned long>(p[1]) << 8) | p[2]);
        }
    }
    if (data.empty()) {
        return;
    }
    Display* display = info.info.x11.display;
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    const Atom cardinal = XInternAtom(display, "CARDINAL", False);
    XChangeProperty(display, info.info.x11.window, property, cardinal, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(display);
}
#endif

}  // namespace

void SetWindowIcon(SDL_Window* window, const std::vector<IconPicture>& pictures) {
    const auto largest = std::max_element(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) {
        return a.width * a.height < b.width * b.height;
    });
    if (window == nullptr || largest == pictures.end() || !Whole(*largest)) {
        return;
    }
    GiveSdl(window, *largest);
#if defined(SDL_VIDEO_DRIVER_X11)
    SetNetWmIcon(window, pictures);
#endif
}

}  // namespace platform::sdl2
