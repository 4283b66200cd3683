// One composed present of the full device screen (the window, the menu bar and the top bar with its
// title), against a plain copy of the screen's pixels (the baseline). `tick_ppm`: millionths of a 250 ms
// tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "backends/headless/HeadlessHost.h"
#include "core/user32/Screen.h"
#include "platform/Runtime.h"
#include "win32/windows.h"

namespace {

constexpr double kTickSeconds = 0.25;

void ReportTickShare(benchmark::State& state, std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double iterations = std::max<double>(static_cast<double>(state.iterations()), 1.0);
    state.counters["tick_ppm"] = elapsed.count() / iterations / kTickSeconds * 1e6;
}

const WORD kBarWords[9] = {102, 1, 0xFFFE, 40003, 4, 0x10, 40021, 0, 1};
const MENUITEMTEMPLATEW kItems[] = {{MF_STRING, 40003, L"Info", nullptr, 0}};
const MENUTEMPLATEW kMenu = {1, kItems};
const platform::ResourceEntry kResources[] = {{RT_STRING, 40021, L"Info", 0},
                                              {RT_MENU, 102, &kMenu, sizeof kMenu},
                                              {RT_RCDATA, 102, kBarWords, sizeof kBarWords}};

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void BM_ComposedPresent(benchmark::State& state) {
    platform::headless::HeadlessHost host;
    host.SetKeepFrames(false);
    platform::HostScope scope(host);
    HINSTANCE instance = platform::RegisterModule(kResources);
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"Bench";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"Bench", L"V E L L O R A ", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    SHMENUBARINFO info{};
    info.cbSize = 32;
    info.hwndParent = window;
    info.nToolBarId = 102;
    info.hInstRes = instance;
    SHCreateMenuBar(&info);
    UpdateWindow(window);
    UpdateWindow(info.hwndMB);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        platform::user32::ComposeAndPresent();
        benchmark::DoNotOptimize(host.LastFrame());
    }
    ReportTickShare(state, start);
    DestroyWindow(window);
}
BENCHMARK(BM_ComposedPresent);

// The baseline: copying the screen's pixels once, as the least any present must do.
void BM_ScreenCopyBaseline(benchmark::State& state) {
    // The target is offset so that source and target rows do not alias in the cache (4 KiB apart).
    std::vector<uint32_t> from(240 * 320, 0x123456), to(240 * 320 + 64);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::copy(from.begin(), from.end(), to.begin() + 16);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    ReportTickShare(state, start);
}
BENCHMARK(BM_ScreenCopyBaseline);

}  // namespace
