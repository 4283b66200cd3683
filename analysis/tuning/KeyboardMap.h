// Scala keyboard mappings (.kbm): which scale degree each MIDI key plays and the frequency of one
// reference key, so that the keys, and the notes a reading names, follow a scale of any size.
//
//   map size (0: every key the next degree), first and last key retuned, the key of the mapping's first
//   entry, the reference key and its frequency, the degree the pattern repeats at, then one degree per
//   entry of the pattern ('x': the key is not played). Lines starting with '!' are comments.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tuning/Notes.h"
#include "analysis/tuning/Scale.h"

namespace tuning {

// The reference frequency is of a key that sounds: up to the top of hearing, and down to 1 Hz so that
// mappings tuned from MIDI key 0 (8.18 Hz in equal temperament) are kept.
inline constexpr double MinReferenceHz = 1.0;
inline constexpr double MaxReferenceHz = 20000.0;

struct KeyboardMap {
    int first = 0;  // keys outside first ... last are not played
    int last = 127;
    int middle = 60;     // the key the pattern's first entry falls on
    int reference = 69;  // the key tuned to referenceHz
    double referenceHz = 440.0;
    int formalOctave = 0;      // degrees from one repeat of the pattern to the next
    std::vector<int> pattern;  // a degree per key of the pattern, -1 where not played; empty: linear
};

// One MIDI key as the mapping tunes it.
struct MappedKey {
    double hz = 0.0;  // 0 when the key is not played
    int degree = 0;   // the scale degree it plays, 0 ... N - 1
};
using KeyTable = std::array<MappedKey, 128>;

// The mapping in `text`; errors name the line.
Parsed<KeyboardMap> ParseKeyboardMap(std::string_view text);

// Reads and parses a file (at most 1 MiB); errors start with its path.
Parsed<KeyboardMap> LoadKeyboardMap(const std::filesystem::path& path);

// The frequency and degree of every key under a scale and a mapping. Refused when the reference key is
// not played; keys whose frequency is out of double's range are not played either.
Parsed<KeyTable> MapKeys(const Scale& scale, const KeyboardMap& map);

}  // namespace tuning
