// The transform and the note detection against a baseline built on FFTW's single-precision transform
// with the same windowing, magnitudes and five-bin peak search. DetectNoteOverFftw times both in turn
// in every iteration and reports their ratio as the counter `ratio`.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "analysis/NoteDetection.h"
#include "analysis/fft/ComplexFft.h"
#include "analysis/fft/FftTesting.h"

namespace {

// One block of a 440 Hz sine, peak 10000. At 8000 samples per second, 8192 samples hold 440 * 8192
// / 8000 = 450.56 periods, so the peak falls between bins 450 and 451 rather than on one.
std::vector<int16_t> Sine440() {
    std::vector<int16_t> block(FrameSamples);
    for (uint32_t i = 0; i < FrameSamples; ++i) {
        block[i] = int16_t(std::lround(10000.0 * std::sin(2.0 * M_PI * 440.0 * i / AnalysisRate)));
    }
    return block;
}

// A fresh transform input for every iteration (repeated transforms would overflow).
std::vector<ComplexValue> Noise() {
    std::vector<ComplexValue> v(FrameSamples);
    // The fixed seed gives both transform benchmarks identical input. The state wraps modulo 2^32,
    // and its high 16 bits less 32768 give a value from -32768 to 32767: the first state is
    // 1015568748, whose high half 15496 becomes -17272.
    uint32_t state = 1;
    for (auto& c : v) {
        state = state * 1664525u + 1013904223u;
        c.re = float(int32_t(state >> 16) - 32768);
        state = state * 1664525u + 1013904223u;
        c.im = float(int32_t(state >> 16) - 32768);
    }
    return v;
}

struct Inputs {
    std::vector<int16_t> block = Sine440();
    std::vector<double> hann = std::vector<double>(FrameSamples);
    std::vector<ComplexValue> spectrum = std::vector<ComplexValue>(FrameSamples);
    // The members are initialised before this body runs, so the table already has its FrameSamples
    // entries when it is filled.
    Inputs() { BuildHannTable(hann.data(), FrameSamples); }
};

// FFTW's transform with exp(+i...) is its backward direction; the plan is measured once.
class FftwBaseline {
  public:
    FftwBaseline() {
        data_ = fftwf_alloc_complex(FrameSamples);
        // Input and output are the same array. Measuring overwrites it, so the plan has to be made
        // before any samples are stored.
        plan_ = fftwf_plan_dft_1d(int(FrameSamples), data_, data_, FFTW_BACKWARD, FFTW_MEASURE);
    }
    ~FftwBaseline() {
        // The plan refers to the array, so it goes first.
        fftwf_destroy_plan(plan_);
        fftwf_free(data_);
    }
    // A copy would destroy the same plan and free the same array a second time.
    FftwBaseline(const FftwBaseline&) = delete;
    FftwBaseline& operator=(const FftwBaseline&) = delete;

    TunerReading Detect(const int16_t* block, const double* hann) {
        // The in-place transform leaves its spectrum here, so both parts of every element are
        // written anew on each call.
        for (uint32_t i = 0; i < FrameSamples; ++i) {
            data_[i][0] = float(block[i]) * float(hann[i]);
            data_[i][1] = 0.0f;
        }
        fftwf_execute(plan_);
        // The cast relies on ComplexValue having the layout of fftwf_complex: two floats, real
        // part first.
        return ReadingOfSpectrum(reinterpret_cast<const ComplexValue*>(data_));
    }

  private:
    fftwf_complex* data_ = nullptr;
    fftwf_plan plan_ = nullptr;
};

void ComplexFft8192(benchmark::State& state) {
    Inputs in;
    const uint32_t n = FrameSamples;
    const std::vector<ComplexValue> input = Noise();
    for (auto _ : state) {
        // The copy is timed too, here and in the reference benchmark, so it adds the same work to
        // both figures.
        std::copy(input.begin(), input.end(), in.spectrum.begin());
        ComplexFft(in.spectrum.data(), &n, 1, +1);
        benchmark::DoNotOptimize(in.spectrum.data());
    }
}
BENCHMARK(ComplexFft8192);

void ComplexFftReference8192(benchmark::State& state) {
    Inputs in;
    const uint32_t n = FrameSamples;
    const std::vector<ComplexValue> input = Noise();
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), in.spectrum.begin());
        ComplexFftReference(in.spectrum.data(), &n, 1, +1);
        benchmark::DoNotOptimize(in.spectrum.data());
    }
}
BENCHMARK(ComplexFftReference8192);

void DetectNote440(benchmark::State& state) {
    Inputs in;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DetectNoteIn(in.block.data(), in.hann.data(), in.spectrum.data()));
    }
}
BENCHMARK(DetectNote440);

void FftwBaseline440(benchmark::State& state) {
    Inputs in;
    // Built outside the loop, which keeps the slow measuring of the plan out of the timing.
    FftwBaseline baseline;
    for (auto _ : state) {
        benchmark::DoNotOptimize(baseline.Detect(in.block.data(), in.hann.data()));
    }
}
BENCHMARK(FftwBaseline440);

// The parts of the detection, to see where its time goes.
void WindowPermuted(benchmark::State& state) {
    Inputs in;
    for (auto _ : state) {
        fftstages::WindowPermuted(in.block.data(), in.hann.data(), in.spectrum.data());
        benchmark::DoNotOptimize(in.spectrum.data());
    }
}
BENCHMARK(WindowPermuted);

void ReadingOfSpectrum440(benchmark::State& state) {
    Inputs in;
    // Leaves a real spectrum for the search; without this call it would run on the zeros the
    // vector starts with.
    DetectNoteIn(in.block.data(), in.hann.data(), in.spectrum.data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadingOfSpectrum(in.spectrum.data()));
    }
}
BENCHMARK(ReadingOfSpectrum440);

void DetectNoteOverFftw(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Inputs in;
    FftwBaseline baseline;
    double ours = 0.0;
    double theirs = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(DetectNoteIn(in.block.data(), in.hann.data(), in.spectrum.data()));
        // One reading ends the first interval and starts the second. Alternating the two within an
        // iteration lets a drift in machine speed fall on both.
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(baseline.Detect(in.block.data(), in.hann.data()));
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    // A ratio of summed times, not a mean of per-iteration ratios; below 1 the detection is the
    // faster. Totals of 0.3 s and 0.6 s give 0.5.
    state.counters["ratio"] = ours / theirs;
    // Mean microseconds per call: 0.5 s over 10000 iterations gives 50.
    state.counters["detect_us"] = 1e6 * ours / double(state.iterations());
    state.counters["fftw_us"] = 1e6 * theirs / double(state.iterations());
}
BENCHMARK(DetectNoteOverFftw)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
