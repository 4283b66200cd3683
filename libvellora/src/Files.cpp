// Lists of files: several files at once on a pool, each file's rows from one thread, reported in order.
#include <algorithm>
#include <atomic>
#include <deque>
#include <future>

#include "Checks.h"
#include "Cpus.h"
#include "ThreadPool.h"
#include "vellora/vellora.h"

namespace vellora {
namespace {

// Files started but not yet reported, per worker: enough that a worker finding its file done has the
// next one waiting, few enough that what the callers keep per file stays small.
constexpr size_t kFilesInFlightPerWorker = 2;

template <class Row, class RunOne>
void RunList(const std::vector<std::string>& paths, const Settings& settings, bool precise,
             const std::function<bool(size_t, const Row&)>& row, const FileDone& done, RunOne runOne) {
    analyse::CheckedSettings(kAnalysisRate, settings, precise);  // throws before any file
    const unsigned threads = settings.threads != 0 ? settings.threads : analyse::UsableCpus();
    const size_t workers = std::min<size_t>(threads, paths.size());
    Settings each = settings;
    each.threads = workers > 0 ? std::max(1u, unsigned(threads / workers)) : 1u;
    std::atomic<bool> stop{false};
    const auto task = [&](size_t i) -> std::string {
        if (stop.load()) {
            return "";
        }
        return runOne(paths[i], each,
                      [&, i](const Row& r) { return !stop.load(std::memory_order_relaxed) && row(i, r); });
    };
    if (workers <= 1) {
        for (size_t i = 0; i < paths.size(); ++i) {
            if (!done(i, task(i))) {
                return;
            }
        }
        return;
    }
    analyse::ThreadPool pool{unsigned(workers)};
    std::deque<std::future<std::string>> inFlight;
    size_t next = 0;
    for (size_t reported = 0; reported < paths.size() && !stop.load(); ++reported) {
        while (next < paths.size() && inFlight.size() < kFilesInFlightPerWorker * workers) {
            inFlight.push_back(pool.Submit([&task, i = next] { return task(i); }));
            ++next;
        }
        const std::string error = inFlight.front().get();
        inFlight.pop_front();
        if (!done(reported, error)) {
            stop = true;  // the files in flight stop at their next row; the pool waits for them
        }
    }
}

}  // namespace

void AnalyseFilesClassic(const std::vector<std::string>& paths, const Settings& settings,
                         const ClassicRowOf& row, const FileDone& done) {
    RunList<ClassicRow>(paths, settings, false, row, done,
                        [](const std::string& path, const Settings& s, const ClassicSink& sink) {
                            return AnalyseFileClassic(path, s, sink);
                        });
}

void AnalyseFilesPrecise(const std::vector<std::string>& paths, const Settings& settings,
                         const PreciseRowOf& row, const FileDone& done) {
    RunList<PreciseRow>(paths, settings, true, row, done,
                        [](const std::string& path, const Settings& s, const PreciseSink& sink) {
                            return AnalyseFilePrecise(path, s, sink);
                        });
}

unsigned DefaultThreads() {
    return analyse::UsableCpus();
}

}  // namespace vellora
