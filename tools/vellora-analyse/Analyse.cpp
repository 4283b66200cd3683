#include "Analyse.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "FileList.h"
#include "Options.h"
#include "PitchPlot.h"
#include "PreciseRows.h"
#include "Progress.h"
#include "Readings.h"
#include "StrumRows.h"
#include "TunedRows.h"
#include "analysis/tuning/Instruments.h"
#include "signals/Demo.h"
#include "vellora/vellora.h"

namespace analyse {
namespace {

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

// The text of each row in the run's format (CSV or JSON, the precise rows under the tuning if any).
class RowFormat {
  public:
    explicit RowFormat(const Options& o) : json_(o.json), tuning_(o.tuning ? &*o.tuning : nullptr) {}

    void Classic(std::string& out, const std::string& file, const vellora::ClassicRow& r) const {
        (json_ ? AppendJsonRow : AppendCsvRow)(out, file, r);
    }
    void Precise(std::string& out, const std::string& file, const vellora::PreciseRow& r) const {
        if (tuning_ != nullptr) {
            vellora::PreciseRow tuned = r;
            const TunedColumns columns = TuneReading(tuned, *tuning_);
            (json_ ? AppendTunedJsonRow : AppendTunedCsvRow)(out, file, tuned, columns);
        } else {
            (json_ ? AppendPreciseJsonRow : AppendPreciseCsvRow)(out, file, r);
        }
    }

  private:
    bool json_;
    const tuning::Tuning* tuning_;  // the precise rows are read against it when set
};

// Formats each row and writes it in batches; false from a sink stops the file once output is lost.
class RowWriter {
  public:
    // Each precise reading also goes to `plot` when there is one.
    RowWriter(const Options& o, const std::string& file, Output& out, Progress& progress, PitchPlot* plot)
        : format_(o), file_(file), out_(out), progress_(progress), plot_(plot) {}
    ~RowWriter() { Flush(); }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    bool Classic(const vellora::ClassicRow& r) {
        format_.Classic(text_, file_, r);
        return Written(r.start_s);
    }
    bool Precise(const vellora::PreciseRow& r) {
        format_.Precise(text_, file_, r);
        if (plot_ != nullptr) {
            plot_->Add(r.time_s, r.pitched, r.midi, r.cents);
        }
        return Written(r.time_s);
    }
    void Flush() {
        out_.Write(text_);
        text_.clear();
    }

  private:
    bool Written(double seconds) {
        if (text_.size() >= 1 << 16) {
            Flush();
            progress_.At(seconds);
        }
        return out_.error == 0;
    }

