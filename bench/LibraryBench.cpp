// The library as a live program and a script use it: how far the streaming rows trail the pushed sound
// at each rate (10 ms pushes, rows taken after each), and the fixed cost of a short whole-array call.
// Prints tables; a ratio or a lag is the figure, never a pass/fail.
//   library_bench [lag|calls]   (both by default)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vellora/vellora.h"

namespace {

// A plucked G3 with five partials and a 5 Hz vibrato, 6 s at `rate`, full scale 1.0.
std::vector<float> Note(int rate, double seconds) {
    std::vector<float> s(size_t(seconds * rate));
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / rate;
        phase += 2.0 * M_PI * 196.0 * std::pow(2.0, 0.2 / 12.0 * std::sin(2.0 * M_PI * 5.0 * t)) / rate;
        double v = 0.0;
        for (int k = 1; k <= 5; ++k) {
            v += std::sin(k * phase) / k;
        }
        s[i] = float(0.25 * v * std::exp(-std::fmod(t, 2.0)));
    }
    return s;
}

struct Lag {
    double mean = 0.0;
    double max = 0.0;
    size_t rows = 0;
    size_t beforeFinish = 0;
};

// Each row's lag: the sound pushed when it could first be taken, less the end of the sound it used.
template <class Tracker, class EndOf>
Lag Measure(Tracker tracker, const std::vector<float>& sound, int rate, EndOf endOf) {
    Lag lag;
    const size_t push = size_t(rate) / 100;
    double sum = 0.0;
    auto take = [&](double pushed) {
        while (auto r = tracker.Next()) {
            const double behind = pushed - endOf(*r);
            sum += behind;
            lag.max = std::max(lag.max, behind);
            ++lag.rows;
        }
    };
    for (size_t at = 0; at < sound.size(); at += push) {
        const size_t n = std::min(push, sound.size() - at);
        tracker.Push(std::span<const float>(sound).subspan(at, n));
        take(double(at + n) / rate);
    }
    lag.beforeFinish = lag.rows;
    tracker.Finish();
    take(double(sound.size()) / rate);
    lag.mean = lag.rows > 0 ? sum / double(lag.rows) : 0.0;
    return lag;
}

void Lags() {
    std::printf("streaming lag, 6 s of a plucked note, pushes of 10 ms, rows taken after each push\n");
    std::printf("%8s  %-26s %10s %10s %8s %14s\n", "rate", "rows", "mean ms", "max ms", "rows",
                "before Finish");
    for (const int rate : {8000, 16000, 22050, 44100, 48000, 96000}) {
        const std::vector<float> sound = Note(rate, 6.0);
        const Lag precise = Measure(vellora::PitchTracker(rate), sound, rate,
                                    [](const vellora::PreciseRow& r) { return r.time_s; });
        const Lag classic =
            Measure(vellora::ClassicAnalyser(rate), sound, rate, [](const vellora::ClassicRow& r) {
                return r.start_s + double(vellora::kBlockSamples) / vellora::kAnalysisRate;
            });
        for (const auto& [name, l] :
             {std::pair{"precise (hop 10 ms)", precise}, {"classic (hop 8192)", classic}}) {
            std::printf("%8d  %-26s %10.1f %10.1f %8zu %14zu\n", rate, name, l.mean * 1000, l.max * 1000,
                        l.rows, l.beforeFinish);
        }
    }
}

// Microseconds per whole-array call on `ms` milliseconds of sound, the best mean of five runs.
template <class Call>
double PerCall(Call call, int calls) {
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) {
            call();
        }
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / calls);
    }
    return best;
}

void Calls() {
    std::printf("fixed cost: one AnalysePrecise / AnalyseClassic call on a short array, one thread\n");
    std::printf("%8s %8s %14s %14s\n", "rate", "ms", "precise us", "classic us");
    for (const auto& [rate, ms] : {std::pair{44100, 100}, {8000, 100}, {48000, 100}, {44100, 1100}}) {
        const std::vector<float> sound = Note(rate, ms / 1000.0);
        const double precise = PerCall([&] { return vellora::AnalysePrecise(sound, rate).size(); }, 400);
        const double classic = PerCall([&] { return vellora::AnalyseClassic(sound, rate).size(); }, 100);
        std::printf("%8d %8d %14.1f %14.1f\n", rate, ms, precise, classic);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool all = argc < 2;
    if (all || std::strcmp(argv[1], "lag") == 0) {
        Lags();
    }
    if (all || std::strcmp(argv[1], "calls") == 0) {
        Calls();
    }
    return 0;
}
