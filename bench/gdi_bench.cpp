// The drawing a measurement tick does, one primitive at a time, against a plain fill of the same pixels
// (the baseline). Each result also shows as `tick_ppm`: its time in millionths of the 250 ms tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <memory>
#include <vector>

#include "backends/headless/HeadlessHost.h"
#include "core/gdi32/Surface.h"
#include "core/user32/Screen.h"
#include "win32/windows.h"

namespace {

constexpr int kWidth = 240, kHeight = 320;  // the device screen
constexpr double kTickSeconds = 0.25;

// Started before the timed loop; reports the mean wall time of one iteration in millionths of a tick.
class TickShare {
  public:
    explicit TickShare(benchmark::State& state) : state_(state), start_(std::chrono::steady_clock::now()) {}
    ~TickShare() {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        const double iterations = std::max<double>(static_cast<double>(state_.iterations()), 1.0);
        state_.counters["tick_ppm"] = elapsed.count() / iterations / kTickSeconds * 1e6;
    }
    TickShare(const TickShare&) = delete;
    TickShare& operator=(const TickShare&) = delete;

  private:
    benchmark::State& state_;
    std::chrono::steady_clock::time_point start_;
};

// A memory DC with a bitmap of the given size, as the tick's drawing surface.
struct Surface {
    Surface(int width, int height)
        : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, width, height)) {
        SelectObject(dc, bitmap);
    }
    ~Surface() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HDC dc;
    HBITMAP bitmap;
};

void Baseline_FillPixels(benchmark::State& state) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    uint32_t value = 0;
    const TickShare share(state);
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), ++value);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Baseline_FillPixels);

void FillRect_FullScreen(benchmark::State& state) {
    Surface s(kWidth, kHeight);
    const RECT all{0, 0, kWidth, kHeight};
    HBRUSH brushes[2] = {static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)),
                         static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))};
    int i = 0;
    const TickShare share(state);
    for (auto _ : state) {
        FillRect(s.dc, &all, brushes[++i & 1]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FillRect_FullScreen);

// The waveform trace: 241 points across the trace band of a 240 x 294 client area.
void Polyline_241Points(benchmark::State& state) {
    Surface s(241, 295);
    std::vector<POINT> points(241);
    for (int x = 0; x < 241; ++x) {
        points[x] = POINT{x, 201 + (x * 37 % 67)};  // jagged, so most segments are long
    }
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 200, 0));
    SelectObject(s.dc, pen);
    const TickShare share(state);
    for (auto _ : state) {
        Polyline(s.dc, points.data(), static_cast<int>(points.size()));
        benchmark::ClobberMemory();
    }
    SelectObject(s.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}
BENCHMARK(Polyline_241Points);

// The quality line in the system font, transparent, glyphs already cached after the first round.
void ExtTextOut_Line(benchmark::State& state) {
    Surface s(kWidth, kHeight);
    SetBkMode(s.dc, TRANSPARENT);
    SetTextColor(s.dc, RGB(255, 255, 100));
    const wchar_t text[] = L"Q=5.312 f=440.4Hz";
    const TickShare share(state);
    for (auto _ : state) {
        ExtTextOutW(s.dc, 10, 201, 0, nullptr, text, static_cast<UINT>(std::wcslen(text)), nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ExtTextOut_Line);

// The big note name: an 80-pixel extra-bold font centred in the note area.
void DrawText_NoteName(benchmark::State& state) {
    Surface s(kWidth, kHeight);
    LOGFONTW lf{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    lf.lfHeight = 80;
    lf.lfWidth = 50;
    lf.lfWeight = FW_EXTRABOLD;
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(s.dc, font);
    SetBkMode(s.dc, TRANSPARENT);
    RECT note{0, 0, 160, 120};
    const TickShare share(state);
    for (auto _ : state) {
        DrawTextW(s.dc, L"C#", 2, &note, DT_CENTER | DT_VCENTER);
        benchmark::ClobberMemory();
    }
    SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}
BENCHMARK(DrawText_NoteName);

// The paint handler: the 241 x 295 surface copied onto a window DC of the screen.
void BitBlt_FullScreen(benchmark::State& state) {
    Surface from(241, 295);
    auto screen = std::make_shared<platform::gdi::Surface>();
    screen->width = kWidth;
    screen->height = kHeight;
    screen->pixels.resize(static_cast<size_t>(kWidth) * kHeight);
    HDC window = platform::gdi::CreateSurfaceDC(screen, POINT{0, 26}, RECT{0, 26, kWidth, kHeight});
    const TickShare share(state);
    for (auto _ : state) {
        BitBlt(window, 0, 0, 241, 295, from.dc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    platform::gdi::DestroySurfaceDC(window);
}
BENCHMARK(BitBlt_FullScreen);

LRESULT CALLBACK PlainWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// What every frame ends with: the shell composes the screen (main window, top bar) and hands it to the
// host, here a headless one that keeps no frames.
void ComposedPresent(benchmark::State& state) {
    platform::headless::HeadlessHost host;
    host.SetKeepFrames(false);
    platform::HostScope scope(host);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PlainWindow;
    windowClass.lpszClassName = L"BenchWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"BenchWindow", L"Bench", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    const TickShare share(state);
    for (auto _ : state) {
        platform::user32::ComposeAndPresent();
        benchmark::ClobberMemory();
    }
    DestroyWindow(window);
}
BENCHMARK(ComposedPresent);

}  // namespace
