#include "platform/Runtime.h"

#include <wchar.h>

namespace platform {
namespace {

// Answers when no host is installed, so a stray call fails softly instead of crashing: no time passes,
// no input, no screen, no devices.
class NullHost final : public Host {
  public:
    Micros Now() override { return 0; }
    void WaitUntil(Micros) override {}
    std::optional<InputEvent> NextInput() override { return std::nullopt; }
    void Present(const ScreenImage&, const std::wstring&) override {}
    AudioStatus OpenCapture(const AudioFormat&) override { return AudioStatus::NoDevice; }
    void StartCapture() override {}
    void StopCapture() override {}
    size_t ReadCapture(int16_t*, size_t) override { return 0; }
    bool CaptureLost() override { return false; }
    void CloseCapture() override {}
    unsigned PlaybackDeviceCount() override { return 0; }
    AudioStatus QueryPlayback(unsigned, const AudioFormat&) override { return AudioStatus::NoDevice; }
    AudioStatus OpenPlayback(unsigned, const AudioFormat&) override { return AudioStatus::NoDevice; }
    size_t PlaybackRoom() override { return 0; }
    void WritePlayback(const int16_t*, size_t) override {}
    void FlushPlayback() override {}
    void PausePlayback(bool) override {}
    bool PlaybackLost() override { return false; }
    void ClosePlayback() override {}
};

Host* g_current = nullptr;

}  // namespace

Host& CurrentHost() {
    static NullHost nullHost;
    return g_current != nullptr ? *g_current : nullHost;
}

bool HasHost() {
    return g_current != nullptr;
}

HostScope::HostScope(Host& host) : previous_(g_current) {
    g_current = &host;
}

HostScope::~HostScope() {
    g_current = previous_;
}

int RunWinMain(Host& host, std::span<const ResourceEntry> resources, WinMainFunction winMain) {
    HostScope scope(host);
    HINSTANCE instance = RegisterModule(resources);
    wchar_t commandLine[1] = {L'\0'};
    return winMain(instance, nullptr, commandLine, SW_SHOW);
}

}  // namespace platform
