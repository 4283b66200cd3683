// One whole measurement tick (range, layout, trace, detection, readout, present and paint) against the
// detection alone, in the same run. The drawing and presenting should add at most 30 % to the detection.
// Both run over the same few blocks of a held A with a slight vibrato, as a player's note arrives: the
// trace, the bars and the frequency change from tick to tick, the note does not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "analysis/NoteDetection.h"
#include "app/MeasurementTick.h"
#include "backends/headless/HeadlessHost.h"
#include "display/DrawingSurface.h"
#include "display/WaveformTrace.h"
#include "platform/Runtime.h"
#include "records/MeasurementRecords.h"

namespace {

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        return PaintFromSurface(window);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A running measurement over a 440 Hz block on a headless main window, set up once for the process.
struct Measurement {
    platform::headless::HeadlessHost host;
    platform::HostScope scope{host};
    std::vector<std::vector<int16_t>> blocks;
    size_t next = 0;
    std::vector<ComplexValue> spectrum = std::vector<ComplexValue>(FrameSamples);
    std::vector<double> hann = std::vector<double>(FrameSamples);
    HWND window = nullptr;

    Measurement() {
        host.SetKeepFrames(false);
        HINSTANCE instance = platform::RegisterModule({});
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = BenchWindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = L"Tuner";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"Tuner", L"V E L L O R A ", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
        CreateDrawingSurface(window);
        for (const double cents : {-6.0, -3.0, 0.0, 3.0, 6.0, 3.0, 0.0, -3.0}) {
            const double hz = 440.0 * std::exp2(cents / 1200.0), amplitude = 10000.0 + 150.0 * cents;
            std::vector<int16_t>& block = blocks.emplace_back(FrameSamples);
            for (uint32_t i = 0; i < FrameSamples; ++i) {
                const double phase = 2.0 * M_PI * hz * i / AnalysisRate + 0.1 * blocks.size();
                block[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
            }
        }
        BuildHannTable(hann.data(), FrameSamples);
        NextBlock();
        SpectrumBuffer = spectrum.data();
        HannTable = hann.data();
        DisplayRange = DisplayRangeStart;
        TraceColumns = 241;
        TickPeriod = 250;
        Running = 1;
    }

    void NextBlock() {
        CaptureBlock = blocks[next].data();
        next = (next + 1) % blocks.size();
    }
};

Measurement& TheMeasurement() {
    static Measurement measurement;
    return measurement;
}

void BM_DetectNote(benchmark::State& state) {
    Measurement& m = TheMeasurement();
    for (auto _ : state) {
        m.NextBlock();
        benchmark::DoNotOptimize(DetectNote());
    }
}
BENCHMARK(BM_DetectNote);

void BM_MeasurementTick(benchmark::State& state) {
    Measurement& m = TheMeasurement();
    for (auto _ : state) {
        m.NextBlock();
        benchmark::DoNotOptimize(MeasurementTick(m.window));
    }
}
BENCHMARK(BM_MeasurementTick);

// The least any tick that draws its whole frame can cost on top of the detection: every pixel of the
// surface stored once (as if by one fill) and copied once to another buffer (as if by the present), with
// the C library's own memset and memcpy.
void BM_FrameFloor(benchmark::State& state) {
    TheMeasurement();
    const size_t pixels = static_cast<size_t>(SurfaceWidth) * SurfaceHeight;
    std::vector<uint32_t> surface(pixels), window(pixels);
    int value = 0;
    for (auto _ : state) {
        std::memset(surface.data(), ++value & 0xFF, pixels * sizeof(uint32_t));
        std::memcpy(window.data(), surface.data(), pixels * sizeof(uint32_t));
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameFloor);

// Collects each benchmark's time per iteration (the best of its repetitions), then prints the ratio of the
// tick to the detection.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The fastest repetition: the least disturbed by whatever else the machine runs.
            if (run.run_type == Run::RT_Iteration) {
                const std::string& name = run.run_name.function_name;
                const double time = run.GetAdjustedCPUTime();
                const auto known = times_.find(name);
                times_[name] = known == times_.end() ? time : std::min(known->second, time);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio() const {
        const auto tick = times_.find("BM_MeasurementTick");
        const auto detect = times_.find("BM_DetectNote");
        if (tick != times_.end() && detect != times_.end() && detect->second > 0) {
            std::printf("tick / DetectNote = %.3f (target <= 1.3)\n", tick->second / detect->second);
        }
        const auto floor = times_.find("BM_FrameFloor");
        if (floor != times_.end() && detect != times_.end() && detect->second > 0) {
            std::printf("(DetectNote + whole-frame fill and copy) / DetectNote = %.3f\n",
                        1.0 + floor->second / detect->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
