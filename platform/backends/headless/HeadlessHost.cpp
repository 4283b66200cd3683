/*
 * Runs a program against a scripted, simulated clock instead of a real screen and user. Input,
 * resizes and raises wait in a script sorted by time; ReleaseDue applies what is due or moves it
 * to the ready queue, from which NextInput takes it. WaitUntil moves the clock straight to the
 * earliest of the caller's deadline, the next script entry and the next audio event, so real time
 * passes only when pacing is set. Present records each image with the simulated time.
 */
#include "backends/headless/HeadlessHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "backends/headless/Png.h"

namespace platform::headless {
namespace {

// A program that keeps waiting with nothing left to happen even after being closed would spin forever.
constexpr int kIdleWaitsBeforeGivingUp = 10'000;
constexpr int kStalledWaitsBeforeNudge = 1'000;

InputEvent Stylus(InputEvent::Kind kind, int x, int y) {
    InputEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    return event;
}

}  // namespace

HeadlessHost::HeadlessHost(int screenWidth, int screenHeight) : width_(screenWidth), height_(screenHeight) {}

void HeadlessHost::Insert(Scripted item) {
    // upper_bound places an item after those with the same time, so they keep the order of
    // scheduling. PressKey relies on this: its key down and key up share one time.
    auto at = std::upper_bound(script_.begin(), script_.end(), item.at,
                               [](Micros t, const Scripted& s) { return t < s.at; });
    script_.insert(at, item);
}

void HeadlessHost::Schedule(Micros at, const InputEvent& event) {
    Insert({at, false, event});
}

void HeadlessHost::PressStylus(Micros at, int x, int y) {
    Schedule(at, Stylus(InputEvent::Kind::StylusDown, x, y));
}

void HeadlessHost::ReleaseStylus(Micros at, int x, int y) {
    Schedule(at, Stylus(InputEvent::Kind::StylusUp, x, y));
}

void HeadlessHost::Tap(Micros at, int x, int y, Micros hold) {
    PressStylus(at, x, y);
    ReleaseStylus(at + hold, x, y);
}

void HeadlessHost::PressKey(Micros at, unsigned virtualKey, bool ctrl) {
    InputEvent event;
    event.kind = InputEvent::Kind::KeyDown;
    event.virtualKey = virtualKey;
    event.ctrl = ctrl;
    Schedule(at, event);
    event.kind = InputEvent::Kind::KeyUp;
    Schedule(at, event);
}

void HeadlessHost::RequestClose(Micros at) {
    InputEvent event;
    event.kind = InputEvent::Kind::Close;
    Schedule(at, event);
}

void HeadlessHost::RequestRaise(Micros at) {
    Insert({at, true, InputEvent{}});
}

Micros HeadlessHost::NextScripted() const {
    Micros next = script_.empty() ? kForever : script_.front().at;
    // Without this test an end already delivered would keep coming back as the next event.
    if (!endDelivered_)
        next = std::min(next, endTime_);
    return next;
}

void HeadlessHost::SetWindowSize(int width, int height) {
    // Zero or negative sizes become 1.
    windowWidth_ = std::max(width, 1);
    windowHeight_ = std::max(height, 1);
}

void HeadlessHost::ResizeWindow(Micros at, int width, int height) {
    Scripted item{at, false, InputEvent{}, true};
    // The new size travels in the event's x and y, where ReleaseDue reads it.
    item.event.x = width;
    item.event.y = height;
    Insert(item);
}

// Can be called at any moment, as each item is taken out once. An item due exactly now counts as
// due, and the closing event at the end time comes after the script items released with it.
void HeadlessHost::ReleaseDue() {
    while (!script_.empty() && script_.front().at <= now_) {
        if (script_.front().raise) {
            raisePending_ = true;
        } else if (script_.front().resize) {
            SetWindowSize(script_.front().event.x, script_.front().event.y);
        } else {
            ready_.push_back(script_.front().event);
        }
        script_.pop_front();
    }
    if (!endDelivered_ && endTime_ <= now_) {
        endDelivered_ = true;
        InputEvent close;
        close.kind = InputEvent::Kind::Close;
        ready_.push_back(close);
    }
}

void HeadlessHost::MoveClockTo(Micros t) {
    // The clock never runs backwards; a time already reached changes nothing.
    if (t <= now_)
        return;
    if (pacing_ > 0) {
        // Pacing is simulated time over real time: at 2, a step of 10000 microseconds sleeps for
        // 5000.
        auto realMicros = static_cast<int64_t>(static_cast<double>(t - now_) / pacing_);
        std::this_thread::sleep_for(std::chrono::microseconds(realMicros));
    }
    now_ = t;
}

void HeadlessHost::WaitUntil(Micros deadline) {
    ReleaseDue();
    // Something is already there to be taken, so the wait ends without moving the clock.
    if (!ready_.empty() || raisePending_)
        return;
    Micros target = std::min({deadline, NextScripted(), audio_.NextEvent(now_)});
    if (target == kForever) {
        // Nothing can ever happen again: close the run so the program ends.
        idle_ = true;
        // Each such wait queues another close event. The count is not reset here, so the 10001st
        // ends the process with code 3.
        if (++idleWaits_ > kIdleWaitsBeforeGivingUp) {
            std::fprintf(stderr, "headless host: the program keeps waiting with nothing left to happen\n");
            std::exit(3);
        }
        InputEvent close;
        close.kind = InputEvent::Kind::Close;
        ready_.push_back(close);
        return;
    }
    // A device that keeps saying it is ready now without the program taking anything would stop the
    // clock for good; after many such waits time moves on by a microsecond.
    stalledWaits_ = target <= now_ ? stalledWaits_ + 1 : 0;
    // The count starts again whenever the target lies ahead, so only waits in an unbroken row lead
    // to the nudge.
    if (stalledWaits_ > kStalledWaitsBeforeNudge) {
        target = now_ + 1;
        stalledWaits_ = 0;
    }
    // The clock moves first, because the audio and the script are both brought up to now_.
    MoveClockTo(target);
    audio_.AdvanceTo(now_);
    ReleaseDue();
}

std::optional<InputEvent> HeadlessHost::NextInput() {
    ReleaseDue();
    if (ready_.empty())
        return std::nullopt;
    InputEvent event = ready_.front();
    ready_.pop_front();
    return event;
}

bool HeadlessHost::TakeRaiseRequest() {
    ReleaseDue();
    bool raise = raisePending_;
    // Taking clears the request, so several raises that came due before this call count as one.
    raisePending_ = false;
    return raise;
}

void HeadlessHost::Present(const ScreenImage& screen, const std::wstring& title) {
    Frame frame;
    frame.time = now_;
    frame.width = screen.width;
    frame.height = screen.height;
    // Copies the pixels, so the frame outlives the caller's image. Rows must follow each other
    // without gaps, and the cast makes the product a size_t before it can overflow an int.
    frame.pixels.assign(screen.pixels, screen.pixels + static_cast<size_t>(screen.width) * screen.height);
    frame.title = title;
    ++frameCount_;
    if (onFrame_)
        onFrame_(frame);
    if (keepFrames_)
        frames_.push_back(frame);
    // The move comes last, because the callback and frames_ still need the pixels.
    last_ = std::move(frame);
    haveLast_ = true;
}

bool HeadlessHost::SavePng(const Frame& frame, const std::string& path) {
    return WritePng(path, frame.width, frame.height, frame.pixels.data());
}

bool HeadlessHost::SavePng(const std::string& path) const {
    // False until a first image has been presented.
    return haveLast_ && SavePng(last_, path);
}

}  // namespace platform::headless
