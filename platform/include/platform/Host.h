// The one seam between the platform core and a machine. The core keeps every Win32 behaviour; a host only
// gives time, input, a screen and sound samples. All calls come from the GUI thread. A backend that has
// threads of its own (SDL2's audio callbacks) hands data over internally and wakes WaitUntil.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/AudioDevices.h"

namespace platform {

using Micros = int64_t;  // microseconds of the host's monotonic clock
inline constexpr Micros kForever = std::numeric_limits<Micros>::max();

struct InputEvent {
    enum class Kind { StylusDown, StylusUp, StylusMove, KeyDown, KeyUp, Close };
    Kind kind = Kind::StylusDown;
    int x = 0;  // stylus position in device-screen pixels
    int y = 0;
    unsigned virtualKey = 0;  // VK_* code; letters and digits as their upper-case character
    bool ctrl = false;
    bool shift = false;
};

// The composed device screen: 0x00RRGGBB pixels, rows top to bottom, `width` pixels a row.
struct ScreenImage {
    int width = 0;
    int height = 0;
    const uint32_t* pixels = nullptr;
    // Rows outside [changedTop, changedBottom) are those of the previous image of the same size, so a
    // host may skip them; by default every row may have changed.
    int changedTop = 0;
    int changedBottom = std::numeric_limits<int>::max();
};

enum class InstanceClaim { Claimed, HeldByOther };

class Host {
  public:
    virtual ~Host() = default;

    // Clock: monotonic; the headless host's is virtual and starts at 0.
    virtual Micros Now() = 0;
    // Returns at `deadline` or earlier, once input, audio data, playback room or a raise request is ready.
    // The headless host never sleeps: it moves its virtual clock to the next event or the deadline.
    virtual void WaitUntil(Micros deadline) = 0;

    // Input, oldest first; nothing when none is pending.
    virtual std::optional<InputEvent> NextInput() = 0;

    // The device screen. The core composes it (top bar, windows, menu bar, dialogs) and presents it
    // whenever a paint changed it; `title` is the foreground window's.
    virtual int ScreenWidth() { return 240; }
    virtual int ScreenHeight() { return 320; }
    // A host with a window of its own may make the screen that window's pixels, following its size,
    // instead of a fixed screen it enlarges by whole steps; others keep their screen. The core asks the
    // size again after the call and whenever the loop wakes.
    virtual void SetScreenFollowsWindow(bool follow) { (void)follow; }
    virtual void Present(const ScreenImage& screen, const std::wstring& title) = 0;

    // The sound devices; a host without sound returns NoAudioDevices().
    virtual AudioDevices& Audio() = 0;

    // Single instance among processes. `key` names the instance (from class name and title). Claiming is
    // atomic: of two processes that claim at once, one gets Claimed. A host that is a device of its own
    // (headless) always answers Claimed.
    virtual InstanceClaim ClaimInstance(const std::string& key) {
        (void)key;
        return InstanceClaim::Claimed;
    }
    // Asks the process that holds `key` to bring its window (and its open dialog) to the front.
    virtual bool RaiseOtherInstance(const std::string& key) {
        (void)key;
        return false;
    }
    // True once after another process asked this one to come to the front.
    virtual bool TakeRaiseRequest() { return false; }
};

// The host the core talks to. Installed by the runtime (or a test) for the lifetime of a run.
Host& CurrentHost();
bool HasHost();

class HostScope {
  public:
    explicit HostScope(Host& host);
    ~HostScope();
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;

  private:
    Host* previous_;
};

}  // namespace platform
