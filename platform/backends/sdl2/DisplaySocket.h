// The display server's socket under SDL's window, so the GUI thread can sleep in poll() on it and on the
// wake descriptor instead of in SDL's wait, which reads the display several times per wake and makes
// other threads wake the loop through the display server. Only X11 has it; elsewhere SDL waits.
#pragma once

struct SDL_Window;

namespace platform::sdl2 {

class DisplaySocket {
  public:
    // The socket of the window's X connection, or an invalid one on another video driver.
    static DisplaySocket Of(SDL_Window* window);
    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Sends what the client library still buffers and says whether events have arrived, including
    // ones read while waiting for a reply, which the socket no longer shows.
    bool EventsPending() const;

  private:
    void* display_ = nullptr;  // Display*
    int fd_ = -1;
};

}  // namespace platform::sdl2
