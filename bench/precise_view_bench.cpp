// The precise view's drawing of one frame at window sizes up to 4K, each against the 240 x 320 frame
// drawn in the same run (`vs_240x320`), with its share of one core at 31.25 frames a second (one frame per
// 256-sample buffer). The frame is a guitar's string with three seconds of a vibrato on the strip, the
// centre named, the input meter and the key hint: every part of the view drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "display/DrawingSurface.h"
#include "display/PreciseLayout.h"
#include "display/PreciseView.h"
#include "win32/windows.h"

namespace {

constexpr double FramesPerSecond = 8000.0 / 256.0;
constexpr int Block = 8;  // frames drawn at one size before the other, so fonts are made once a block

struct Canvas {
    Canvas(int width, int height)
        : client{0, 0, width, height - TopBarAllowance},
          dc(CreateCompatibleDC(nullptr)),
          bitmap(CreateCompatibleBitmap(dc, width + 1, height - TopBarAllowance + 1)) {
        SelectObject(dc, bitmap);
    }
    ~Canvas() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    RECT client;
    HDC dc;
    HBITMAP bitmap;
};

void Prepare(PreciseViewState& state, PreciseSettings& settings) {
    settings.tuning.instrument = *tuning::ParseInstrument("guitar", {}).value;
    settings.inputDbfs = -14.0;
    settings.keyHint = true;
    const double centre = 110.0 * std::exp2(-3.0 / 1200.0);
    for (int i = 0; i < 94; ++i) {
        const double t = i * 256.0 / 8000.0;
        const double cents = -3.0 + 15.0 * std::sin(2.0 * std::numbers::pi * 5.0 * t);
        pitch::PitchReading r;
        r.time_s = t;
        r.pitched = true;
        r.frequency_hz = 110.0 * std::exp2(cents / 1200.0);
        r.cents_sigma = 0.3;
        r.mean_hz = centre;
        UpdatePreciseView(state, r, settings.tuning);
    }
}

// Draws `Block` frames on `canvas`; returns their seconds.
double DrawBlock(Canvas& canvas, const PreciseViewState& state, const PreciseSettings& settings) {
    DrawingSurface = canvas.dc;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Block; ++i) {
        DrawPreciseView(state, settings, canvas.client);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PreciseFrame(benchmark::State& state) {
    PreciseViewState view;
    PreciseSettings settings;
    Prepare(view, settings);
    Canvas small(240, 320);
    Canvas large(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double smallSeconds = 0.0, largeSeconds = 0.0;
    DrawBlock(small, view, settings);  // fonts and glyphs made before the timing
    DrawBlock(large, view, settings);
    for (auto _ : state) {
        smallSeconds += DrawBlock(small, view, settings);
        largeSeconds += DrawBlock(large, view, settings);
    }
    const double frames = static_cast<double>(state.iterations()) * Block;
    state.counters["frame_ms"] = largeSeconds / frames * 1e3;
    state.counters["vs_240x320"] = largeSeconds / smallSeconds;
    state.counters["core_percent"] = largeSeconds / frames * FramesPerSecond * 100.0;
    DrawingSurface = nullptr;
}
BENCHMARK(PreciseFrame)
    ->Args({240, 320})
    ->Args({480, 640})
    ->Args({360, 780})
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

}  // namespace
