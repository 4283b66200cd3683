// vellora._vellora: the compiled half of the Python module. It takes 1-D contiguous int16 or float32
// arrays (the Python half converts everything else) and returns the rows as one numpy array per column;
// the Python half builds the table. The GIL is released while the analysis runs.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vellora/columns.h"
#include "vellora/vellora.h"

namespace py = pybind11;

namespace pyvellora {
namespace {

using vellora::ClassicRow;
using vellora::PreciseRow;
using vellora::Settings;

// Stands for "no value" in the floating-point columns, which have no other way to mark a gap.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Only T is named by the caller; Row and Get are deduced. It creates a Python object, so the GIL
// must be held. No rows give an array of length 0, so the columns of a result keep equal lengths.
template <class T, class Row, class Get>
py::array_t<T> Column(const std::vector<Row>& rows, Get get) {
    py::array_t<T> out(py::ssize_t(rows.size()));
    T* data = out.mutable_data();
    for (size_t i = 0; i < rows.size(); ++i) {
        data[i] = get(rows[i]);
    }
    return out;
}

// Note names as fixed-width bytes; the Python half turns them into text.
template <class Row>
py::array Notes(const std::vector<Row>& rows) {
    py::array out(py::dtype("S4"), std::vector<py::ssize_t>{py::ssize_t(rows.size())});
    auto* data = static_cast<char*>(out.mutable_data());
    // The new array's memory is not cleared, and names shorter than four bytes would otherwise end
    // in leftovers. "A" is stored as one letter and three zero bytes, which numpy strips on
    // reading.
    std::fill_n(data, rows.size() * 4, '\0');  // numpy's fixed-width bytes need no terminator
    for (size_t i = 0; i < rows.size(); ++i) {
        // A name longer than four bytes is cut, so it cannot run into the next row's slot.
        std::copy_n(rows[i].note.data(), std::min<size_t>(4, rows[i].note.size()), data + 4 * i);
    }
    return out;
}

// The keys are the column names the Python half receives. first_sample gets no column of its own;
// start_s carries the same position in seconds.
py::dict Columns(const std::vector<ClassicRow>& rows) {
    py::dict c;
    c["block"] = Column<int64_t>(rows, [](const ClassicRow& r) { return int64_t(r.block); });
    c["start_s"] = Column<double>(rows, [](const ClassicRow& r) { return r.start_s; });
    c["peak_bin"] = Column<int32_t>(rows, [](const ClassicRow& r) { return r.peak_bin; });
    c["frequency_hz"] = Column<float>(rows, [](const ClassicRow& r) { return r.frequency_hz; });
    c["quality"] = Column<float>(rows, [](const ClassicRow& r) { return r.quality; });
    c["semitone"] = Column<int32_t>(rows, [](const ClassicRow& r) { return r.semitone; });
    c["note_index"] = Column<int32_t>(rows, [](const ClassicRow& r) { return r.note_index; });
    c["note"] = Notes(rows);
    c["waiting"] = Column<bool>(rows, [](const ClassicRow& r) { return r.waiting; });
    c["neighbour_max"] = Column<float>(rows, [](const ClassicRow& r) { return r.neighbour_max; });
    for (size_t j = 0; j < 10; ++j) {
        // j is captured by value and picks one element of nb for each column, giving nb0 to nb9.
        c[py::str("nb" + std::to_string(j))] =
            Column<float>(rows, [j](const ClassicRow& r) { return r.nb[j]; });
    }
    // An absent optional becomes NaN, so the row keeps its place in the column.
    c["refined_hz"] =
        Column<double>(rows, [](const ClassicRow& r) { return r.refined_hz.value_or(kMissing); });
    c["cents"] = Column<double>(rows, [](const ClassicRow& r) { return r.cents.value_or(kMissing); });
    return c;
}

// Without a pitch every column after time_s is missing: NaN, an empty note and midi -1.
py::dict Columns(const std::vector<PreciseRow>& rows) {
    const auto pitched = [](double PreciseRow::*field) {
        return [field](const PreciseRow& r) { return r.pitched ? r.*field : kMissing; };
    };
    py::dict c;
    c["time_s"] = Column<double>(rows, [](const PreciseRow& r) { return r.time_s; });
    c["note"] = Notes(rows);
    c["midi"] = Column<int16_t>(rows, [](const PreciseRow& r) { return int16_t(r.pitched ? r.midi : -1); });
    c["frequency_hz"] = Column<double>(rows, pitched(&PreciseRow::frequency_hz));
    c["cents"] = Column<double>(rows, pitched(&PreciseRow::cents));
    c["cents_sigma"] = Column<double>(rows, pitched(&PreciseRow::cents_sigma));
    c["clarity"] = Column<double>(rows, pitched(&PreciseRow::clarity));
    c["mean_hz"] = Column<double>(rows, pitched(&PreciseRow::mean_hz));
    c["mean_cents"] = Column<double>(rows, pitched(&PreciseRow::mean_cents));
    c["mean_sigma"] = Column<double>(rows, pitched(&PreciseRow::mean_sigma));
    return c;
}

Settings MakeSettings(uint32_t hop, double a4, unsigned threads) {
    return {.hop = hop, .a4 = a4, .threads = threads};
}

// Which of the two sample types the compiled half takes an array is; ValueError or TypeError otherwise.
enum class SampleType { Int16, Float32 };

SampleType TypeOf(const py::array& samples) {
    if (samples.ndim() != 1 || (samples.flags() & py::array::c_style) == 0) {
        throw py::value_error("samples must be a 1-D contiguous array");
    }
    if (py::isinstance<py::array_t<int16_t>>(samples) && samples.dtype().kind() == 'i') {
        return SampleType::Int16;
    }
    if (samples.dtype().kind() == 'f' && samples.itemsize() == 4) {
        return SampleType::Float32;
    }
    throw py::type_error("samples must be int16 or float32 here");
}

template <class T>
std::span<const T> View(const py::array& samples) {
    return {static_cast<const T*>(samples.data()), size_t(samples.size())};
}

template <class T>
py::dict AnalyseTyped(const py::array& samples, int rate, bool precise, const Settings& s) {
    const std::span<const T> view = View<T>(samples);
    if (precise) {
        std::vector<PreciseRow> rows;
        {
            py::gil_scoped_release release;
            rows = vellora::AnalysePrecise(view, rate, s);
        }
        return Columns(rows);
    }
    std::vector<ClassicRow> rows;
    {
        py::gil_scoped_release release;
        rows = vellora::AnalyseClassic(view, rate, s);
    }
    return Columns(rows);
}

py::dict AnalyseArray(const py::array& samples, int rate, bool precise, uint32_t hop, double a4,
                      unsigned threads) {
    const Settings s = MakeSettings(hop, a4, threads);
    if (TypeOf(samples) == SampleType::Int16) {
        return AnalyseTyped<int16_t>(samples, rate, precise, s);
    }
    return AnalyseTyped<float>(samples, rate, precise, s);
}

// The path comes as bytes (os.fsencode), so names that are not UTF-8 open too. A NUL byte would cut the
// name short and open another file; Python's own open() refuses it in the same words.
std::string PathOf(const py::bytes& encodedPath) {
    auto path = std::string(encodedPath);
    if (path.find('\0') != std::string::npos) {
        throw py::value_error("embedded null byte");
    }
    return path;
}

py::tuple AnalyseFile(const py::bytes& encodedPath, bool precise, uint32_t hop, double a4, unsigned threads) {
    const std::string path = PathOf(encodedPath);
    const Settings s = MakeSettings(hop, a4, threads);
    if (precise) {
        vellora::PreciseFile r;
        {
            py::gil_scoped_release release;
            r = vellora::AnalyseFilePrecise(path, s);
        }
        return py::make_tuple(Columns(r.rows), r.error);
    }
    vellora::ClassicFile r;
    {
        py::gil_scoped_release release;
        r = vellora::AnalyseFileClassic(path, s);
    }
    return py::make_tuple(Columns(r.rows), r.error);
}

vellora::Columns<ClassicRow> TableOf(const ClassicRow& /*row*/) {
    return vellora::kClassicColumns;
}
vellora::Columns<PreciseRow> TableOf(const PreciseRow& /*row*/) {
    return vellora::kPreciseColumns;
}

// The program's lines for the rows, made beside them: the file column's name and CSV or JSON.
struct LineText {
    std::string file;
    bool json = false;
};

// Rows of a file handed to a Python callable in pieces of `pieceRows`, so that a long file never lives
// in memory whole; with `text`, each piece's lines as vellora-analyse writes them come with it, made on
// the analysis thread. The analysis runs without the GIL and takes it for each piece; the callable
// returns False to stop, and an exception it raises stops the analysis and is raised again here.
template <class Row>
class PieceSink {
  public:
    PieceSink(size_t pieceRows, py::function callback, std::optional<LineText> text)
        : pieceRows_(pieceRows), callback_(std::move(callback)), text_(std::move(text)) {
        rows_.reserve(pieceRows_);
    }

