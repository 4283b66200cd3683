/*
 * Turns the text of a keyboard mapping into a KeyboardMap and then, together with a scale, into a
 * frequency and a degree for each of the 128 MIDI keys. Words cuts the text into the first word of
 * each line, and ParseKeyboardMap reads those by position: seven header values, then the entries
 * of the pattern. MapKeys takes each key through DegreeOfKey and DegreeCents and measures its
 * cents from those of the reference key, so the 1/1 never needs a frequency of its own. Failures
 * travel back as sentences in Parsed, and no state is kept between calls.
 */
#include "analysis/tuning/KeyboardMap.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "analysis/tuning/ScalaFile.h"
#include "records/ShortText.h"

namespace tuning {
namespace {

// The word is a view into the text being parsed, so a Line must not outlive that text.
struct Line {
    int number = 0;
    std::string_view word;  // the first word: the value; the rest is a comment
};

std::string Where(const Line& line) {
    return "line " + std::to_string(line.number) + ": ";
}

// The first word of every line that is not a comment or blank; an error for bytes that are not text.
Parsed<std::vector<Line>> Words(std::string_view text) {
    std::vector<Line> lines;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // A last line without a newline leaves the text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        for (const char c : raw)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r')
                return {std::nullopt,
                        "line " + std::to_string(number) + ": binary data, not a keyboard mapping"};
        const auto first = raw.find_first_not_of(" \t\r");
        // A comment has its '!' in the first column. Skipped lines have already been counted, so
        // messages give the line as an editor shows it.
        if (raw.starts_with('!') || first == std::string_view::npos)
            continue;
        raw.remove_prefix(first);
        lines.push_back({number, raw.substr(0, raw.find_first_of(" \t\r"))});
    }
    return {std::move(lines), {}};
}

// The whole word has to be the number: "12a", "+5" and values too large for int are refused like
// those outside low ... high, both ends included.
std::optional<int> Integer(std::string_view word, int low, int high) {
    int v = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v < low || v > high)
        return std::nullopt;
    return v;
}

// Rounds towards minus infinity where C++ division rounds towards zero: for -1 and 12, a / b is 0
// and the correction makes it -1. Keys below the middle key and degrees below the 1/1 depend on
// this, as the remainder a - FloorDiv(a, b) * b then stays in 0 ... b - 1. b must be above 0.
int FloorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The cents above the 1/1 of degree d (any integer) of a scale.
double DegreeCents(const Scale& scale, int d) {
    // The scale must have at least one degree, since n is a divisor. The 1/1 is not stored, so
    // degree k sits at index k - 1. In twelve-tone equal temperament d = -1 gives repeats = -1 and
    // k = 11, hence -1200 + 1100 = -100 cents.
    const int n = static_cast<int>(scale.degrees.size());
    const int repeats = FloorDiv(d, n);
    const int k = d - repeats * n;
    return repeats * scale.degrees.back() + (k == 0 ? 0.0 : scale.degrees[static_cast<size_t>(k - 1)]);
}

// The degree index key plays (in repeats of the scale), or nothing when it is not played.
std::optional<int> DegreeOfKey(const KeyboardMap& map, int key) {
    if (key < map.first || key > map.last)
        return std::nullopt;
    const int i = key - map.middle;
    // Without a pattern each key is one degree from its neighbour and the formal octave plays no
    // part.
    if (map.pattern.empty())
        return i;
    const int size = static_cast<int>(map.pattern.size());
    const int repeats = FloorDiv(i, size);
    // With middle key 60, a pattern of 12 entries and formal octave 12, key 59 has i = -1 and
    // repeats = -1, so it reads entry 11; if that entry is 11, the degree is -12 + 11 = -1.
    const int entry = map.pattern[static_cast<size_t>(i - repeats * size)];
    if (entry < 0)
        return std::nullopt;
    return repeats * map.formalOctave + entry;
}

}  // namespace

