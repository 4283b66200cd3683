/*
 * Reads tuning files from disk and turns the text of a scale file into a Scale. LoadScalaFile gets
 * the text from ReadTuningFile, which keyboard mappings use too, and hands it to ParseScala. There
 * Lines drops the comments, after which position decides meaning: description, note count, then
 * that many pitches, each converted to cents by PitchCents. The first failure ends the work and
 * comes back as a sentence in Parsed.
 */
#include "analysis/tuning/ScalaFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "records/ShortText.h"

namespace tuning {
namespace {

// A view into the text being parsed, valid only as long as that text is.
struct Line {
    int number = 0;
    std::string_view text;
};

std::string_view TrimmedLine(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The first word of a line: the pitch or the count; what follows it is a comment.
std::string_view FirstWord(std::string_view text) {
    return text.substr(0, text.find_first_of(" \t"));
}

std::string Where(const Line& line) {
    return "line " + std::to_string(line.number) + ": ";
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Digits only: from_chars takes no sign for an unsigned type, and a number beyond 64 bits is
// refused, not wrapped.
std::optional<uint64_t> Whole(std::string_view text) {
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// One pitch in cents above the 1/1, or the reason it is not one.
Parsed<double> PitchCents(const Line& line) {
    std::string_view word = FirstWord(line.text);
    // Taken before a leading '+' is removed, so messages show the word as the file has it.
    const std::string quoted = Quoted(word);
    if (word.empty())
        return {std::nullopt, Where(line) + "a pitch is missing"};
    // The dot alone decides the kind: "2.0" is two cents, while "2" is the ratio 2/1, 1200 cents.
    if (word.find('.') != std::string_view::npos) {
        // from_chars does not accept a leading plus sign.
        if (word.front() == '+')
            word.remove_prefix(1);
        double cents = 0.0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), cents);
        if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(cents))
            return {std::nullopt, Where(line) + quoted + " is not a number of cents"};
        return {cents, {}};
    }
    // Only ratios are refused for their sign, as they have no logarithm; cents may be negative,
    // for a degree below the 1/1.
    if (word.front() == '-')
        return {std::nullopt, Where(line) + quoted + " is a negative ratio"};
    const auto slash = word.find('/');
    const auto num = Whole(word.substr(0, slash));
    // A whole number without a slash is a ratio over 1.
    const auto den =
        slash == std::string_view::npos ? std::optional<uint64_t>(1) : Whole(word.substr(slash + 1));
    if (!num || !den)
        return {std::nullopt, Where(line) + quoted + " is neither a ratio nor cents"};
    // A zero on either side would give the logarithm no finite result.
    if (*num == 0 || *den == 0)
        return {std::nullopt, Where(line) + quoted + " is not a ratio above zero"};
    // "3/2" becomes 1200 * log2(1.5), about 701.955 cents.
    return {1200.0 * std::log2(static_cast<double>(*num) / static_cast<double>(*den)), {}};
}

// The lines that are not comments, numbered from 1; an error for bytes that are not text.
Parsed<std::vector<Line>> Lines(std::string_view text) {
    std::vector<Line> lines;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        for (const char c : raw)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r')
                return {std::nullopt, "line " + std::to_string(number) + ": binary data, not a scale"};
        // Blank lines are kept, since lines count by position: an empty description must still
        // hold its place, and a blank line among the pitches is reported as a missing pitch.
        if (!raw.starts_with('!'))
            lines.push_back({number, raw});
    }
    return {std::move(lines), {}};
}

Parsed<size_t> NoteCount(const Line& line) {
    // Trimming comes first because FirstWord stops at the first blank and does not stop at '\r':
    // an indented count would read as empty, and a bare one with a Windows line ending would keep
    // its '\r'.
    const std::string_view word = FirstWord(TrimmedLine(line.text));
    const auto count = Whole(word);
    if (!count)
        return {std::nullopt, Where(line) + Quoted(word) + " is not a number of notes"};
    if (*count == 0)
        return {std::nullopt, Where(line) + "the scale has no notes (it needs at least its period)"};
    // Bounds the pitch loop in ParseScala and the memory it fills, whatever number the file
    // claims.
    if (*count > MaxDegrees)
        return {std::nullopt, Where(line) + std::to_string(*count) + " notes is more than the " +
                                  std::to_string(MaxDegrees) + " a scale may have"};
    return {static_cast<size_t>(*count), {}};
}

}  // namespace

