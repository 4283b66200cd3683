// Window timers. The table never reads a clock: the message loop passes the time in.
#pragma once

#include <optional>
#include <vector>

#include "platform/Host.h"
#include "win32/windows.h"

namespace platform::user32 {

struct DueTimer {
    HWND window;
    UINT_PTR id;
    TIMERPROC proc;
};

class TimerTable {
  public:
    // Arms (or replaces) a timer. Its period starts when the loop next reads the clock (Resolve), so a
    // timer re-armed at the end of a long handler fires one period after the handler, not before.
    void Set(HWND window, UINT_PTR id, Micros period, TIMERPROC proc);
    bool Kill(HWND window, UINT_PTR id);
    void KillAll(HWND window);
    void Resolve(Micros now);
    // The earliest timer due at `now`, which is then re-armed for one period from `now`.
    std::optional<DueTimer> TakeDue(Micros now);
    Micros NextDeadline() const;
    bool Exists(HWND window, UINT_PTR id) const;

  private:
    struct Timer {
        HWND window;
        UINT_PTR id;
        Micros period;
        Micros due;  // kForever while waiting for Resolve
        bool pending;
        TIMERPROC proc;
    };
    std::vector<Timer> timers_;
};

TimerTable& Timers();

}  // namespace platform::user32
