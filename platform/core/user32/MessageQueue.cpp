/*
 * Keeps the message queue and runs the loop around it. RetrieveMessage presents what was painted,
 * Wake brings the clock, timers, pollers and host input up to date, and Peek takes one message; if
 * there is none, the host waits until the next timer deadline and the round repeats. Peek serves
 * posted messages first, then quit, paint and timers, so painting waits until the posted ones are
 * gone. All of it shares one Queue, whose `now` changes only in Wake and stamps the messages made
 * in between.
 */
#include "core/user32/MessageQueue.h"

#include <deque>
#include <utility>
#include <vector>

#include "core/user32/Input.h"
#include "core/user32/Paint.h"
#include "core/user32/Pollers.h"
#include "core/user32/Timers.h"
#include "core/user32/WindowTable.h"

namespace platform {
namespace {

std::vector<std::pair<int, Poller>>& PollerList() {
    // A static inside the function is built on first use, so registering works even while other
    // files' globals are still being initialised.
    static std::vector<std::pair<int, Poller>> pollers;
    return pollers;
}

}  // namespace

int RegisterPoller(Poller poller) {
    static int nextId = 0;
    // Ids count up from 1, and the id of a removed poller is not handed out again.
    PollerList().emplace_back(++nextId, std::move(poller));
    return nextId;
}

void UnregisterPoller(int id) {
    std::erase_if(PollerList(), [id](const auto& entry) { return entry.first == id; });
}

}  // namespace platform

namespace platform::user32 {
namespace {

struct Queue {
    std::deque<MSG> posted;
    bool quit = false;
    int exitCode = 0;
    Micros now = 0;
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

void Wake() {
    Queue& queue = TheQueue();
    // The clock is read first because timers, pollers and the stamps of new messages all use this
    // value.
    queue.now = CurrentHost().Now();
    Timers().Resolve(queue.now);
    auto pollers = PollerList();  // a poller may register or unregister others
    // Because of the copy, a poller removed during this round may still be called once more, and
    // one added now waits for the next Wake.
    for (auto& [id, poll] : pollers) poll(queue.now);
    PumpHostInput();
}

MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // Microseconds to milliseconds: 2,500,000 becomes 2500. The 32-bit value wraps after about
    // 49.7 days.
    msg.time = static_cast<DWORD>(TheQueue().now / 1000);
    msg.pt = LastStylusPoint();
    return msg;
}

// One look at the queue without waiting.
bool Peek(MSG& msg) {
    Queue& queue = TheQueue();
    if (!queue.posted.empty()) {
        msg = queue.posted.front();
        queue.posted.pop_front();
        return true;
    }
    if (queue.quit) {
        // WM_QUIT is handed out once per request. A nested loop that receives it must call
        // PostQuit again for the loop outside it, as RunModal does.
        queue.quit = false;
        msg = Make(nullptr, WM_QUIT, static_cast<WPARAM>(queue.exitCode), 0);
        return true;
    }
    if (HWND window = TakeWindowToPaint()) {
        msg = Make(window, WM_PAINT, 0, 0);
        return true;
    }
    if (auto timer = Timers().TakeDue(queue.now)) {
        // `lParam` carries the timer's callback, null when it has none; DispatchMessageW decides
        // by it.
        msg = Make(timer->window, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->proc));
        return true;
    }
    return false;
}

}  // namespace

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TheQueue().posted.push_back(Make(hwnd, message, wParam, lParam));
}

Micros LoopTime() {
    return TheQueue().now;
}

int& ModalDepth() {
    static int depth = 0;
    return depth;
}

bool RetrieveMessage(MSG& msg) {
    PresentIfDirty();  // what the previous message painted is on the screen before anything waits
    Wake();
    while (!Peek(msg)) {
        // Wake may have changed the screen, for example by a key that closed a pop-up, so it is
        // presented again before the wait.
        PresentIfDirty();
        CurrentHost().WaitUntil(Timers().NextDeadline());
        Wake();
    }
    return msg.message != WM_QUIT;
}

void PostQuit(int exitCode) {
    // Only a mark, not a queued message, so everything already posted is still delivered first. A
    // second call before delivery replaces the exit code.
    TheQueue().quit = true;
    TheQueue().exitCode = exitCode;
}

}  // namespace platform::user32

using namespace platform::user32;

BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed and posts a message that belongs to no window; any other handle
    // must be found or the call fails.
    if (hwnd != nullptr) {
        Window* window = FindLocal(hwnd);
        if (window == nullptr)
            return FALSE;
        hwnd = window->handle;
    }
    Post(hwnd, msg, wParam, lParam);
    return TRUE;
}

LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(hwnd);
    // Calls the procedure at once, past the queue. A window that is gone or has no procedure gives
    // 0.
    if (window == nullptr || window->proc == nullptr)
        return 0;
    // The procedure may destroy the window; nothing of the record is used after the call.
    return window->proc(window->handle, msg, wParam, lParam);
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    (void)hwnd;  // every message of the thread is retrieved: the filters are not supported
    (void)filterMin;
    (void)filterMax;
    if (msg == nullptr)
        return -1;
    return RetrieveMessage(*msg) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    (void)msg;  // keys arrive as virtual keys only; no WM_CHAR is made
    return FALSE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (msg == nullptr)
        return 0;
    // A timer with a callback bypasses the window procedure, so it also works without a window.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    // A message still queued for a destroyed window ends here quietly, since SendMessageW does not
    // find the window.
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    PostQuit(exitCode);
}
