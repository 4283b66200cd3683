// A host that is a device of its own: a virtual clock that never sleeps, scripted input, kept frames and
// simulated audio. Renders and tests run side by side and beside a running tuner.
//
// Controls (all times are virtual microseconds; the clock starts at 0):
//   Schedule(at, event)              any input event at virtual time `at` (events at one time keep their
//   order) PressStylus(at, x, y)            stylus down at screen coordinates ReleaseStylus(at, x, y) stylus
//   up Tap(at, x, y, hold = 50 ms)      down at `at`, up at `at + hold` PressKey(at, vk, ctrl = false)   key
//   down at `at` and up right after (VK_* codes, letters upper case) RequestClose(at)                 the
//   user closes the device window (WM_CLOSE to the main window) RequestRaise(at)                 another
//   start asks this one to come to the front (TakeRaiseRequest) SetEndTime(t)                    at `t` the
//   run is closed as with RequestClose (default: never) SetRealTimePacing(factor)        0: never sleep
//   (default); 1: virtual time follows real time; 2: twice as fast SetKeepFrames(bool)              keep
//   every presented frame in Frames() (default true) SetFrameCallback(fn)             called with every
//   presented frame (also when frames are not kept) Frames(), LastFrame(), FrameCount(), ClearFrames()
//   SavePng(path)                    the last frame; SavePng(frame, path) any frame
//   audio()                          the simulated audio devices
//   Idle()                           true once a wait found nothing left that could ever happen
// A wait with nothing left to happen (no deadline, no input, no audio) closes the run like RequestClose, so a
// program that waits forever still ends.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "backends/headless/SimAudio.h"
#include "platform/Host.h"

namespace platform::headless {

struct Frame {
    Micros time = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::wstring title;
};

class HeadlessHost : public Host {
  public:
    explicit HeadlessHost(int screenWidth = 240, int screenHeight = 320);

    // Host
    Micros Now() override { return now_; }
    void WaitUntil(Micros deadline) override;
    std::optional<InputEvent> NextInput() override;
    int ScreenWidth() override { return Following() ? windowWidth_ : width_; }
    int ScreenHeight() override { return Following() ? windowHeight_ : height_; }
    void SetScreenFollowsWindow(bool follow) override { follow_ = follow; }
    void Present(const ScreenImage& screen, const std::wstring& title) override;
    bool TakeRaiseRequest() override;

    AudioDevices& Audio() override { return audio_; }

    // Controls
    void Schedule(Micros at, const InputEvent& event);
    void PressStylus(Micros at, int x, int y);
    void ReleaseStylus(Micros at, int x, int y);
    void Tap(Micros at, int x, int y, Micros hold = 50'000);
    void PressKey(Micros at, unsigned virtualKey, bool ctrl = false);
    void RequestClose(Micros at);
    void RequestRaise(Micros at);
    // A simulated host window, for a screen that follows its window: while the core asks it to, the
    // screen is the window's size. Without one (the default) the screen keeps the constructor's size.
    void SetWindowSize(int width, int height);
    void ResizeWindow(Micros at, int width, int height);
    bool ScreenFollowsWindow() const { return follow_; }
    void SetEndTime(Micros t) { endTime_ = t; }
    void SetRealTimePacing(double factor) { pacing_ = factor; }
    void SetKeepFrames(bool keep) { keepFrames_ = keep; }
    void SetFrameCallback(std::function<void(const Frame&)> callback) { onFrame_ = std::move(callback); }
    const std::vector<Frame>& Frames() const { return frames_; }
    const Frame* LastFrame() const { return haveLast_ ? &last_ : nullptr; }
    size_t FrameCount() const { return frameCount_; }
    void ClearFrames() { frames_.clear(); }
    bool SavePng(const std::string& path) const;
    static bool SavePng(const Frame& frame, const std::string& path);
    SimAudio& audio() { return audio_; }
    bool Idle() const { return idle_; }

  private:
    struct Scripted {
        Micros at;
        bool raise;  // a raise request rather than an input event
        InputEvent event;
        bool resize = false;  // the simulated window's new size in event.x, event.y
    };
    bool Following() const { return follow_ && windowWidth_ > 0 && windowHeight_ > 0; }
    void Insert(Scripted item);
    Micros NextScripted() const;
    void MoveClockTo(Micros t);
    void ReleaseDue();

    int width_;
    int height_;
    int windowWidth_ = 0, windowHeight_ = 0;
    bool follow_ = false;
    Micros now_ = 0;
    Micros endTime_ = kForever;
    bool endDelivered_ = false;
    double pacing_ = 0;
    bool keepFrames_ = true;
    bool idle_ = false;
    int idleWaits_ = 0;
    int stalledWaits_ = 0;
    bool raisePending_ = false;
    std::deque<Scripted> script_;  // sorted by time, stable
    std::deque<InputEvent> ready_;
    std::vector<Frame> frames_;
    Frame last_;
    bool haveLast_ = false;
    size_t frameCount_ = 0;
    std::function<void(const Frame&)> onFrame_;
    SimAudio audio_;
};

}  // namespace platform::headless
