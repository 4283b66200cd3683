/*
 * Keeps the window timers and works out which one fires next. SetTimer stores a timer as pending,
 * Resolve gives it a deadline from the loop's time, and TakeDue hands out one expired timer per
 * call. Resolve has to run first, since TakeDue skips pending timers and NextDeadline sees them as
 * kForever.
 */
#include "core/user32/Timers.h"

#include <algorithm>

#include "core/user32/WindowTable.h"

namespace platform::user32 {

void TimerTable::Set(HWND window, UINT_PTR id, Micros period, TIMERPROC proc) {
    Timer timer{window, id, period, kForever, true, proc};
    for (Timer& t : timers_) {
        if (t.window == window && t.id == id) {
            // The same window and id replace the old timer in place, so its former deadline is
            // lost.
            t = timer;
            return;
        }
    }
    timers_.push_back(timer);
}

bool TimerTable::Kill(HWND window, UINT_PTR id) {
    return std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

void TimerTable::KillAll(HWND window) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

void TimerTable::Resolve(Micros now) {
    for (Timer& t : timers_) {
        if (t.pending) {
            t.due = now + t.period;
            t.pending = false;
        }
    }
}

std::optional<DueTimer> TimerTable::TakeDue(Micros now) {
    Timer* earliest = nullptr;
    for (Timer& t : timers_) {
        // The strict comparison lets the timer stored first win when two deadlines are equal.
        if (!t.pending && t.due <= now && (earliest == nullptr || t.due < earliest->due))
            earliest = &t;
    }
    if (earliest == nullptr)
        return std::nullopt;
    // Missed periods are dropped: a 10 ms timer due at 100 ms but taken at 135 ms is next due at
    // 145 ms.
    earliest->due = now + earliest->period;
    return DueTimer{earliest->window, earliest->id, earliest->proc};
}

Micros TimerTable::NextDeadline() const {
    // Stays kForever when there are no timers.
    Micros next = kForever;
    for (const Timer& t : timers_) next = std::min(next, t.due);
    return next;
}

bool TimerTable::Exists(HWND window, UINT_PTR id) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.window == window && t.id == id; });
}

TimerTable& Timers() {
    static TimerTable table;
    return table;
}

}  // namespace platform::user32

namespace {
// The platform's shortest timer period.
constexpr UINT kShortestPeriodMs = 10;
UINT_PTR g_nextThreadTimerId = 0x7F00;
}  // namespace

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    using namespace platform::user32;
    if (hwnd != nullptr) {
        Window* window = FindLocal(hwnd);
        if (window == nullptr)
            return 0;
        hwnd = window->handle;
    } else {
        id = ++g_nextThreadTimerId;  // a timer without a window gets an id of its own
    }
    // An elapse of 0 becomes 10 ms, which is stored as 10000.
    UINT period = std::max(elapseMs, kShortestPeriodMs);
    Timers().Set(hwnd, id, static_cast<platform::Micros>(period) * 1000, proc);
    // A result of 0 means failure, so a window's timer 0 is reported as 1; it is still stored, and
    // killed, under 0.
    return id == 0 ? 1 : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    using namespace platform::user32;
    if (hwnd != nullptr) {
        Window* window = Find(hwnd);
        if (window == nullptr)
            return FALSE;
        hwnd = window->handle;
    }
    return Timers().Kill(hwnd, id) ? TRUE : FALSE;
}
