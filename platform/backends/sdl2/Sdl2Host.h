// The real machine: an SDL2 window showing the device screen, the mouse as the stylus, the keyboard, the
// clock, and sound through Sdl2Audio. Drawing uses SDL's window surface (no OpenGL).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl2/DisplaySocket.h"
#include "backends/sdl2/ScreenScale.h"
#include "backends/sdl2/Sdl2Audio.h"
#include "backends/sdl2/Sdl2Input.h"
#include "backends/sdl2/SingleInstance.h"
#include "backends/sdl2/WindowIcon.h"
#include "platform/Host.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace platform::sdl2 {

class Sdl2Host final : public Host {
  public:
    // Opens SDL's video and a (still hidden) window for a device screen of the given size. Without a
    // usable display it returns null and says why in `error`; the window appears at the first Present.
    static std::unique_ptr<Sdl2Host> Create(std::string& error, int screenWidth = 240,
                                            int screenHeight = 320);
    ~Sdl2Host() override;
    Sdl2Host(const Sdl2Host&) = delete;
    Sdl2Host& operator=(const Sdl2Host&) = delete;

    Micros Now() override;
    // Sleeps in SDL_WaitEventTimeout until the deadline, input, a window close or WakeMainLoop.
    void WaitUntil(Micros deadline) override;
    std::optional<InputEvent> NextInput() override;

    int ScreenWidth() override { return screenWidth_; }
    int ScreenHeight() override { return screenHeight_; }
    // Following, the screen is the window's own size at one device pixel a window pixel (no letterbox);
    // otherwise the fixed screen of Create, enlarged by the largest whole step that fits.
    void SetScreenFollowsWindow(bool follow) override;
    void Present(const ScreenImage& screen, const std::wstring& title) override;

    AudioDevices& Audio() override { return *audio_; }

    // One instance per user and name, through the per-user socket; a raise request wakes WaitUntil.
    InstanceClaim ClaimInstance(const std::string& key) override;
    bool RaiseOtherInstance(const std::string& key) override { return instance_->RaiseOther(key); }
    bool TakeRaiseRequest() override { return instance_->TakeRaiseRequest(); }

    Sdl2Audio& audio() { return *audio_; }
    // The window's icon in the sizes a desktop may draw (see WindowIcon.h).
    void SetIcon(const std::vector<IconPicture>& pictures) { SetWindowIcon(window_, pictures); }
    // Where the screen currently sits in the window (scale and letterbox).
    Viewport viewport() const { return viewport_; }
    // The window's size in desktop pixels, so the program can remember it; and the size to give it
    // before it first appears (the last run's), the screen refitted to it.
    void WindowSize(int& width, int& height) const;
    void SetWindowSize(int width, int height);

  private:
    Sdl2Host(SDL_Window* window, int screenWidth, int screenHeight);
    // Returns true when the event should end a wait (input, close, wake).
    bool Handle(const SDL_Event& event);
    void WaitOnSockets(Micros deadline);
    void WaitInSdl(Micros deadline);
    bool TakeDisplayEvents();
    int wakeFd() const { return wakeFd_; }
    void Pump();  // reads what the display server has sent into SDL's queue
    void HandleMouse(const SDL_Event& event);
    // Keeps a new frame; returns the device pixels that differ from the previous one.
    std::optional<PixelArea> TakeFrame(const ScreenImage& screen);
    void Redraw(std::optional<PixelArea> screenArea = std::nullopt);
    // The window's size as the screen's, while it follows; true when that changed the screen.
    bool FollowWindow();

    SDL_Window* window_;
    int screenWidth_, screenHeight_;
    const int fixedWidth_, fixedHeight_;  // the screen of Create, when the screen does not follow
    bool follow_ = false;
    Viewport viewport_;
    DisplaySocket display_;  // valid: the GUI thread sleeps in poll() on it and on the wake descriptor
    int wakeFd_ = -1;
    std::vector<uint32_t> frame_;  // the last presented screen, for exposes and resizes
    int frameWidth_ = 0, frameHeight_ = 0;
    SDL_Surface* drawn_ = nullptr;  // the window surface that holds the scaled frame, and its size
    int drawnWidth_ = 0, drawnHeight_ = 0;
    int drawnFrameWidth_ = 0, drawnFrameHeight_ = 0;  // the frame's size at that redraw
    std::wstring title_;
    bool shown_ = false;
    bool stylusDown_ = false;
    std::deque<InputEvent> input_;
    std::unique_ptr<Sdl2Audio> audio_;          // closed before SDL's video and events go
    std::unique_ptr<SingleInstance> instance_;  // ended first on destruction: its thread wakes the loop
    bool watching_ = false;
    static constexpr Micros kPumpInterval = 5000;
    Micros lastPump_ = 0;
};

}  // namespace platform::sdl2
