// The precise pitch estimator's cost per second of audio against the classic detection's on the same
// 8000/s input (one 8192-sample block per 8192 samples, as vellora-analyse reads it by default).
// PitchOverClassic times both in turn in every iteration and reports the ratio as `ratio`, and the
// estimator's speed as `x_realtime` (seconds of audio per second of one thread). PitchAtRate gives the
// estimator's speed on input at the rate given (plucked notes with pink noise, as above, at 100 readings
// a second), decimation included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "analysis/NoteDetection.h"
#include "analysis/pitch/PitchTracker.h"
#include "tests/analysis/pitch/MovingSignals.h"
#include "tests/support/PitchSignals.h"

namespace {
using namespace pitchsignals;

// Ten seconds of plucked notes from E2 up, with pink noise at 20 dB, looped.
std::vector<int16_t> Notes() {
    std::vector<double> all;
    for (int i = 0; i < 5; ++i) {
        all =
            Concat(std::move(all), Pluck(82.41 * std::exp2(i * 5 / 12.0), 2.0, static_cast<uint64_t>(i + 1)));
    }
    return ToPcm(all, PinkNoise(all.size(), Power(all) * 0.01, 7));
}

void PitchOverClassic(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::vector<int16_t> audio = Notes();
    pitch::PitchTracker tracker(pitch::PitchConfig{.hop = static_cast<uint32_t>(state.range(0))});
    std::vector<double> hann(FrameSamples);
    BuildHannTable(hann.data(), FrameSamples);
    std::vector<ComplexValue> spectrum(FrameSamples);
    const size_t second = 8000;
    size_t at = 0;
    double ours = 0.0;
    double classic = 0.0;
    for (auto _ : state) {
        if (at + FrameSamples > audio.size()) {
            at = 0;
        }
        const auto t0 = Clock::now();
        tracker.Push(std::span(audio).subspan(at, second));
        while (auto r = tracker.Next()) {
            benchmark::DoNotOptimize(r->frequency_hz);
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(DetectNoteIn(audio.data() + at, hann.data(), spectrum.data()));
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        // One block covers 8192 samples; a second of audio needs 8000 / 8192 of one.
        classic += std::chrono::duration<double>(t2 - t1).count() * 8000.0 / 8192.0;
        at += second;
    }
    state.counters["ratio"] = ours / classic;
    state.counters["x_realtime"] = static_cast<double>(state.iterations()) / ours;
    state.counters["us_per_reading"] =
        1e6 * ours / static_cast<double>(state.iterations()) / (8000.0 / static_cast<double>(state.range(0)));
}
BENCHMARK(PitchOverClassic)->Arg(80)->Arg(267)->MinTime(2.0);

void PitchAtRate(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto rate = static_cast<double>(state.range(0));
    std::vector<double> all;
    moving::Voice voice;
    voice.decay = 1.0;
    for (int i = 0; i < 5; ++i) {
        const double hz = 82.41 * std::exp2(i * 5 / 12.0);
        const auto note = moving::Render([hz](double) { return hz; }, 2.0, rate, voice, {0.0});
        all.insert(all.end(), note.begin(), note.end());
    }
    const auto audio = ToPcm(all, PinkNoise(all.size(), Power(all) * 0.01, 7));
    pitch::PitchTracker tracker(
        pitch::PitchConfig{.hop = static_cast<uint32_t>(std::lround(rate / 100.0)), .rate = rate});
    const auto second = static_cast<size_t>(rate);
    size_t at = 0;
    double ours = 0.0;
    for (auto _ : state) {
        if (at + second > audio.size()) {
            at = 0;
        }
        const auto t0 = Clock::now();
        tracker.Push(std::span(audio).subspan(at, second));
        while (auto r = tracker.Next()) {
            benchmark::DoNotOptimize(r->frequency_hz);
        }
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
        at += second;
    }
    state.counters["x_realtime"] = static_cast<double>(state.iterations()) / ours;
}
BENCHMARK(PitchAtRate)->Arg(8000)->Arg(16000)->Arg(44100)->Arg(48000)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
