// Notes, octaves and the reference pitch: the vocabulary the tuner's settings are written in.
// Standard library only; every function is pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tuning {

// A4 is set from 400 to 480 Hz in steps of 0.1 Hz; 440 Hz unless the musician says otherwise.
inline constexpr double DefaultA4 = 440.0;
inline constexpr double MinA4 = 400.0;
inline constexpr double MaxA4 = 480.0;
inline constexpr int MidiA4 = 69;

// A value or the sentence that says why there is none.
template <class T>
struct Parsed {
    std::optional<T> value;
    std::string error;  // empty when value is set
};

// Reads an A4 frequency in Hz ("442", "415.3"). Rejects what is not a finite number, what lies outside
// 400-480 Hz and what is finer than 0.1 Hz; the value returned is an exact number of tenths.
Parsed<double> ParseA4(std::string_view text);

// A4 moved by a number of 0.1 Hz steps and held inside 400-480 Hz (the keys and menus of the view).
double StepA4(double a4, int steps);

// The equal-tempered frequency of a MIDI note (fractional notes allowed) at the given A4.
double EqualTemperedHz(double midi, double a4);

// The MIDI note, fractional, of a frequency at the given A4.
double MidiOf(double hz, double a4);

// Cents from `reference` to `hz` (positive when hz is sharp).
double CentsBetween(double hz, double reference);

// The frequency `cents` above `reference` (below when negative).
double HzAtCents(double reference, double cents);

// Semitones from A4 to `hz`, fractional: MidiOf without the note number of A4.
double SemitonesFromA4(double hz, double a4);

// Cents from the nearest equal-tempered note at the given A4, -50 to +50.
double CentsFromNearestNote(double hz, double a4);

// Scientific pitch notation with sharps: 60 -> "C4", 70 -> "A#4", 21 -> "A0", 11 -> "B-1".
std::string NoteNameOf(int midi);

// The name of a pitch class, 0 = C ... 11 = B, with sharps ("C#").
std::string PitchClassName(int pitchClass);

// A pitch class from a letter and an optional sharp or flat: "C", "f#", "Bb", "B♭", "E♯" -> 0 ... 11.
std::optional<int> ParsePitchClass(std::string_view text);

// A note with its octave: "E2", "F#3", "Bb-1", "c4" -> its MIDI number (0 ... 127 only).
std::optional<int> ParseNoteName(std::string_view text);

// Lower case with blanks and underscores turned into hyphens: how names on the command line and in the
// settings file are compared ("Drop D" matches "drop-d").
std::string NormalisedName(std::string_view text);

}  // namespace tuning
