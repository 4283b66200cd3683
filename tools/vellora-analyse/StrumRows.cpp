/*
 * Reads one recording through the strum tracker and writes a row for each string at each update.
 * AnalyseStrumFile pulls 8000/s samples from Converted a segment at a time, pushes them into the
 * tracker, drains the readings that are ready and hands their text to the caller's write.
 * CheckStrumOptions has to accept the options first, because the analysis dereferences the tuning
 * without a test. A reading's strings are matched to the instrument's by index, so both lists must
 * keep one order.
 */
#include "StrumRows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

#include "Readings.h"
#include "analysis/strum/StrumTargets.h"
#include "signals/AudioInput.h"
#include "signals/Conversion.h"

namespace analyse {
namespace {

constexpr uint32_t kStrumHop = 400;  // 20 updates a second
constexpr int kMaxCapo = 12;

void AppendNumber(std::string& out, const char* format, double v) {
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    // A small negative value can round to zeros alone: -0.0004 under "%.3f" prints as "-0.000".
    // With no digit from 1 to 9 in the text the sign is skipped, which gives "0.000".
    const bool negativeZero = text[0] == '-' && std::strpbrk(text, "123456789") == nullptr;
    out += negativeZero ? text + 1 : text;
}

const char* StateName(strum::StringState s) {
    switch (s) {
        case strum::StringState::Heard:
            return "heard";
        case strum::StringState::Hidden:
            return "hidden";
        case strum::StringState::FarOff:
            return "far";
        case strum::StringState::Quiet:
            break;
    }
    return "quiet";
}

// The strings in the order of their numbers: 1, the highest, first.
std::vector<size_t> ByNumber(const std::vector<strum::StrumString>& strings) {
    // Indices are sorted rather than the strings, since one index has to pick both the string and
    // its reading. The sort is stable, so strings with equal numbers stay in the order given.
    std::vector<size_t> order(strings.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return strings[a].number < strings[b].number; });
    return order;
}

void AppendCsv(std::string& out, const std::string& file, const strum::StrumString& s,
               const strum::StringReading& r, double time) {
    AppendCsvText(out, file);
    out += ',';
    AppendNumber(out, "%.6f", time);
    out += ',' + std::to_string(s.number) + ',' + s.note + ',';
    AppendNumber(out, "%.4f", s.targetHz);
    if (r.Heard()) {
        out += ',';
        AppendNumber(out, "%.4f", r.frequency_hz);
        out += ',';
        AppendNumber(out, "%.3f", r.cents);
        out += ',';
        AppendNumber(out, "%.3f", r.cents_sigma);
        out += ',';
        AppendNumber(out, "%.3f", r.clarity);
    } else {
        // Four empty fields; the comma before the state is added below, so the row still has its
        // ten columns.
        out += ",,,,";
    }
    out += ',' + std::string(StateName(r.state)) + '\n';
}

void AppendJson(std::string& out, const std::string& file, const strum::StrumString& s,
                const strum::StringReading& r, double time) {
    out += "{\"file\":";
    AppendJsonText(out, file);
    out += ",\"time_s\":";
    AppendNumber(out, "%.6f", time);
    out += ",\"string\":" + std::to_string(s.number) + ",\"note\":\"" + s.note + "\",\"target_hz\":";
    AppendNumber(out, "%.4f", s.targetHz);
    const auto field = [&](const char* name, const char* format, double v) {
        out += std::string(",\"") + name + "\":";
        if (r.Heard())
            AppendNumber(out, format, v);
        else
            out += "null";
    };
    field("frequency_hz", "%.4f", r.frequency_hz);
    field("cents", "%.3f", r.cents);
    field("cents_sigma", "%.3f", r.cents_sigma);
    field("clarity", "%.3f", r.clarity);
    out += ",\"state\":\"" + std::string(StateName(r.state)) + "\"}\n";
}

// The decoder's sound at 8000/s, segment by segment (memory: one segment and its context).
class Converted {
  public:
    explicit Converted(signals::Decoder& decoder)
        : decoder_(decoder), plan_(signals::PlanSegments(decoder.SampleRate())) {}

