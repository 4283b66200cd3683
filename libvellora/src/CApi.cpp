// The C interface: handles over the C++ classes, exceptions turned into status codes and a message.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "vellora/vellora.h"
#include "vellora/vellora_c.h"

// The struct behind the opaque C handle: it owns the analyser and the single row that NextRow
// lends out. Both die together in the free function, so a row pointer must not be used after its
// stream is freed.
struct vellora_classic_stream {
    vellora::ClassicAnalyser inner;
    vellora_classic_row last{};
};
// NewStream fills both stream types with the same brace list, so `inner` has to stay the first
// member and `last` the second.
struct vellora_precise_stream {
    vellora::PitchTracker inner;
    vellora_precise_row last{};
};
// Holds converted rows by value. TableOf fills the vector once and nothing changes it afterwards,
// so pointers handed out by TableRow stay good until the table is freed.
struct vellora_classic_table {
    std::vector<vellora_classic_row> rows;
};
struct vellora_precise_table {
    std::vector<vellora_precise_row> rows;
};

namespace {

// Each thread has its own message, so a failing call on one thread does not overwrite what another
// is about to read. The message must therefore be fetched on the thread that made the call.
std::string& LastError() {
    thread_local std::string message;
    return message;
}

// Hands the status back so that a caller can record the message and return in one expression.
vellora_status Fail(vellora_status status, const std::string& message) {
    LastError() = message;
    return status;
}

// Runs `f`, turning what it throws into a status and the message.
template <class F>
vellora_status Guard(F f) noexcept {
    // The handlers go from derived to base: std::invalid_argument is a std::logic_error, so with
    // those two swapped a bad argument would be reported as VELLORA_INVALID_STATE.
    try {
        // Cleared on entry, so after a successful guarded call the message is empty and not left
        // over from an earlier failure.
        LastError().clear();
        return f();
    } catch (const std::invalid_argument& e) {
        return Fail(VELLORA_INVALID_ARGUMENT, e.what());
    } catch (const std::logic_error& e) {
        return Fail(VELLORA_INVALID_STATE, e.what());
    } catch (const std::bad_alloc&) {
        return Fail(VELLORA_NO_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        return Fail(VELLORA_FAILED, e.what());
    } catch (...) {
        return Fail(VELLORA_FAILED, "unknown failure");
    }
}

// Reports by throwing, so it belongs inside a Guard body, which turns the exception into
// VELLORA_INVALID_ARGUMENT.
void Require(const void* pointer, const char* what) {
    if (pointer == nullptr) {
        throw std::invalid_argument(std::string(what) + " is NULL");
    }
}

// The caller's settings, as far as its struct reaches (a caller built against an older header has a
// shorter one).
vellora::Settings FromC(const vellora_settings* c) {
    // A null pointer is accepted and means the C++ defaults.
    vellora::Settings s;
    if (c == nullptr) {
        return s;
    }
    // The fields below may be read only once `size` shows that the struct reaches the end of
    // `raw`. A larger size passes too, and whatever lies beyond the fields read here is ignored.
    if (c->size < offsetof(vellora_settings, raw) + sizeof c->raw) {
        throw std::invalid_argument("settings.size is " + std::to_string(c->size) +
                                    ": fill the settings with vellora_default_settings() first");
    }
    s.hop = c->hop;
    s.a4 = c->a4;
    s.threads = c->threads;
    s.raw = c->raw != 0;
    return s;
}

// N is deduced from the destination array. A longer name is cut to N - 1 bytes and always
// terminated: with N = 4, five characters become three and a zero.
template <size_t N>
void CopyNote(char (&to)[N], const std::string& from) {
    const size_t n = std::min(from.size(), N - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

vellora_classic_row ToC(const vellora::ClassicRow& r) {
    vellora_classic_row c{};
    c.block = r.block;
    c.first_sample = r.first_sample;
    c.start_s = r.start_s;
    c.peak_bin = r.peak_bin;
    c.frequency_hz = r.frequency_hz;
    c.quality = r.quality;
    c.semitone = r.semitone;
    c.note_index = r.note_index;
    CopyNote(c.note, r.note);
    c.waiting = r.waiting ? 1 : 0;
    c.neighbour_max = r.neighbour_max;
    // Copies as many bytes as the C array has, so both `nb` arrays must keep the same element type
    // and length.
    std::memcpy(c.nb, r.nb, sizeof c.nb);
    // C has no optional, so this flag tells an absent refined frequency from a number. `cents` has
    // no flag of its own: an absent value becomes 0.0, which is also a possible reading.
    c.refined = r.refined_hz.has_value() ? 1 : 0;
    c.refined_hz = r.refined_hz.value_or(0.0);
    c.cents = r.cents.value_or(0.0);
    return c;
}

vellora_precise_row ToC(const vellora::PreciseRow& r) {
    vellora_precise_row c{};
    c.time_s = r.time_s;
    c.pitched = r.pitched ? 1 : 0;
    CopyNote(c.note, r.note);
    c.midi = r.midi;
    c.frequency_hz = r.frequency_hz;
    c.cents = r.cents;
    c.cents_sigma = r.cents_sigma;
    c.clarity = r.clarity;
    c.mean_hz = r.mean_hz;
    c.mean_cents = r.mean_cents;
    c.mean_sigma = r.mean_sigma;
    return c;
}

// The handle is set to null before anything that can fail, so a failed call leaves null there and
// not an indeterminate pointer. FromC runs inside the guarded body, which lets bad settings come
// back as a status too.
template <class Stream, class Inner>
vellora_status NewStream(int rate, const vellora_settings* settings, Stream** stream) {
    return Guard([&] {
        Require(stream, "stream");
        *stream = nullptr;
        *stream = new Stream{Inner(rate, FromC(settings)), {}};
        return VELLORA_OK;
    });
}

template <class Stream>
vellora_status FinishStream(Stream* stream) {
    return Guard([&] {
        Require(stream, "stream");
        stream->inner.Finish();
        return VELLORA_OK;
    });
}

// Null means either no row at present or a null stream, and the error message is not touched. A
// delivered row is written over the previous one in `last`, so a caller that wants to keep a row
// must copy it before asking for the next.
template <class Stream>
auto NextRow(Stream* stream) -> decltype(&stream->last) {
    if (stream == nullptr) {
        return nullptr;
    }
    auto r = stream->inner.Next();
    if (!r) {
        return nullptr;
    }
    stream->last = ToC(*r);
    return &stream->last;
}

template <class Table, class Rows>
Table* TableOf(const Rows& rows) {
    // The unique_ptr keeps ownership until every row is converted, so an exception from reserve or
    // push_back does not leak the table. After release the C caller owns it.
    auto table = std::make_unique<Table>();
    table->rows.reserve(rows.size());
    for (const auto& r : rows) {
        table->rows.push_back(ToC(r));
    }
    return table.release();
}

// `analyse` is called within the guarded body, so what it throws, including from FromC, becomes a
// status. The old value of `*table` is overwritten without being freed.
template <class Table, class Analyse>
vellora_status ArrayTable(const float* samples, size_t count, Table** table, Analyse analyse) {
    return Guard([&] {
        Require(table, "table");
        *table = nullptr;
        // A null `samples` is allowed when `count` is 0; the analysis then gets an empty span.
        if (count > 0) {
            Require(samples, "samples");
        }
        *table = TableOf<Table>(analyse(std::span<const float>(samples, count)));
        return VELLORA_OK;
    });
}

template <class Table, class Analyse>
vellora_status FileTable(const char* path, Table** table, Analyse analyse) {
    return Guard([&] {
        Require(table, "table");
        *table = nullptr;
        Require(path, "path");
        // The result carries rows and an error text side by side, unlike the array functions,
        // which report trouble only by exception.
        const auto f = analyse(std::string(path));
        *table = TableOf<Table>(f.rows);
        // The table has already been handed over here, so VELLORA_FILE_ERROR can come with a table
        // of the rows that were obtained. The caller has to free it in that case as well.
        return f.error.empty() ? VELLORA_OK : Fail(VELLORA_FILE_ERROR, std::string(path) + ": " + f.error);
    });
}

// An index past the end gives null like a null table does, so a caller can loop until null without
// asking for the row count.
template <class Table>
auto TableRow(const Table* table, size_t index) -> decltype(table->rows.data()) {
    return table != nullptr && index < table->rows.size() ? &table->rows[index] : nullptr;
}

// T follows the pointer type of the caller, which picks the float or the int16_t overload of the
// inner Push.
template <class Stream, class T>
vellora_status Push(Stream* stream, const T* samples, size_t count) {
    return Guard([&] {
        Require(stream, "stream");
        if (count > 0) {
            Require(samples, "samples");
        }
        stream->inner.Push(std::span<const T>(samples, count));
        return VELLORA_OK;
    });
}

}  // namespace

extern "C" {

vellora_settings vellora_default_settings(void) {
    vellora_settings s{};
    // FromC refuses settings whose size is too small, so a struct that was only zeroed by the
    // caller does not get through.
    s.size = sizeof s;
    // Zero asks for the default hop, which CheckedSettings chooses by the kind of analysis.
    s.hop = 0;
    s.a4 = 440.0;
    s.threads = 1;
    s.raw = 0;
    return s;
}

// The pointer refers to the calling thread's message and is good only until the next guarded call
// on that thread, which clears or replaces the text.
const char* vellora_last_error(void) {
    return LastError().c_str();
}

const char* vellora_version(void) {
    return vellora::Version();
}

const char* vellora_library_version(void) {
    return vellora::LibraryVersion();
}

unsigned vellora_default_threads(void) {
    return vellora::DefaultThreads();
}

vellora_status vellora_classic_stream_new(int rate, const vellora_settings* settings,
                                          vellora_classic_stream** stream) {
    return NewStream<vellora_classic_stream, vellora::ClassicAnalyser>(rate, settings, stream);
}
vellora_status vellora_classic_stream_push_float(vellora_classic_stream* stream, const float* samples,
                                                 size_t count) {
    return Push(stream, samples, count);
}
vellora_status vellora_classic_stream_push_int16(vellora_classic_stream* stream, const int16_t* samples,
                                                 size_t count) {
    return Push(stream, samples, count);
}
vellora_status vellora_classic_stream_finish(vellora_classic_stream* stream) {
    return FinishStream(stream);
}
const vellora_classic_row* vellora_classic_stream_next(vellora_classic_stream* stream) {
    return NextRow(stream);
}
// Deleting null does nothing, so a handle left null by a failed vellora_classic_stream_new may be
// passed here.
void vellora_classic_stream_free(vellora_classic_stream* stream) {
    delete stream;
}

vellora_status vellora_precise_stream_new(int rate, const vellora_settings* settings,
                                          vellora_precise_stream** stream) {
    return NewStream<vellora_precise_stream, vellora::PitchTracker>(rate, settings, stream);
}
vellora_status vellora_precise_stream_push_float(vellora_precise_stream* stream, const float* samples,
                                                 size_t count) {
    return Push(stream, samples, count);
}
vellora_status vellora_precise_stream_push_int16(vellora_precise_stream* stream, const int16_t* samples,
                                                 size_t count) {
    return Push(stream, samples, count);
}
vellora_status vellora_precise_stream_finish(vellora_precise_stream* stream) {
    return FinishStream(stream);
}
const vellora_precise_row* vellora_precise_stream_next(vellora_precise_stream* stream) {
    return NextRow(stream);
}
void vellora_precise_stream_free(vellora_precise_stream* stream) {
    delete stream;
}

// The lambda captures `rate` and `settings` by reference, which is sound because ArrayTable calls
// it before returning and does not store it.
vellora_status vellora_analyse_classic_float(const float* samples, size_t count, int rate,
                                             const vellora_settings* settings,
                                             vellora_classic_table** table) {
    return ArrayTable(samples, count, table, [&](std::span<const float> s) {
        return vellora::AnalyseClassic(s, rate, FromC(settings));
    });
}
vellora_status vellora_analyse_precise_float(const float* samples, size_t count, int rate,
                                             const vellora_settings* settings,
                                             vellora_precise_table** table) {
    return ArrayTable(samples, count, table, [&](std::span<const float> s) {
        return vellora::AnalysePrecise(s, rate, FromC(settings));
    });
}
vellora_status vellora_analyse_file_classic(const char* path, const vellora_settings* settings,
                                            vellora_classic_table** table) {
    return FileTable(path, table,
                     [&](const std::string& p) { return vellora::AnalyseFileClassic(p, FromC(settings)); });
}
vellora_status vellora_analyse_file_precise(const char* path, const vellora_settings* settings,
                                            vellora_precise_table** table) {
    return FileTable(path, table,
                     [&](const std::string& p) { return vellora::AnalyseFilePrecise(p, FromC(settings)); });
}

// A null table counts as empty, in line with TableRow, which has no row to give for it.
size_t vellora_classic_table_rows(const vellora_classic_table* table) {
    return table != nullptr ? table->rows.size() : 0;
}
const vellora_classic_row* vellora_classic_table_row(const vellora_classic_table* table, size_t index) {
    return TableRow(table, index);
}
void vellora_classic_table_free(vellora_classic_table* table) {
    delete table;
}
size_t vellora_precise_table_rows(const vellora_precise_table* table) {
    return table != nullptr ? table->rows.size() : 0;
}
const vellora_precise_row* vellora_precise_table_row(const vellora_precise_table* table, size_t index) {
    return TableRow(table, index);
}
void vellora_precise_table_free(vellora_precise_table* table) {
    delete table;
}

}  // extern "C"