Parsed<KeyboardMap> ParseKeyboardMap(std::string_view text) {
    const auto words = Words(text);
    if (!words.value)
        return {std::nullopt, words.error};
    const std::vector<Line>& w = *words.value;
    if (w.size() < 7)
        return {std::nullopt,
                "a keyboard mapping needs its size, first, last, middle and reference keys, the "
                "reference frequency and the formal octave"};
    KeyboardMap map;
    const char* what[] = {"the map size", "the first key", "the last key", "the middle key",
                          "the reference key"};
    // The map size has no field in KeyboardMap, so its slot is null and the loop stores it in
    // `size` instead; the order must match `what` and the order of the file.
    int* field[] = {nullptr, &map.first, &map.last, &map.middle, &map.reference};
    int size = 0;
    for (size_t k = 0; k < 5; ++k) {
        const auto v = Integer(w[k].word, 0, k == 0 ? static_cast<int>(MaxDegrees) : 127);
        if (!v)
            return {std::nullopt, Where(w[k]) + what[k] + " must be a whole number from 0 to " +
                                      (k == 0 ? std::to_string(MaxDegrees) : "127") + ", not '" +
                                      std::string(w[k].word) + "'"};
        (k == 0 ? size : *field[k]) = *v;
    }
    // Only the order of the two keys matters here. A reference key outside them still parses, and
    // MapKeys refuses it.
    if (map.first > map.last)
        return {std::nullopt, Where(w[2]) + "the last key lies below the first"};
    const auto [end, ec] =
        std::from_chars(w[5].word.data(), w[5].word.data() + w[5].word.size(), map.referenceHz);
    // from_chars also accepts "inf" and "nan", and a NaN would pass both range comparisons, so
    // finiteness is tested separately.
    if (ec != std::errc() || end != w[5].word.data() + w[5].word.size() || !std::isfinite(map.referenceHz) ||
        map.referenceHz < MinReferenceHz || map.referenceHz > MaxReferenceHz)
        return {std::nullopt, Where(w[5]) + "the reference frequency must lie between 1 and 20000 Hz, not '" +
                                  ShortText(w[5].word) + "'"};
    // 0 is accepted only for a map of size 0, which does not use the value; with a pattern it
    // would make every repeat play the same degrees.
    const auto octave = Integer(w[6].word, 0, static_cast<int>(MaxDegrees));
    if (!octave || (size > 0 && *octave == 0))
        return {std::nullopt, Where(w[6]) + "the formal octave must be a degree from 1 to 4096, not '" +
                                  std::string(w[6].word) + "'"};
    map.formalOctave = *octave;
    // Entries the file leaves out are keys that are not played.
    map.pattern.assign(static_cast<size_t>(size), -1);
    // Words beyond the map size are ignored.
    for (size_t k = 0; k < static_cast<size_t>(size) && 7 + k < w.size(); ++k) {
        if (w[7 + k].word == "x" || w[7 + k].word == "X")
            continue;
        // An entry may exceed the size of the scale, since DegreeCents carries it into higher
        // periods. The limit of 4096 * 128 = 524288 keeps the sum in DegreeOfKey, at most 127 *
        // 4096 more, well inside int.
        const auto degree = Integer(w[7 + k].word, 0, static_cast<int>(MaxDegrees) * 128);
        if (!degree)
            return {std::nullopt, Where(w[7 + k]) + "an entry is a scale degree or x, not '" +
                                      std::string(w[7 + k].word) + "'"};
        map.pattern[k] = *degree;
    }
    return {std::move(map), {}};
}

Parsed<KeyboardMap> LoadKeyboardMap(const std::filesystem::path& path) {
    const auto text = ReadTuningFile(path, "keyboard mapping");
    if (!text.value)
        return {std::nullopt, text.error};
    auto map = ParseKeyboardMap(*text.value);
    // Only parse errors get the path here; those of ReadTuningFile already start with it.
    if (!map.value)
        map.error = path.string() + ": " + map.error;
    return map;
}

Parsed<KeyTable> MapKeys(const Scale& scale, const KeyboardMap& map) {
    const auto reference = DegreeOfKey(map, map.reference);
    if (!reference)
        return {std::nullopt,
                "the keyboard mapping does not play its reference key " + NoteNameOf(map.reference)};
    const double referenceCents = DegreeCents(scale, *reference);
    // Zeroed entries mean "not played", so the loop can simply skip a key.
    KeyTable keys{};
    const int n = static_cast<int>(scale.degrees.size());
    for (int key = 0; key < 128; ++key) {
        const auto d = DegreeOfKey(map, key);
        if (!d)
            continue;
        // With an equal-tempered scale, no pattern, middle key 60 and key 69 at 440 Hz, the
        // reference is degree 9 at 900 cents; key 60 is degree 0 and gets 440 * 2^(-900/1200),
        // about 261.63 Hz.
        const double hz = map.referenceHz * std::exp2((DegreeCents(scale, *d) - referenceCents) / 1200.0);
        // Distant degrees can overflow to infinity or underflow to 0; such a key keeps its zeroed
        // entry. The stored degree is folded into one period, so -1 of 12 becomes 11.
        if (std::isfinite(hz) && hz > 0.0)
            keys[static_cast<size_t>(key)] = {hz, *d - FloorDiv(*d, n) * n};
    }
    return {keys, {}};
}

}  // namespace tuning
