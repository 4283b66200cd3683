/*
 * Finds the X connection behind an SDL window and keeps its descriptor for poll() and its Display
 * for the pending check. Without X11 both stay unset, so valid() is false and EventsPending()
 * reports nothing.
 */
#include "backends/sdl2/DisplaySocket.h"

#include <SDL.h>
#include <SDL_syswm.h>  // brings in Xlib, so it stays in this file

namespace platform::sdl2 {

DisplaySocket DisplaySocket::Of(SDL_Window* window) {
    DisplaySocket socket;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the version is filled in first.
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        socket.display_ = info.info.x11.display;
        socket.fd_ = ConnectionNumber(info.info.x11.display);
    }
#else
    (void)window;
#endif
    return socket;
}

bool DisplaySocket::EventsPending() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    return display_ != nullptr && XPending(static_cast<Display*>(display_)) > 0;
#else
    return false;
#endif
}

}  // namespace platform::sdl2
