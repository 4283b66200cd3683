/*
 * Gives each test a headless host and a window class that records its messages. SetUp has to run
 * first, because it publishes the fixture through `current`, the only way Proc can reach it. Run
 * fetches messages and dispatches them to Proc, which logs each one and then calls the test's hook
 * or the default handling; Got and Sequence read that log back.
 */
#include "Fixture.h"

namespace coretest {

Device* Device::current = nullptr;

LRESULT CALLBACK Device::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Logged before the hook runs, so a hook that counts with Got includes the message it is
    // handling.
    current->log.push_back(Logged{hwnd, msg, wParam, lParam, current->host.Now()});
    auto hook = current->hooks.find(msg);
    if (hook != current->hooks.end())
        return hook->second(hwnd, wParam, lParam);
    // Skipped when a test hooks WM_DESTROY; such a hook must post the quit itself.
    if (msg == WM_DESTROY)
        PostQuitMessage(7);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Device::SetUp() {
    current = this;
    scope = std::make_unique<platform::HostScope>(host);
    instance = platform::RegisterModule({});
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"Recorder";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    static const ATOM atom = RegisterClassW(&wc);  // classes live for the process
    ASSERT_NE(atom, 0);
}

void Device::TearDown() {
    // Hooks go first, since they may refer to locals of the finished test. `current` goes last, as
    // Proc still needs it if the scope's end sends messages.
    hooks.clear();
    scope.reset();
    current = nullptr;
}

HWND Device::Open(const wchar_t* title, DWORD style) {
    return CreateWindowExW(0, L"Recorder", title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
}

int Device::Run(int limit, HACCEL accelerators) {
    MSG msg{};
    for (int i = 0; i < limit; ++i) {
        if (!GetMessageW(&msg, nullptr, 0, 0))
            return static_cast<int>(msg.wParam);
        if (accelerators != nullptr && TranslateAcceleratorW(msg.hwnd, accelerators, &msg) != 0)
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return -1;
}

std::vector<Logged> Device::Got(HWND window, UINT message) const {
    std::vector<Logged> out;
    for (const Logged& entry : log) {
        if (entry.window == window && entry.message == message)
            out.push_back(entry);
    }
    return out;
}

std::vector<UINT> Device::Sequence(HWND window) const {
    std::vector<UINT> out;
    for (const Logged& entry : log) {
        if (entry.window == window)
            out.push_back(entry.message);
    }
    return out;
}

}  // namespace coretest
