// vellora._vellora: the compiled half of the Python module. It takes 1-D contiguous int16 or float32
// arrays (the Python half converts everything else) and returns the rows as one numpy array per column;
// the Python half builds the table. The GIL is released while the analysis runs.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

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
    // Builds a getter for one double field that gives NaN when the row has no pitch. The inner
    // lambda copies the member pointer, because it outlives the call that received it.
    const auto pitched = [](double PreciseRow::*field) {
        return [field](const PreciseRow& r) { return r.pitched ? r.*field : kMissing; };
    };
    py::dict c;
    c["time_s"] = Column<double>(rows, [](const PreciseRow& r) { return r.time_s; });
    // Notes does not look at the pitched flag, so this column relies on the row's note being empty
    // already.
    c["note"] = Notes(rows);
    // An integer column cannot hold NaN, so -1, which is no MIDI note, marks the gap.
    c["midi"] = Column<int16_t>(rows, [](const PreciseRow& r) { return int16_t(r.pitched ? r.midi : -1); });
    c["frequency_hz"] = Column<double>(rows, pitched(&PreciseRow::frequency_hz));
    c["cents"] = Column<double>(rows, pitched(&PreciseRow::cents));
    c["cents_sigma"] = Column<double>(rows, pitched(&PreciseRow::cents_sigma));
    c["clarity"] = Column<double>(rows, pitched(&PreciseRow::clarity));
    return c;
}

Settings MakeSettings(uint32_t hop, double a4, unsigned threads) {
    return {.hop = hop, .a4 = a4, .threads = threads};
}

// T must be the array's real element type: the data pointer is cast without a check here, and
// AnalyseArray picks T from the dtype. The span borrows the numpy memory, which the caller's
// reference to samples keeps alive during the analysis.
template <class T>
py::dict AnalyseTyped(const py::array& samples, int rate, bool precise, const Settings& s) {
    const std::span<const T> view(static_cast<const T*>(samples.data()), size_t(samples.size()));
    if (precise) {
        std::vector<PreciseRow> rows;
        {
            // The inner block ends the release before Columns creates Python objects, which needs
            // the GIL. If the analysis throws, unwinding takes the GIL back too, before pybind11
            // turns the exception into a Python one. rows is declared outside so that it outlives
            // the block.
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
    // The span assumes elements lying side by side. A slice such as a[::2] is 1-D but has gaps, so
    // it is refused rather than read wrongly.
    if (samples.ndim() != 1 || (samples.flags() & py::array::c_style) == 0) {
        throw py::value_error("samples must be a 1-D contiguous array");
    }
    const Settings s = MakeSettings(hop, a4, threads);
    // The type is tested, never converted: an int32 or float64 array falls through to the type
    // error below.
    if (py::isinstance<py::array_t<int16_t>>(samples) && samples.dtype().kind() == 'i') {
        return AnalyseTyped<int16_t>(samples, rate, precise, s);
    }
    if (samples.dtype().kind() == 'f' && samples.itemsize() == 4) {
        return AnalyseTyped<float>(samples, rate, precise, s);
    }
    throw py::type_error("samples must be int16 or float32 here");
}

// The path comes as bytes (os.fsencode), so names that are not UTF-8 open too.
py::tuple AnalyseFile(const py::bytes& encodedPath, bool precise, uint32_t hop, double a4, unsigned threads) {
    // Copied while the GIL is still held, so the analysis works on a plain C++ string and touches
    // no Python object.
    const auto path = std::string(encodedPath);
    const Settings s = MakeSettings(hop, a4, threads);
    if (precise) {
        vellora::PreciseFile r;
        {
            py::gil_scoped_release release;
            r = vellora::AnalyseFilePrecise(path, s);
        }
        // A read error is returned beside the rows instead of being raised, so the rows gathered
        // before it are not lost. The caller has to look at the second element.
        return py::make_tuple(Columns(r.rows), r.error);
    }
    vellora::ClassicFile r;
    {
        py::gil_scoped_release release;
        r = vellora::AnalyseFileClassic(path, s);
    }
    return py::make_tuple(Columns(r.rows), r.error);
}

}  // namespace
}  // namespace pyvellora

// The name must match the extension's file name, since Python looks for an init function derived
// from it.
PYBIND11_MODULE(_vellora, m) {
    m.doc() = "The compiled half of the vellora module; use vellora.analyse and vellora.analyse_file.";
    // No argument has a default here, so callers must pass every one, including hop, where 0 asks
    // for the mode's own.
    m.def("analyse", &pyvellora::AnalyseArray, py::arg("samples"), py::arg("rate"), py::arg("precise"),
          py::arg("hop"), py::arg("a4"), py::arg("threads"));
    m.def("analyse_file", &pyvellora::AnalyseFile, py::arg("path"), py::arg("precise"), py::arg("hop"),
          py::arg("a4"), py::arg("threads"));
    // The limits are exported from the library's constants, so Python code can use them without
    // keeping a second copy.
    m.attr("MINIMUM_RATE") = vellora::kMinimumRate;
    m.attr("MAXIMUM_RATE") = vellora::kMaximumRate;
    m.attr("MAXIMUM_HOP") = vellora::kMaximumHop;
    m.attr("VERSION") = vellora::Version();
    m.attr("CONVERTER") = vellora::ConverterName();
}
