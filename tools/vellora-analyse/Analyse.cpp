#include "Analyse.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "Options.h"
#include "Pipeline.h"
#include "PreciseRows.h"
#include "Readings.h"
#include "ThreadPool.h"
#include "TunedRows.h"
#include "analysis/tuning/Instruments.h"
#include "signals/Demo.h"

#ifndef VELLORA_VERSION
#define VELLORA_VERSION "unknown"
#endif

namespace analyse {
namespace {

// A progress line on a terminal, at most four times a second.
class Progress {
  public:
    Progress(std::FILE* err, const std::string& name) : err_(err), name_(name) {
        active_ = ::isatty(::fileno(err)) == 1;
    }
    ~Progress() {
        if (shown_) {
            std::fprintf(err_, "\r\033[K");
            std::fflush(err_);
        }
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void At(uint64_t samples) {
        if (!active_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && now - last_ < std::chrono::milliseconds(250)) {
            return;
        }
        last_ = now;
        shown_ = true;
        std::fprintf(err_, "\r\033[Kvellora-analyse: %s: %.1f s", name_.c_str(), double(samples) / 8000.0);
        std::fflush(err_);
    }

  private:
    std::FILE* err_;
    std::string name_;
    bool active_ = false;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// The rows' stream, which remembers its first failed write: rows once lost make the whole run fail.
struct Output {
    std::FILE* file;
    int error = 0;  // errno of the first failed write or flush

    void Write(const std::string& text) {
        if (error == 0 && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
            error = errno != 0 ? errno : EIO;
        }
    }
    // False (with one line on err) when anything written so far did not reach the stream.
    bool Flush(std::FILE* err) {
        if (error == 0 && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
            error = errno != 0 ? errno : EIO;
        }
        if (error != 0) {
            std::fprintf(err, "vellora-analyse: standard output: %s\n", std::strerror(error));
        }
        return error == 0;
    }
};

std::string DisplayName(const std::string& file) {
    return file == "-" ? "standard input" : file;
}

// Analyses one input; false when it could not be read to its end (reported on err).
bool AnalyseOne(const Options& o, const std::string& file, Output& out, std::FILE* err, ThreadPool& pool) {
    std::string error;
    std::unique_ptr<signals::Decoder> decoder =
        o.demo ? signals::OpenDemo() : signals::Decoder::OpenFile(file, o.raw, error);
    if (decoder == nullptr) {
        std::fprintf(err, "vellora-analyse: %s: %s\n", DisplayName(file).c_str(), error.c_str());
        return false;
    }
    PipelineSettings settings{o.hop, o.json, o.a4, file, !o.precise};
    Progress progress(err, DisplayName(file));
    auto write = [&out](const std::string& rows) { out.Write(rows); };
    PipelineCallbacks callbacks{write,
                                [&progress](uint64_t samples) { progress.At(samples); },
                                {},
                                [&out] { return out.error != 0; }};
    std::optional<PreciseRows> precise;
    if (o.precise) {
        // The estimator runs on the stream in order, on this thread; the conversion stays parallel.
        precise.emplace(o.hop, o.a4, o.json, file, o.tuning);
        callbacks.converted = [&precise, write](const std::vector<int16_t>& samples) {
            write(precise->Push(samples));
        };
    }
    error = RunPipeline(*decoder, settings, callbacks, &pool);
    if (!error.empty()) {
        std::fflush(out.file);
        std::fprintf(err, "vellora-analyse: %s: %s\n", DisplayName(file).c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int RunAnalyse(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    const ParseResult parsed = ParseArguments(args);
    if (!parsed.error.empty()) {
        std::fprintf(err, "vellora-analyse: %s\nTry 'vellora-analyse --help'.\n", parsed.error.c_str());
        return 1;
    }
    const Options& o = parsed.options;
    Output output{out};
    if (o.help || o.version) {
        output.Write(o.help ? HelpText() : std::string("vellora-analyse ") + VELLORA_VERSION + "\n");
        return output.Flush(err) ? 0 : 2;
    }
    if (o.listInstruments || o.listTemperaments) {
        output.Write(o.listInstruments ? tuning::InstrumentList({}) : tuning::TemperamentList());
        return output.Flush(err) ? 0 : 2;
    }
    const unsigned threads =
        o.threads != 0 ? o.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    ThreadPool pool(threads);
    if (!o.json) {
        output.Write(!o.precise ? CsvHeader() : o.tuning ? TunedCsvHeader() : PreciseCsvHeader());
    }
    bool allRead = true;
    const std::vector<std::string> inputs = o.demo ? std::vector<std::string>{"demo"} : o.files;
    for (size_t i = 0; i < inputs.size() && output.error == 0; ++i) {
        allRead = AnalyseOne(o, inputs[i], output, err, pool) && allRead;
    }
    return output.Flush(err) && allRead ? 0 : 2;
}

}  // namespace analyse
