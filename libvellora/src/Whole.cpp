// Whole arrays and sound files: an engine over a pool of threads, its rows handed on in order.
#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "Checks.h"
#include "PreciseRate.h"
#include "Rows.h"
#include "signals/AudioInput.h"
#include "vellora/vellora.h"

#ifndef VELLORA_VERSION
// Used when the build does not define the macro, so that Version() still has a string to return.
// The next one does the same for LibraryVersion().
#define VELLORA_VERSION "unknown"
#endif
#ifndef VELLORA_LIBRARY_VERSION
#define VELLORA_LIBRARY_VERSION "unknown"
#endif

namespace vellora {
namespace {

// The engine's callbacks for one mode, handing each row to `sink` until it says stop.
struct ClassicRows {
    // Only a reference, so the caller's sink must live as long as this object.
    const ClassicSink& sink;
    bool stopped = false;
    // The callback keeps this pointer: call it once the object is in its final place, and keep the
    // object there while the engine runs.
    analyse::EngineCallbacks Callbacks() {
        return {[this](std::vector<analyse::BlockRow>&& batch) {
                    for (const analyse::BlockRow& r : batch) {
                        // stopped is tested first, so the sink is not called again after it has
                        // said stop, although the engine may still deliver the rest of this batch
                        // and further ones.
                        if (!stopped && !sink(analyse::ToClassicRow(r))) {
                            stopped = true;
                        }
                    }
                },
                {}};
    }
};

struct PreciseRows {
    // Needs the settings the engine runs with, since the tracker takes its rate and hop from them.
    PreciseRows(const PreciseSink& s, const analyse::EngineSettings& settings)
        : sink(s), tracker(analyse::PreciseTrackerConfig(settings)) {}
    const PreciseSink& sink;
    pitch::PitchTracker tracker;
    bool stopped = false;
    analyse::EngineCallbacks Callbacks() {
        return {{}, [this](const std::vector<int16_t>& samples) {
                    tracker.Push(samples);
                    // Goes on after a stop as well, so the tracker's readings are still taken out,
                    // but no longer converted or handed on.
                    while (auto r = tracker.Next()) {
                        if (!stopped && !sink(analyse::ToPreciseRow(*r))) {
                            stopped = true;
                        }
                    }
                }};
    }
};

// Pushes a whole array through an engine, in slices so that the scaled copy stays small.
template <class T, class Rows>
void RunArray(std::span<const T> samples, const analyse::EngineSettings& s, unsigned threads, Rows& rows) {
    if constexpr (std::is_same_v<T, float>) {
        // The whole array is checked before the engine exists, so a bad value late in it throws
        // before any row is made.
        analyse::CheckFinite(samples, 0);
    }
    // Declared before the engine and so destroyed after it: the engine's destructor waits for
    // tasks that run on this pool.
    const std::unique_ptr<analyse::ThreadPool> pool = analyse::PoolFor(threads);
    analyse::Engine engine(s, rows.Callbacks(), pool.get());
    std::vector<float> scaled;
    constexpr size_t kSlice = 1 << 16;
    for (size_t at = 0; at < samples.size(); at += kSlice) {
        // 150000 samples go through as slices of 65536, 65536 and 18928.
        analyse::ScaleToEngine(samples.subspan(at, std::min(kSlice, samples.size() - at)), scaled);
        if (!engine.Push(scaled.data(), scaled.size())) {
            // Leaves only the loop. Finish below still delivers the rows before the failure and
            // returns false, which leads to the exception.
            break;
        }
    }
    if (!engine.Finish()) {
        throw std::runtime_error(engine.Error());
    }
}

template <class T>
std::vector<ClassicRow> Classic(std::span<const T> samples, int rate, const Settings& settings) {
    std::vector<ClassicRow> out;
    // A named local, because ClassicRows keeps only a reference to it. It returns true each time,
    // so the run goes to the end.
    const ClassicSink sink = [&out](const ClassicRow& r) {
        out.push_back(r);
        return true;
    };
    ClassicRows rows{sink};
    RunArray(samples, analyse::CheckedSettings(rate, settings, false), settings.threads, rows);
    return out;
}

template <class T>
std::vector<PreciseRow> Precise(std::span<const T> samples, int rate, const Settings& settings) {
    std::vector<PreciseRow> out;
    const PreciseSink sink = [&out](const PreciseRow& r) {
        out.push_back(r);
        return true;
    };
    // One settings object serves the tracker and the engine, so they cannot disagree about the
    // rate.
    const analyse::EngineSettings s = analyse::CheckedSettings(rate, settings, true);
    PreciseRows rows(sink, s);
    RunArray(samples, s, settings.threads, rows);
    return out;
}

// Opens the file, then makes the rows for its rate (`makeRows(engine settings)`) and runs them.
template <class MakeRows>
std::string RunFile(const std::string& path, const Settings& settings, bool precise,
                    const MakeRows& makeRows) {
    // The file's rate is not known yet, so the settings are checked with kAnalysisRate; both rates
    // are replaced once the file is open.
    analyse::EngineSettings s = analyse::CheckedSettings(kAnalysisRate, settings, precise);  // throws first
    std::string error;
    const std::unique_ptr<signals::Decoder> decoder = signals::Decoder::OpenFile(path, settings.raw, error);
    if (decoder == nullptr) {
        return error;
    }
    // Any rate the decoder gives is converted, also one outside the range the arrays and streams accept.
    s.rate = decoder->SampleRate();
    // Must be set before makeRows, as the precise rows build their tracker from it. A precise run
    // converts a 96000/s file to 48000/s and leaves 44100/s as it is.
    s.outputRate = precise ? analyse::PreciseAnalysisRate(s.rate) : signals::OutputRate;
    auto rows = makeRows(s);
    const std::unique_ptr<analyse::ThreadPool> pool = analyse::PoolFor(settings.threads);
    // stopped needs no lock: the engine runs its callbacks on this thread, which also asks for the
    // stop between chunks.
    return analyse::RunEngine(*decoder, s, rows.Callbacks(), pool.get(), [&rows] { return rows.stopped; });
}

}  // namespace

std::vector<ClassicRow> AnalyseClassic(std::span<const float> samples, int rate, const Settings& settings) {
    return Classic(samples, rate, settings);
}
std::vector<ClassicRow> AnalyseClassic(std::span<const int16_t> samples, int rate, const Settings& settings) {
    return Classic(samples, rate, settings);
}
std::vector<PreciseRow> AnalysePrecise(std::span<const float> samples, int rate, const Settings& settings) {
    return Precise(samples, rate, settings);
}
std::vector<PreciseRow> AnalysePrecise(std::span<const int16_t> samples, int rate, const Settings& settings) {
    return Precise(samples, rate, settings);
}

std::string AnalyseFileClassic(const std::string& path, const Settings& settings, const ClassicSink& row) {
    return RunFile(path, settings, false,
                   [&row](const analyse::EngineSettings&) { return ClassicRows{row}; });
}

std::string AnalyseFilePrecise(const std::string& path, const Settings& settings, const PreciseSink& row) {
    return RunFile(path, settings, true,
                   [&row](const analyse::EngineSettings& s) { return PreciseRows(row, s); });
}

ClassicFile AnalyseFileClassic(const std::string& path, const Settings& settings) {
    ClassicFile f;
    // When reading fails part way, the rows collected so far stay in the result beside the error.
    f.error = AnalyseFileClassic(path, settings, [&f](const ClassicRow& r) {
        f.rows.push_back(r);
        return true;
    });
    return f;
}

PreciseFile AnalyseFilePrecise(const std::string& path, const Settings& settings) {
    PreciseFile f;
    // Here too a failure keeps the rows that came before it.
    f.error = AnalyseFilePrecise(path, settings, [&f](const PreciseRow& r) {
        f.rows.push_back(r);
        return true;
    });
    return f;
}

const char* Version() {
    return VELLORA_VERSION;
}

const char* LibraryVersion() {
    return VELLORA_LIBRARY_VERSION;
}

const char* ConverterName() {
    return signals::ConverterName();
}

}  // namespace vellora