    bool Take(const Row& row) {
        rows_.push_back(row);
        if (text_) {
            const auto file = vellora::CellsOf(vellora::kFileColumns, text_->file);
            const auto cells = vellora::CellsOf(TableOf(row), row);
            text_->json ? vellora::AppendJsonLine(lines_, file, cells)
                        : vellora::AppendCsvLine(lines_, file, cells);
        }
        return rows_.size() < pieceRows_ || Hand();
    }

    // The last piece, then the callable's exception if it raised one.
    void Finish() {
        if (!rows_.empty() && !failure_) {
            Hand();
        }
        if (failure_) {
            failure_->restore();
            throw py::error_already_set();
        }
    }

  private:
    bool Hand() {
        py::gil_scoped_acquire gil;
        try {
            const py::object answer =
                text_ ? callback_(Columns(rows_), py::bytes(lines_)) : callback_(Columns(rows_));
            rows_.clear();
            lines_.clear();
            return py::bool_(answer);
        } catch (py::error_already_set& e) {
            failure_.emplace(std::move(e));
            rows_.clear();
            return false;
        }
    }

    size_t pieceRows_;
    py::function callback_;
    std::optional<LineText> text_;
    std::vector<Row> rows_;
    std::string lines_;
    std::optional<py::error_already_set> failure_;
};

// text: "" for the rows alone, "csv" or "json" for their lines too, with `name` in the file column.
std::string AnalyseFilePieces(const py::bytes& encodedPath, bool precise, uint32_t hop, double a4,
                              unsigned threads, size_t pieceRows, const py::function& callback,
                              const std::string& text, const py::bytes& name) {
    const std::string path = PathOf(encodedPath);
    const Settings s = MakeSettings(hop, a4, threads);
    pieceRows = std::max<size_t>(1, pieceRows);
    if (!text.empty() && text != "csv" && text != "json") {
        throw py::value_error("text must be None, 'csv' or 'json', not '" + text + "'");
    }
    std::optional<LineText> lines;
    if (!text.empty()) {
        lines = LineText{std::string(name), text == "json"};
    }
    std::string error;
    if (precise) {
        PieceSink<PreciseRow> sink(pieceRows, callback, lines);
        {
            py::gil_scoped_release release;
            error = vellora::AnalyseFilePrecise(path, s, [&](const PreciseRow& r) { return sink.Take(r); });
        }
        sink.Finish();
        return error;
    }
    PieceSink<ClassicRow> sink(pieceRows, callback, lines);
    {
        py::gil_scoped_release release;
        error = vellora::AnalyseFileClassic(path, s, [&](const ClassicRow& r) { return sink.Take(r); });
    }
    sink.Finish();
    return error;
}

std::string CsvHeader(bool precise) {
    return precise ? vellora::CsvHeader(vellora::kFileColumns, vellora::kPreciseColumns)
                   : vellora::CsvHeader(vellora::kFileColumns, vellora::kClassicColumns);
}

// Every row a streaming source has ready.
template <class Source>
auto Drain(Source& source) {
    std::vector<typename decltype(source.Next())::value_type> rows;
    while (auto row = source.Next()) {
        rows.push_back(std::move(*row));
    }
    return rows;
}

// A stream of samples: push arrays as they come, take the rows each push completed.
class Stream {
  public:
    Stream(int rate, bool precise, uint32_t hop, double a4) {
        const Settings s = MakeSettings(hop, a4, 1);
        if (precise) {
            precise_.emplace(rate, s);
        } else {
            classic_.emplace(rate, s);
        }
    }

