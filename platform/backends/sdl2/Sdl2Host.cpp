#include "backends/sdl2/Sdl2Host.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>

#include "backends/sdl2/DisplaySocket.h"
#include "backends/sdl2/ScreenScale.h"
#include "backends/sdl2/Wake.h"
#include "backends/sdl2/WakeEvent.h"
#include "core/runtime/Utf8.h"

namespace platform::sdl2 {
namespace {

// One event SDL already holds, without asking the display server for more.
bool TakeQueued(SDL_Event& event) {
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

// When no display server answers (a stale DISPLAY), SDL falls back to drivers that draw into memory: the
// tuner would run unseen and keep the single-instance socket. They are for those who ask for them.
bool IsInvisibleFallback(const char* driver) {
    if (driver == nullptr) {
        return false;
    }
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy") {
        return false;
    }
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked == nullptr || std::string(asked).find(name) == std::string::npos;
}

}  // namespace

std::unique_ptr<Sdl2Host> Sdl2Host::Create(std::string& error, int screenWidth, int screenHeight) {
    // Software presentation only: machines without a GPU or DRI driver fail on SDL's GL framebuffer path.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");  // a close is the program's to handle
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    if (IsInvisibleFallback(SDL_GetCurrentVideoDriver())) {
        const char* display = SDL_getenv("DISPLAY");
        const std::string driver = SDL_GetCurrentVideoDriver();
        error = "cannot open a window: no display server answers on " +
                std::string(display != nullptr ? display : "the display") + ", and SDL's " + driver +
                " driver shows nothing unless SDL_VIDEODRIVER=" + driver + " asks for it";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_Rect usable{0, 0, screenWidth, screenHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        usable = SDL_Rect{0, 0, screenWidth, screenHeight};
    }
    const int scale = InitialScale(usable.w, usable.h, screenWidth, screenHeight);
    SDL_Window* window =
        SDL_CreateWindow("Vellora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth * scale,
                         screenHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, screenWidth, screenHeight);
    return std::unique_ptr<Sdl2Host>(new Sdl2Host(window, screenWidth, screenHeight));
}

Sdl2Host::Sdl2Host(SDL_Window* window, int screenWidth, int screenHeight)
    : window_(window),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      fixedWidth_(screenWidth),
      fixedHeight_(screenHeight),
      audio_(std::make_unique<Sdl2Audio>()),
      instance_(std::make_unique<SingleInstance>()) {
    display_ = DisplaySocket::Of(window_);
    wakeFd_ = EnableWakeEvents(display_.valid());
    if (wakeFd_ < 0) {
        display_ = DisplaySocket{};  // no wake descriptor: SDL waits, and wakes come as its events
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    viewport_ = FitViewport(w, h, screenWidth_, screenHeight_);
}

void Sdl2Host::WindowSize(int& width, int& height) const {
    SDL_GetWindowSize(window_, &width, &height);
}

void Sdl2Host::SetWindowSize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    FollowWindow();
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    viewport_ = FitViewport(w, h, screenWidth_, screenHeight_);
}

void Sdl2Host::SetScreenFollowsWindow(bool follow) {
    if (follow == follow_) {
        return;
    }
    follow_ = follow;
    if (!FollowWindow()) {
        screenWidth_ = fixedWidth_;
        screenHeight_ = fixedHeight_;
    }
    Redraw();
}

bool Sdl2Host::FollowWindow() {
    if (!follow_) {
        return false;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    const bool changed = w != screenWidth_ || h != screenHeight_;
    screenWidth_ = w;
    screenHeight_ = h;
    return changed;
}

Sdl2Host::~Sdl2Host() {
    instance_.reset();
    audio_.reset();
    DisableWakeEvents();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

InstanceClaim Sdl2Host::ClaimInstance(const std::string& key) {
    const InstanceClaim claim = instance_->Claim(key);
    if (claim == InstanceClaim::Claimed && !watching_) {
        instance_->Watch([] { WakeMainLoop(); });
        watching_ = true;
    }
    return claim;
}

Micros Sdl2Host::Now() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void Sdl2Host::WaitUntil(Micros deadline) {
    if (display_.valid()) {
        WaitOnSockets(deadline);
    } else {
        WaitInSdl(deadline);
    }
}

// Sleeps in poll() on the display socket and the wake descriptor. The display is read only when it has
// sent something (or a signal came, which SDL turns into a quit when it pumps); a wake from a timer or
// another thread costs no display-server traffic at all.
void Sdl2Host::WaitOnSockets(Micros deadline) {
    bool readDisplay = display_.EventsPending();
    for (;;) {
        if (readDisplay && TakeDisplayEvents()) {
            return;
        }
        if (!input_.empty()) {
            return;
        }
        const Micros now = Now();
        if (now >= deadline) {
            return;
        }
        const Micros left = deadline == kForever ? kForever : (deadline - now + 999) / 1000;
        const int timeout = left >= INT_MAX ? -1 : static_cast<int>(left);
        pollfd fds[2] = {{display_.fd(), POLLIN, 0}, {wakeFd(), POLLIN, 0}};
        const int got = poll(fds, 2, timeout);
        if (got < 0 && errno != EINTR) {
            return;  // do not spin on a broken poll
        }
        // Nothing reads the display socket while the thread sleeps, so what it says is all there is.
        readDisplay = got < 0 || fds[0].revents != 0;  // display traffic, a hang-up or a signal
        if (!readDisplay) {
            lastPump_ = Now();  // the display has sent nothing up to now
        }
        if (got > 0 && (fds[1].revents & POLLIN) != 0) {
            TakeWakeDescriptor();
            if (readDisplay) {
                TakeDisplayEvents();
            }
            return;
        }
    }
}

// Moves the display's events into SDL's queue and handles them; true when one should end the wait.
bool Sdl2Host::TakeDisplayEvents() {
    Pump();
    SDL_Event event;
    bool done = false;
    while (TakeQueued(event)) {
        done = Handle(event) || done;
    }
    return done;
}

// Sleeps in SDL_WaitEventTimeout, where the video driver has no socket to poll.
void Sdl2Host::WaitInSdl(Micros deadline) {
    SDL_Event event;
    Pump();
    while (TakeQueued(event)) {  // what is already queued first, without sleeping
        if (Handle(event) && input_.empty()) {
            return;  // a wake
        }
    }
    while (input_.empty()) {
        const Micros now = Now();
        if (now >= deadline) {
            return;
        }
        const Micros left = deadline == kForever ? kForever : (deadline - now + 999) / 1000;
        const int timeout = left >= INT_MAX ? -1 : static_cast<int>(left);
        const int got = timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout);
        lastPump_ = Now();  // SDL's wait asked the display server before it slept and when it woke
        if (got == 0) {
            if (timeout < 0) {
                return;  // SDL's queue failed; do not spin
            }
            continue;  // the deadline; the loop head returns
        }
        bool done = Handle(event);
        while (TakeQueued(event)) {
            done = Handle(event) || done;
        }
        if (done) {
            return;
        }
    }
}

// Every message the loop takes looks for input; the display server is asked at most every
// kPumpInterval of them, the rest take what SDL already holds (other threads' wakes land there directly).
std::optional<InputEvent> Sdl2Host::NextInput() {
    if (input_.empty()) {
        if (Now() - lastPump_ >= kPumpInterval) {
            Pump();
        }
        SDL_Event event;
        while (TakeQueued(event)) {
            Handle(event);
        }
    }
    if (input_.empty()) {
        return std::nullopt;
    }
    InputEvent next = input_.front();
    input_.pop_front();
    return next;
}

void Sdl2Host::Pump() {
    SDL_PumpEvents();
    lastPump_ = Now();
}

bool Sdl2Host::Handle(const SDL_Event& event) {
    if (TakeWakeEvent(event)) {
        return true;
    }
    const size_t before = input_.size();
    bool resized = false;  // a screen that follows the window: the core lays its windows out again
    switch (event.type) {
        case SDL_QUIT:  // SIGINT or SIGTERM
            input_.push_back(InputEvent{InputEvent::Kind::Close});
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                input_.push_back(InputEvent{InputEvent::Kind::Close});
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                resized = event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && FollowWindow();
                Redraw();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
            HandleMouse(event);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (const unsigned vk = VirtualKeyOf(event.key.keysym.sym); vk != 0) {
                InputEvent key{event.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown
                                                         : InputEvent::Kind::KeyUp};
                key.virtualKey = vk;
                key.ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
                key.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
                input_.push_back(key);
            }
            break;
        default:
            break;
    }
    return resized || input_.size() != before;
}

void Sdl2Host::HandleMouse(const SDL_Event& event) {
    InputEvent stylus;
    if (event.type == SDL_MOUSEMOTION) {
        if (!stylusDown_) {
            return;
        }
        const DevicePoint p = ToDeviceClamped(viewport_, event.motion.x, event.motion.y);
        stylus = InputEvent{InputEvent::Kind::StylusMove, p.x, p.y};
    } else if (event.button.button != SDL_BUTTON_LEFT) {
        return;
    } else if (event.type == SDL_MOUSEBUTTONDOWN) {
        const auto p = ToDevice(viewport_, event.button.x, event.button.y);
        if (!p || stylusDown_) {
            return;  // a press in the letterbox touches nothing
        }
        stylusDown_ = true;
        stylus = InputEvent{InputEvent::Kind::StylusDown, p->x, p->y};
    } else {
        if (!stylusDown_) {
            return;
        }
        stylusDown_ = false;
        const DevicePoint p = ToDeviceClamped(viewport_, event.button.x, event.button.y);
        stylus = InputEvent{InputEvent::Kind::StylusUp, p.x, p.y};
    }
    input_.push_back(stylus);
}

void Sdl2Host::Present(const ScreenImage& screen, const std::wstring& title) {
    std::optional<PixelArea> changed;
    if (screen.pixels != nullptr && screen.width == screenWidth_ && screen.height == screenHeight_) {
        changed = TakeFrame(screen);
    }
    if (title != title_ || !shown_) {
        title_ = title;
        SDL_SetWindowTitle(window_, Utf8(title_.empty() ? std::wstring(L"Vellora") : title_).c_str());
    }
    if (!shown_) {
        SDL_ShowWindow(window_);
        shown_ = true;
        Redraw();
    } else if (changed) {
        Redraw(changed);  // an unchanged screen costs nothing more: the window already shows it
    }
}

std::optional<PixelArea> Sdl2Host::TakeFrame(const ScreenImage& screen) {
    const size_t count = static_cast<size_t>(screen.width) * screen.height;
    if (frame_.size() != count || frameWidth_ != screen.width || frameHeight_ != screen.height) {
        frame_.assign(screen.pixels, screen.pixels + count);
        frameWidth_ = screen.width;
        frameHeight_ = screen.height;
        return PixelArea{0, 0, screen.width, screen.height};
    }
    // Only the rows the screen says may have changed are compared.
    const int top = std::clamp(screen.changedTop, 0, screen.height);
    const int bottom = std::clamp(screen.changedBottom, top, screen.height);
    const size_t skipped = static_cast<size_t>(top) * screen.width;
    std::optional<PixelArea> changed =
        ChangedArea(frame_.data() + skipped, screen.pixels + skipped, screen.width, bottom - top);
    if (changed) {
        changed->top += top;
        changed->bottom += top;
        for (int y = changed->top; y < changed->bottom; ++y) {
            const size_t row = static_cast<size_t>(y) * screen.width;
            std::copy(screen.pixels + row + changed->left, screen.pixels + row + changed->right,
                      frame_.begin() + static_cast<ptrdiff_t>(row + changed->left));
        }
    }
    return changed;
}

// Scales the frame into the window surface and shows it: all of it, or only the window pixels of
// `screenArea` when the surface still holds the rest from the previous redraw.
void Sdl2Host::Redraw(std::optional<PixelArea> screenArea) {
    if (!shown_) {
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr) {
        return;
    }
    // The frame kept is drawn at its own size: after the screen's size changed and before the core
    // presented one of the new size, the old one shows at its place.
    const uint32_t* frame = frame_.empty() ? nullptr : frame_.data();
    viewport_ = frame != nullptr ? FitViewport(target->w, target->h, frameWidth_, frameHeight_)
                                 : FitViewport(target->w, target->h, screenWidth_, screenHeight_);
    const PixelArea whole{0, 0, target->w, target->h};
    if (target->format->format == SDL_PIXELFORMAT_RGB888 && target->format->BytesPerPixel == 4) {
        const bool partial = screenArea && target == drawn_ && target->w == drawnWidth_ &&
                             target->h == drawnHeight_ && frameWidth_ == drawnFrameWidth_ &&
                             frameHeight_ == drawnFrameHeight_;
        const PixelArea area = partial ? WindowAreaOf(viewport_, *screenArea, target->w, target->h) : whole;
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
            return;
        }
        ScaleScreen(frame, viewport_, static_cast<uint32_t*>(target->pixels), target->w, target->h,
                    target->pitch / 4, area);
        if (SDL_MUSTLOCK(target)) {
            SDL_UnlockSurface(target);
        }
        drawn_ = target;
        drawnWidth_ = target->w;
        drawnHeight_ = target->h;
        drawnFrameWidth_ = frameWidth_;
        drawnFrameHeight_ = frameHeight_;
        if (partial) {
            const SDL_Rect rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
            if (rect.w > 0 && rect.h > 0) {
                SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
            }
            return;
        }
    } else {  // another pixel layout: scale into our own layout and let SDL convert
        SDL_Surface* staging =
            SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_RGB888);
        if (staging == nullptr) {
            return;
        }
        ScaleScreen(frame, viewport_, static_cast<uint32_t*>(staging->pixels), staging->w, staging->h,
                    staging->pitch / 4, whole);
        SDL_BlitSurface(staging, nullptr, target, nullptr);
        SDL_FreeSurface(staging);
        drawn_ = nullptr;
    }
    SDL_UpdateWindowSurface(window_);
}

}  // namespace platform::sdl2
