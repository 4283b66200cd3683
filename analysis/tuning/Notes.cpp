/*
 * Converts between frequencies, fractional MIDI numbers, cents and note names, and reads the same
 * quantities from text the user typed. The pitch arithmetic is logarithmic and anchored at A4,
 * MIDI note 69, so frequencies passed in must be above 0. Both name parsers share PitchClassPrefix
 * and differ in what may follow it: nothing for a pitch class, an octave number for a note.
 */
#include "analysis/tuning/Notes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tuning {
namespace {

constexpr std::array<std::string_view, 12> PitchClassNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                              "F#", "G",  "G#", "A",  "A#", "B"};
// Semitones above C of the natural letters A ... G.
constexpr std::array<int, 7> LetterPitchClass = {9, 11, 0, 2, 4, 5, 7};

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// The letter and accidental at the front of text; `rest` gets what follows them.
std::optional<int> PitchClassPrefix(std::string_view text, std::string_view& rest) {
    if (text.empty())
        return std::nullopt;
    // Setting bit 0x20 lowers an ASCII capital, so one range check serves both cases.
    const char letter = static_cast<char>(text[0] | 0x20);
    if (letter < 'a' || letter > 'g')
        return std::nullopt;
    int pc = LetterPitchClass[static_cast<size_t>(letter - 'a')];
    rest = text.substr(1);
    // ASCII accidentals, then the Unicode sharp and flat signs in UTF-8.
    if (!rest.empty() && rest[0] == '#') {
        pc += 1;
        rest.remove_prefix(1);
    } else if (!rest.empty() && rest[0] == 'b') {
        // A flat adds 11 instead of taking 1 away, so the sum never goes negative before the
        // modulo: Cb is 0 + 11 = 11, Bb is 11 + 11 = 22, or 10. Only one accidental is consumed; a
        // second stays in `rest`, where both callers refuse it.
        pc += 11;
        rest.remove_prefix(1);
    } else if (rest.starts_with("\u266F")) {
        pc += 1;
        rest.remove_prefix(3);
    } else if (rest.starts_with("\u266D")) {
        pc += 11;
        rest.remove_prefix(3);
    }
    return pc % 12;
}

}  // namespace

Parsed<double> ParseA4(std::string_view text) {
    const std::string_view t = Trimmed(text);
    double hz = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), hz);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return {std::nullopt, "A4 must be a frequency in Hz such as 442, not " + Quoted(text)};
    // from_chars reads "inf" and "nan" as numbers, and a NaN would slip through the range check
    // below.
    if (!std::isfinite(hz))
        return {std::nullopt, "A4 must be a finite frequency in Hz, not " + Quoted(text)};
    if (hz < MinA4 || hz > MaxA4)
        return {std::nullopt, "A4 must lie between 400 and 480 Hz, not " + Quoted(t)};
    const double tenths = std::round(hz * 10.0);
    // The tolerance absorbs binary rounding in values such as 415.3, while 442.05 gives 4420.5 and
    // is refused.
    if (std::fabs(hz * 10.0 - tenths) > 1e-6)
        return {std::nullopt, "A4 is set in steps of 0.1 Hz, not " + Quoted(t)};
    // Dividing whole tenths by 10, as StepA4 does, makes a typed pitch and a stepped one the same
    // double.
    return {tenths / 10.0, {}};
}

double StepA4(double a4, int steps) {
    // Counting in whole tenths keeps rounding errors from building up over many steps: 440 plus 3
    // steps is 4403 / 10.
    const double tenths = std::round(a4 * 10.0) + steps;
    return std::clamp(tenths, MinA4 * 10.0, MaxA4 * 10.0) / 10.0;
}

double EqualTemperedHz(double midi, double a4) {
    return a4 * std::exp2((midi - MidiA4) / 12.0);
}

double SemitonesFromA4(double hz, double a4) {
    return 12.0 * std::log2(hz / a4);
}

double MidiOf(double hz, double a4) {
    return MidiA4 + SemitonesFromA4(hz, a4);
}

double CentsBetween(double hz, double reference) {
    return 1200.0 * std::log2(hz / reference);
}

double HzAtCents(double reference, double cents) {
    return reference * std::exp2(cents / 1200.0);
}

double CentsFromNearestNote(double hz, double a4) {
    const double semitones = SemitonesFromA4(hz, a4);
    return 100.0 * (semitones - std::round(semitones));
}

std::string NoteNameOf(int midi) {
    // The double modulo keeps pc in 0 ... 11 for negative notes, and taking pc off first makes the
    // division by 12 exact: -1 gives pc 11 and octave -12 / 12 - 1 = -2, "B-2".
    const int pc = ((midi % 12) + 12) % 12;
    const int octave = (midi - pc) / 12 - 1;
    return std::string(PitchClassNames[static_cast<size_t>(pc)]) + std::to_string(octave);
}

std::string PitchClassName(int pitchClass) {
    return std::string(PitchClassNames[static_cast<size_t>(((pitchClass % 12) + 12) % 12)]);
}

std::optional<int> ParsePitchClass(std::string_view text) {
    std::string_view rest;
    const auto pc = PitchClassPrefix(Trimmed(text), rest);
    if (!pc || !rest.empty())
        return std::nullopt;
    return pc;
}

std::optional<int> ParseNoteName(std::string_view text) {
    std::string_view rest;
    const auto pc = PitchClassPrefix(Trimmed(text), rest);
    if (!pc || rest.empty())
        return std::nullopt;
    int octave = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), octave);
    if (ec != std::errc() || end != rest.data() + rest.size() || octave < -1 || octave > 9)
        return std::nullopt;
    // The letter names the octave: B#3 is C4 and Cb4 is B3.
    const std::string_view letter = Trimmed(text).substr(0, 1);
    const int natural = LetterPitchClass[static_cast<size_t>((letter[0] | 0x20) - 'a')];
    // Recovers the accidental as -1, 0 or +1 across the wrap at C. For B# it is (0 - 11 + 18) % 12
    // - 6 = 1, so B#3 is 48 + 11 + 1 = 60; for Cb it is 29 % 12 - 6 = -1.
    const int shift = (*pc - natural + 18) % 12 - 6;
    const int midi = 12 * (octave + 1) + natural + shift;
    // The octave check alone is not enough: G9 is 127, but G#9 would be 128 and Cb-1 would be -1.
    if (midi < 0 || midi > 127)
        return std::nullopt;
    return midi;
}

// Outer blanks are dropped and inner characters map one to one, so two spaces become two hyphens.
// Bytes outside ASCII pass unchanged.
std::string NormalisedName(std::string_view text) {
    std::string out;
    for (const char c : Trimmed(text)) {
        if (c == ' ' || c == '_')
            out += '-';
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c | 0x20);
        else
            out += c;
    }
    return out;
}

}  // namespace tuning
