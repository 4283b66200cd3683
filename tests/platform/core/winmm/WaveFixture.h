// A wave-audio test bench: the simulated devices behind a minimal host whose virtual clock jumps from one
// device event to the next, the winmm core polled after every jump as the message loop does, and every
// notification recorded with the header's state at the moment it was posted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "backends/headless/SimAudio.h"
#include "core/winmm/WaveFaults.h"
#include "core/winmm/WavePoll.h"
#include "win32/windows.h"

namespace vellora_test {

using platform::Micros;

class SimHost final : public platform::Host {
  public:
    platform::headless::SimAudio audio;
    Micros now = 0;
    platform::AudioDevices& Audio() override { return audio; }

    Micros Now() override { return now; }
    void WaitUntil(Micros deadline) override {
        now = std::max(now, std::min(deadline, audio.NextEvent(now)));
        audio.AdvanceTo(now);
    }
    std::optional<platform::InputEvent> NextInput() override { return std::nullopt; }
    void Present(const platform::ScreenImage&, const std::wstring&) override {}
};

// One notification as the owner window would get it, with what the header said when it was posted.
struct Notification {
    Micros time = 0;
    UINT message = 0;
    WPARAM device = 0;
    WAVEHDR* header = nullptr;
    DWORD flags = 0;
    DWORD bytesRecorded = 0;
};

// A buffer with its header, as the audio engine keeps them.
struct Buffer {
    explicit Buffer(size_t samples = 8192) : data(samples) { Reset(); }
    void Reset() {
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(data.data());
        header.dwBufferLength = static_cast<DWORD>(data.size() * sizeof(int16_t));
    }
    std::vector<int16_t> data;
    WAVEHDR header{};
};

inline constexpr Micros kSecond = 1'000'000;
inline constexpr Micros kBufferTime = 1'024'000;  // 8192 samples at 8000 Hz

class WaveTest : public ::testing::Test {
  protected:
    WaveTest() : scope_(host) {
        platform::winmm::SetNotificationObserver([this](const MSG& m) {
            auto* header = reinterpret_cast<WAVEHDR*>(m.lParam);
            notes.push_back({host.now, m.message, m.wParam, header, header ? header->dwFlags : 0,
                             header ? header->dwBytesRecorded : 0});
        });
    }
    ~WaveTest() override {
        platform::winmm::CloseAllWaveDevices();
        platform::winmm::SetNotificationObserver(nullptr);
        platform::winmm::ClearWaveFaults();
    }

    static WAVEFORMATEX Format(DWORD rate = 8000) {
        return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
    }

    // The message loop's part: jump to each device event up to `until`, polling the core after each.
    void RunUntil(Micros until) {
        platform::winmm::Poll(host.now);
        while (host.now < until) {
            host.WaitUntil(until);
            platform::winmm::Poll(host.now);
        }
    }

    // Notifications of one kind, in the order they were posted.
    std::vector<Notification> Of(UINT message) const {
        std::vector<Notification> out;
        std::copy_if(notes.begin(), notes.end(), std::back_inserter(out),
                     [message](const Notification& n) { return n.message == message; });
        return out;
    }

    HWND Window() { return reinterpret_cast<HWND>(&window_); }

    SimHost host;
    std::vector<Notification> notes;

  private:
    platform::HostScope scope_;
    int window_ = 0;  // stands for the owner window; its messages are seen through the observer
};

}  // namespace vellora_test
