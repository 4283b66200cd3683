/*
 * Asks the sound server for its recording sources, gives them names to show, and translates a
 * chosen name back to the server's own. QueryPulseSources runs a private loop on the calling
 * thread until the list is complete, and ListedSources orders it and numbers the look-alikes.
 * SourceChoice keeps the result for kFresh, and both Names and Choose work from it.
 */
#include "backends/sdl2/PulseSources.h"

#include <pulse/pulseaudio.h>

#include <cerrno>
#include <map>
#include <memory>

namespace platform::sdl2 {
namespace {

// The caps' view of a name: its first bytes, anything other than ASCII alike.
std::string CapsKey(const std::string& name) {
    std::string key = name.substr(0, kCapsNameLength);
    for (char& c : key) {
        c = static_cast<unsigned char>(c) < 0x80 ? c : '?';
    }
    return key;
}

// `text` cut to at most `bytes`, never inside a UTF-8 character (the settings file keeps UTF-8 only).
std::string CutUtf8(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    size_t end = bytes;
    // text[end] is the first byte to go. If it continues a character, the cut moves back to that
    // character's first byte and drops it whole: "aé" is 3 bytes, and cut to 2 it becomes "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace

std::vector<ListedSource> ListedSources(const std::vector<PulseSource>& sources) {
    std::vector<ListedSource> listed;
    // Two passes put the monitors after the other sources, each group in the server's order.
    for (bool monitors : {false, true}) {
        for (const PulseSource& s : sources) {
            if (s.monitor == monitors) {
                listed.push_back({s.description.empty() ? s.name : s.description, s.name});
            }
        }
    }
    // Counted before numbering, so that the first of several equals gets a number too: two sources
    // called "USB Mic" become "USB Mic #1" and "USB Mic #2". A name without a double stays whole,
    // whatever its length.
    std::map<std::string, int> count;
    for (const ListedSource& l : listed) {
        ++count[CapsKey(l.shown)];
    }
    std::map<std::string, int> numbered;
    for (ListedSource& l : listed) {
        const std::string key = CapsKey(l.shown);
        if (count[key] > 1) {
            const std::string suffix = " #" + std::to_string(++numbered[key]);
            // The text is shortened to make room for the suffix, which would otherwise fall beyond
            // the bytes the caps keep.
            l.shown = CutUtf8(l.shown, kCapsNameLength - suffix.size()) + suffix;
        }
    }
    return listed;
}

namespace {

struct Query {
    std::vector<PulseSource> sources;
    bool done = false;
};

// Runs once per source and then with a non-zero eol, which carries no source and ends the wait.
// The strings are copied because libpulse owns them only for the length of the call.
void OnSource(pa_context* /*context*/, const pa_source_info* info, int eol, void* data) {
    auto& query = *static_cast<Query*>(data);
    if (eol != 0 || info == nullptr) {
        query.done = true;
        return;
    }
    query.sources.push_back(PulseSource{info->name != nullptr ? info->name : "",
                                        info->description != nullptr ? info->description : "",
                                        info->monitor_of_sink != PA_INVALID_INDEX});
}

struct LoopDeleter {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextDeleter {
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

// Runs the loop until `done` or the context fails; libpulse's own timeouts bound each wait.
template <typename Done>
bool RunUntil(pa_mainloop* loop, pa_context* context, Done done) {
    while (!done()) {
        // The 1 makes each iteration block until something happens, so the loop does not spin.
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || pa_mainloop_iterate(loop, 1, nullptr) < 0) {
            return false;
        }
    }
    return true;
}

// Connects and asks for the source list; false when the server cannot be reached or fails to answer.
bool List(pa_mainloop* loop, pa_context* context, Query& query) {
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 ||
        !RunUntil(loop, context, [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; })) {
        return false;
    }
    // This only queues the request; the answers reach query while RunUntil iterates the loop.
    pa_operation* op = pa_context_get_source_info_list(context, &OnSource, &query);
    if (op == nullptr) {
        return false;
    }
    const bool ok = RunUntil(loop, context, [&] { return query.done; });
    pa_operation_unref(op);
    return ok;
}

}  // namespace

std::vector<PulseSource> QueryPulseSources(std::string& error) {
    // Stands for the two allocation failures below. Success clears it, which tells an empty list
    // from a failed query.
    error = "out of memory";
    std::unique_ptr<pa_mainloop, LoopDeleter> loop(pa_mainloop_new());
    if (!loop) {
        return {};
    }
    // Declared after the loop so that it is destroyed first, while the loop it uses still exists.
    std::unique_ptr<pa_context, ContextDeleter> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), program_invocation_short_name));
    if (!context) {
        return {};
    }
    Query query;
    if (!List(loop.get(), context.get(), query)) {
        error = pa_strerror(pa_context_errno(context.get()));
        return {};
    }
    error.clear();
    return query.sources;
}

const std::vector<ListedSource>& SourceChoice::Listed() {
    const auto now = std::chrono::steady_clock::now();
    // A failed query is kept as an empty list, so an absent server is not asked again until kFresh
    // has passed.
    if (!everListed_ || now - listedAt_ > kFresh) {
        std::string error;
        listed_ = ListedSources(QueryPulseSources(error));  // no server: the default alone, which says why
        listedAt_ = now;
        everListed_ = true;
    }
    return listed_;
}

std::vector<std::string> SourceChoice::Names() {
    std::vector<std::string> names;
    for (const ListedSource& l : Listed()) {
        names.push_back(l.shown);
    }
    return names;
}

// Leaves chosen_ empty for an empty name and for one no longer listed; PulseCapture::Open takes an
// empty source as the server's default. The name must match the shown form, number included.
void SourceChoice::Choose(const std::string& shown) {
    chosen_.clear();
    if (shown.empty()) {
        return;
    }
    for (const ListedSource& l : Listed()) {
        if (l.shown == shown) {
            chosen_ = l.server;
        }
    }
}

}  // namespace platform::sdl2