    RowFormat format_;
    const std::string& file_;
    Output& out_;
    Progress& progress_;
    PitchPlot* plot_;
    std::string text_;
};

// One line on err for a file that could not be read to its end, after the rows before it.
void ReportUnread(const std::string& file, const std::string& error, Output& out, std::FILE* err,
                  Progress& progress) {
    std::fflush(out.file);
    progress.Clear();
    std::fprintf(err, "vellora-analyse: %s: %s\n", DisplayName(file).c_str(), error.c_str());
}

// The built-in demo through the streaming analysers (it is at 8000/s: nothing to convert).
void AnalyseDemo(const Options& o, RowWriter& writer) {
    const std::unique_ptr<signals::Decoder> demo = signals::OpenDemo();
    vellora::Settings s{.hop = o.hop, .a4 = o.a4};
    vellora::ClassicAnalyser classic(vellora::kAnalysisRate, s);
    vellora::PitchTracker precise(vellora::kAnalysisRate, s);
    float chunk[4096];
    for (size_t n; (n = demo->Read(chunk, std::size(chunk))) > 0;) {
        for (size_t i = 0; i < n; ++i) {
            chunk[i] /= 32768.0f;
        }
        if (o.precise) {
            precise.Push(std::span<const float>(chunk, n));
        } else {
            classic.Push(std::span<const float>(chunk, n));
        }
    }
    (o.precise ? precise.Finish() : classic.Finish());
    while (auto r = classic.Next()) {
        writer.Classic(*r);
    }
    while (auto r = precise.Next()) {
        writer.Precise(*r);
    }
}

// Analyses one input; false when it could not be read to its end (reported on err).
bool AnalyseOne(const Options& o, const std::string& file, Output& out, std::FILE* err, Progress& progress,
                PitchPlot* plot) {
    if (o.strum) {
        const std::string error = AnalyseStrumFile(o, file, [&out](const std::string& rows) {
            out.Write(rows);
            return out.error == 0;
        });
        if (!error.empty()) {
            progress.Clear();
            std::fprintf(err, "vellora-analyse: %s: %s\n", DisplayName(file).c_str(), error.c_str());
        }
        return error.empty();
    }
    RowWriter writer(o, file, out, progress, plot);
    if (o.demo) {
        AnalyseDemo(o, writer);
        return true;
    }
    const vellora::Settings s{.hop = o.hop, .a4 = o.a4, .threads = o.threads, .raw = o.raw};
    const std::string error =
        o.precise ? vellora::AnalyseFilePrecise(
                        file, s, [&](const vellora::PreciseRow& r) { return writer.Precise(r); })
                  : vellora::AnalyseFileClassic(
                        file, s, [&](const vellora::ClassicRow& r) { return writer.Classic(r); });
    writer.Flush();
    if (!error.empty()) {
        ReportUnread(file, error, out, err, progress);
        return false;
    }
    return true;
}

// Several files at once (the library's file lists): each file's text is made on the thread that reads
// it and written whole, in list order. False when any file could not be read to its end.
bool AnalyseMany(const Options& o, const std::vector<std::string>& files, Output& out, std::FILE* err,
                 Progress& progress) {
    const RowFormat format(o);
    std::vector<std::string> texts(files.size());  // each touched by one reader until its file is done
    bool allRead = true;
    const vellora::FileDone done = [&](size_t i, const std::string& error) {
        out.Write(texts[i]);
        std::string().swap(texts[i]);
        if (!error.empty()) {
            ReportUnread(files[i], error, out, err, progress);
            allRead = false;
        }
        progress.FileDone();
        return out.error == 0;
    };
    const vellora::Settings s{.hop = o.hop, .a4 = o.a4, .threads = o.threads, .raw = o.raw};
    if (o.precise) {
        vellora::AnalyseFilesPrecise(
            files, s,
            [&](size_t i, const vellora::PreciseRow& r) {
                format.Precise(texts[i], files[i], r);
                return true;
            },
            done);
    } else {
        vellora::AnalyseFilesClassic(
            files, s,
            [&](size_t i, const vellora::ClassicRow& r) {
                format.Classic(texts[i], files[i], r);
                return true;
            },
            done);
    }
    return allRead;
}

// The picture of what was read, also of a file that ended early; false (with one line on err) when it
// cannot be written.
bool WritePlot(const std::optional<PitchPlot>& plot, const std::string& path, std::FILE* err) {
    std::string error;
    if (plot && !plot->Write(path, error)) {
        std::fprintf(err, "vellora-analyse: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int RunAnalyse(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    ParseResult parsed = ParseArguments(args);
    if (!parsed.warning.empty()) {  // first: it may be why a tuning's name is unknown
        std::fprintf(err, "vellora-analyse: %s\n", parsed.warning.c_str());
    }
    if (!parsed.error.empty()) {
        std::fprintf(err, "vellora-analyse: %s\nTry 'vellora-analyse --help'.\n", parsed.error.c_str());
        return 1;
    }
    Options& o = parsed.options;
    Output output{out};
    if (o.help || o.version) {
        output.Write(o.help ? HelpText() : std::string("vellora-analyse ") + vellora::Version() + "\n");
        return output.Flush(err) ? 0 : 2;
    }
    if (o.listInstruments || o.listTemperaments) {
        output.Write(o.listInstruments ? tuning::InstrumentList(o.userTunings) : tuning::TemperamentList());
        return output.Flush(err) ? 0 : 2;
    }
    if (!o.filesFrom.empty()) {
        std::string error;
        if (!ReadFileList(o.filesFrom, o.files, error)) {
            std::fprintf(err, "vellora-analyse: %s: %s\n", DisplayName(o.filesFrom).c_str(), error.c_str());
            return 2;
        }
    }
    if (!o.json) {
        output.Write(o.strum      ? StrumCsvHeader()
                     : !o.precise ? CsvHeader()
                     : o.tuning   ? TunedCsvHeader()
                                  : PreciseCsvHeader());
    }
    bool allRead = true;
    const std::vector<std::string> inputs = o.demo ? std::vector<std::string>{"demo"} : o.files;
    Progress progress(err, inputs);
    std::optional<PitchPlot> plot;
    if (!o.plot.empty()) {
        plot.emplace();
    }
    const unsigned threads = o.threads != 0 ? o.threads : vellora::DefaultThreads();
    if (inputs.size() > 1 && threads > 1) {
        allRead = AnalyseMany(o, inputs, output, err, progress);
    } else {
        for (size_t i = 0; i < inputs.size() && output.error == 0; ++i) {
            allRead = AnalyseOne(o, inputs[i], output, err, progress, plot ? &*plot : nullptr) && allRead;
            progress.FileDone();
        }
    }
    return output.Flush(err) && allRead && WritePlot(plot, o.plot, err) ? 0 : 2;
}

}  // namespace analyse