    py::dict Push(const py::array& samples) {
        const SampleType type = TypeOf(samples);
        if (finished_) {
            throw py::value_error("push after finish: the stream has ended");
        }
        {
            py::gil_scoped_release release;
            if (type == SampleType::Int16) {
                PushTyped(View<int16_t>(samples));
            } else {
                PushTyped(View<float>(samples));
            }
        }
        return Take();
    }

    py::dict Finish() {
        if (!finished_) {
            finished_ = true;
            const py::gil_scoped_release release;
            precise_ ? precise_->Finish() : classic_->Finish();
        }
        return Take();
    }

  private:
    template <class T>
    void PushTyped(std::span<const T> view) {
        precise_ ? precise_->Push(view) : classic_->Push(view);
    }

    // Called with the GIL held (the columns are numpy arrays).
    py::dict Take() {
        if (precise_) {
            return Columns(Drain(*precise_));
        }
        return Columns(Drain(*classic_));
    }

    std::optional<vellora::ClassicAnalyser> classic_;
    std::optional<vellora::PitchTracker> precise_;
    bool finished_ = false;
};

}  // namespace
}  // namespace pyvellora

PYBIND11_MODULE(_vellora, m) {
    m.doc() =
        "The compiled half of the vellora module; use vellora.analyse, vellora.analyse_file and "
        "vellora.Stream.";
    m.def("analyse", &pyvellora::AnalyseArray, py::arg("samples"), py::arg("rate"), py::arg("precise"),
          py::arg("hop"), py::arg("a4"), py::arg("threads"));
    m.def("analyse_file", &pyvellora::AnalyseFile, py::arg("path"), py::arg("precise"), py::arg("hop"),
          py::arg("a4"), py::arg("threads"));
    m.def("analyse_file_pieces", &pyvellora::AnalyseFilePieces, py::arg("path"), py::arg("precise"),
          py::arg("hop"), py::arg("a4"), py::arg("threads"), py::arg("piece_rows"), py::arg("callback"),
          py::arg("text") = "", py::arg("name") = py::bytes());
    m.def("csv_header", &pyvellora::CsvHeader, py::arg("precise"));
    py::class_<pyvellora::Stream>(m, "Stream")
        .def(py::init<int, bool, uint32_t, double>(), py::arg("rate"), py::arg("precise"), py::arg("hop"),
             py::arg("a4"))
        .def("push", &pyvellora::Stream::Push, py::arg("samples"))
        .def("finish", &pyvellora::Stream::Finish);
    m.attr("MINIMUM_RATE") = vellora::kMinimumRate;
    m.attr("MAXIMUM_RATE") = vellora::kMaximumRate;
    m.attr("MAXIMUM_HOP") = vellora::kMaximumHop;
    m.attr("VERSION") = vellora::Version();
    m.attr("CONVERTER") = vellora::ConverterName();
}