Parsed<Scale> ParseScala(std::string_view text, std::string_view name) {
    auto lines = Lines(text);
    if (!lines.value)
        return {std::nullopt, lines.error};
    const std::vector<Line>& l = *lines.value;
    if (l.size() < 2)
        return {std::nullopt, "the file has no description and note count"};
    const auto count = NoteCount(l[1]);
    if (!count.value)
        return {std::nullopt, count.error};
    Scale scale{std::string(name), std::string(TrimmedLine(l[0].text)), {}};
    // Exactly `count` pitches are read; lines after them are ignored.
    for (size_t k = 0; k < *count.value; ++k) {
        if (2 + k >= l.size())
            return {std::nullopt, "the file ends after " + std::to_string(k) + " of " +
                                      std::to_string(*count.value) + " notes"};
        // Keeps the original line number beside the trimmed text, so that errors still point into
        // the file.
        const Line pitchLine{l[2 + k].number, TrimmedLine(l[2 + k].text)};
        const auto cents = PitchCents(pitchLine);
        if (!cents.value)
            return {std::nullopt, cents.error};
        if (std::fabs(*cents.value) > MaxDegreeCents)
            return {std::nullopt, Where(pitchLine) + "a pitch more than 100000 cents from the 1/1"};
        // Degrees stay in file order, not sorted, because the last one has to remain the period.
        scale.degrees.push_back(*cents.value);
    }
    // NoteCount refuses 0, so there is a last degree here. Only the period needs a minimum; the
    // other degrees may lie at or below the 1/1.
    if (scale.degrees.back() < MinPeriodCents)
        return {std::nullopt, "the last note, the period the scale repeats at, must lie above 1/1"};
    return {std::move(scale), {}};
}

// A path is named whole in messages up to this length (a real one is rarely longer; PATH_MAX is 4096).
constexpr size_t MaxPathInMessage = 256;

Parsed<std::string> ReadTuningFile(const std::filesystem::path& path, std::string_view kind) {
    const std::string where = ShortText(path.string(), MaxPathInMessage) + ": ";
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::directory)
        return {std::nullopt, where + "a folder, not a " + std::string(kind)};
    // Only regular files are opened: a FIFO would wait for a writer.
    if (!ec && status.type() != std::filesystem::file_type::regular)
        return {std::nullopt, where + "not a regular file, so not a " + std::string(kind)};
    // A missing file sets `ec` above and falls through to fopen, whose errno then words the
    // message. Clearing errno first keeps an older error out of it, and EIO stands in when fopen
    // sets none.
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in)
        return {std::nullopt, where + (errno == ENOENT ? "cannot open the " : "cannot read the ") +
                                  std::string(kind) + ": " + std::strerror(errno != 0 ? errno : EIO)};
    // The one extra byte detects an oversized file without reading all of it: 1048576 bytes pass,
    // while one more fills the buffer and is refused below.
    std::string text(MaxScalaFileBytes + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in.get()));
    // A short count from fread may mean the end of the file or an error, and only ferror tells
    // them apart; without this a partly read file would be parsed as if complete.
    if (std::ferror(in.get()))
        return {std::nullopt, where + "cannot read the " + std::string(kind) + ": " +
                                  std::strerror(errno != 0 ? errno : EIO)};
    if (text.size() > MaxScalaFileBytes)
        return {std::nullopt, where + "larger than 1 MiB, not a " + std::string(kind)};
    return {std::move(text), {}};
}

Parsed<Scale> LoadScalaFile(const std::filesystem::path& path) {
    const auto text = ReadTuningFile(path, "scale file");
    if (!text.value)
        return {std::nullopt, text.error};
    auto scale = ParseScala(*text.value, path.filename().string());
    // ParseScala knows lines but not the file, so the path is added here; errors from
    // ReadTuningFile already carry it.
    if (!scale.value)
        scale.error = path.string() + ": " + scale.error;
    return scale;
}

}  // namespace tuning
