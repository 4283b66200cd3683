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
    AudioDevices& Audio() override { return NoAudioDevices(); }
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
