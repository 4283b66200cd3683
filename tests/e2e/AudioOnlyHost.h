// A host with real sound devices (SDL2) and no screen, for the wave-audio probe and its measurements: the
// message loop sleeps on a condition variable that SDL's audio thread signals through Sdl2Audio's wake.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "backends/sdl2/Sdl2Audio.h"
#include "platform/Host.h"

namespace vellora_probe {

using platform::Micros;

class AudioOnlyHost final : public platform::Host {
    // Declared first so that they outlive `audio`, whose callbacks wake through them until it closes.
    std::mutex mutex_;
    std::condition_variable wakeups_;
    bool woken_ = false;

  public:
    AudioOnlyHost() : audio([this] { Wake(); }) {}

    Micros Now() override {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void WaitUntil(Micros deadline) override {
        std::unique_lock lock(mutex_);
        auto until = std::chrono::steady_clock::time_point(
            std::chrono::microseconds(deadline == platform::kForever ? Now() + 1'000'000 : deadline));
        wakeups_.wait_until(lock, until, [this] { return woken_; });
        woken_ = false;
    }
    std::optional<platform::InputEvent> NextInput() override { return std::nullopt; }
    void Present(const platform::ScreenImage&, const std::wstring&) override {}

    platform::sdl2::Sdl2Audio audio;
    platform::AudioDevices& Audio() override { return audio; }

  private:
    void Wake() {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wakeups_.notify_one();
    }
};

}  // namespace vellora_probe