    // The next segment's samples into `out`; false at the end, or with `error` when converting failed.
    bool Next(std::vector<int16_t>& out, std::string& error) {
        out.clear();
        if (done_)
            return false;
        // Input index up to which samples are needed: the segment itself and the context after it.
        // With 1000 samples a segment and a context of 100, segment 0 waits for 1100 and segment 1
        // for 2100.
        const uint64_t end = (segment_ + 1) * plan_.inputPerSegment + plan_.context;
        float chunk[4096];
        // A read may carry the buffer past the end wanted; the surplus stays in input_ for the
        // next segment. Only a read of 0 samples counts as the end of the sound.
        while (!ended_ && first_ + input_.size() < end) {
            const size_t n = decoder_.Read(chunk, std::size(chunk));
            if (n == 0)
                ended_ = true;
            input_.insert(input_.end(), chunk, chunk + n);
        }
        // A sound that ends early is read to where it ends; the caller reports why afterwards.
        const bool last = ended_ && first_ + input_.size() <= end;
        if (!signals::ConvertSegment(plan_, segment_, first_, input_, last, out, error))
            return false;
        done_ = last;
        ++segment_;
        // Keep the context before the next segment.
        const uint64_t keep =
            segment_ * plan_.inputPerSegment - std::min(segment_ * plan_.inputPerSegment, plan_.context);
        // With the same numbers keep is 1000 - 100 = 900 after segment 0, so 900 samples go and
        // first_ moves to 900 with them. The std::min above stops the unsigned subtraction from
        // wrapping when the context is longer than the segments passed so far.
        if (keep > first_) {
            const auto drop = static_cast<size_t>(std::min<uint64_t>(keep - first_, input_.size()));
            input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(drop));
            first_ += drop;
        }
        return true;
    }

  private:
    signals::Decoder& decoder_;
    signals::SegmentPlan plan_;
    std::vector<float> input_;
    uint64_t first_ = 0;  // input index of input_[0]
    uint64_t segment_ = 0;
    bool ended_ = false;
    // Set once the last segment is converted; Next returns false from then on.
    bool done_ = false;
};

}  // namespace

// The tests run in order and the first conflict is the one reported. The options change only when
// everything passes, and a hop given on the command line is kept.
std::string CheckStrumOptions(Options& o) {
    if (!o.strum)
        return o.capo != 0 ? "--capo needs --strum" : "";
    if (o.precise)
        return "--strum and --precise are two different readings: give one";
    if (o.demo)
        return "--strum reads recordings: give input files, not --demo";
    if (!o.plot.empty())
        return "--plot draws the precise readings, not --strum";
    if (o.capo < 0 || o.capo > kMaxCapo)
        return "--capo needs a number of semitones from 0 to 12";
    if (!o.tuning || o.tuning->instrument.strings.empty())
        return "--strum needs --instrument NAME, an instrument with strings (see --list-instruments)";
    if (!o.hopGiven)
        o.hop = kStrumHop;
    return {};
}

std::string StrumCsvHeader() {
    return "file,time_s,string,note,target_hz,frequency_hz,cents,cents_sigma,clarity,state\n";
}

void AppendStrumRows(std::string& out, const std::string& file,
                     const std::vector<strum::StrumString>& strings, const strum::StrumReading& reading,
                     bool json) {
    for (const size_t s : ByNumber(strings))
        (json ? AppendJson : AppendCsv)(out, file, strings[s], reading.strings[s], reading.time_s);
}

std::string AnalyseStrumFile(const Options& o, const std::string& file,
                             const std::function<bool(const std::string&)>& write) {
    std::string error;
    const std::unique_ptr<signals::Decoder> decoder = signals::Decoder::OpenFile(file, o.raw, error);
    if (decoder == nullptr)
        return error;
    const std::vector<strum::StrumString> strings = strum::StringsOf(*o.tuning, o.capo);
    strum::StrumTracker tracker({.rate = signals::OutputRate, .hop = o.hop, .strings = strings});
    Converted converted(*decoder);
    std::vector<int16_t> samples;
    std::string rows;
    while (converted.Next(samples, error)) {
        // A segment may bring several updates or none, so the tracker is drained after each push,
        // before the next segment replaces the samples.
        tracker.Push(samples);
        while (auto r = tracker.Next()) AppendStrumRows(rows, file, strings, *r, o.json);
        if (!write(rows))
            return {};  // the output's own failure is reported once, by the caller
        rows.clear();
    }
    // A conversion failure is reported first; otherwise the decoder says whether its sound broke
    // off. Rows of the earlier segments have been written by then.
    return error.empty() ? decoder->Error() : error;
}

}  // namespace analyse
