// What the precise reading shows for a frequency under the musician's settings: the written note with
// its octave, the target it is tuned against (the nearest string of the instrument, else the nearest
// degree of the temperament), the cents to that target and the string's name and number.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tuning/Instruments.h"
#include "analysis/tuning/KeyboardMap.h"
#include "analysis/tuning/Notes.h"
#include "analysis/tuning/Scale.h"

namespace tuning {

// Transposing instruments read the written note: a B-flat clarinet's written C sounds B-flat.
struct Transposition {
    std::string name;         // "C" (concert pitch), "Bb", "Eb", "F"
    int semitones = 0;        // written note minus sounding note
    std::string description;  // "B-flat instruments (clarinet, trumpet, tenor saxophone)"
};

const std::vector<Transposition>& Transpositions();

// The settings resolved into values: what ReadFrequency needs, nothing looked up at reading time.
struct Tuning {
    double a4 = DefaultA4;
    Instrument instrument;  // no strings: chromatic
    Scale temperament;      // empty: equal temperament
    int root = 0;           // pitch class of the temperament's 1/1, 0 = C
    Transposition transposition;
    // With a keyboard mapping, the keys it plays are the targets (and A4 is the mapping's business).
    std::optional<KeyTable> keys;
};

// The default: A4 440 Hz, chromatic, equal temperament from C, concert pitch.
Tuning DefaultTuning();

struct TunedReading {
    std::string note;        // the written note with its octave, "A#4"
    int writtenMidi = 0;     // its MIDI number
    double targetHz = 0.0;   // the sounding frequency the note is tuned to
    double cents = 0.0;      // hz against targetHz, positive when sharp
    int degree = 0;          // the temperament's degree of the target, 0 = the root
    int stringNumber = 0;    // 1 = the highest string; 0 when no instrument is chosen
    std::string stringName;  // the string's written note, "E2"; empty when no instrument is chosen
};

// The reading of a measured frequency; nothing for a frequency that is not finite and above zero.
// With an instrument, the target is the nearest string's note in the temperament.
std::optional<TunedReading> ReadFrequency(double hz, const Tuning& tuning);

// The target of a written note, and of the instrument's string at `index` (0 = the lowest), exactly as a
// reading would be tuned to it: what the pitch pipe sounds. A string's reading carries its number and
// name; cents are 0. `index` must be below the number of strings.
TunedReading TargetOfWrittenNote(int writtenMidi, const Tuning& tuning);
TunedReading TargetOfString(size_t index, const Tuning& tuning);

// Command-line and settings-file values. Unknown names get a message listing the valid ones.
Parsed<Instrument> ParseInstrument(std::string_view name, const std::vector<Instrument>& userTunings);
// A built-in name, or a path to a Scala file (ending in .scl or containing a '/'), which is read.
Parsed<Scale> ParseTemperament(std::string_view nameOrFile);
Parsed<int> ParseTemperamentRoot(std::string_view note);
Parsed<Transposition> ParseTransposition(std::string_view name);

// A keyboard mapping's file (.kbm) applied to the tuning's temperament.
std::string ApplyKeyboardMap(Tuning& tuning, std::string_view file);

// Whether a temperament value names a Scala file rather than a built-in.
bool IsScalaFileName(std::string_view nameOrFile);

// "equal, pythagorean, ..." and the text of a temperament listing, one line per temperament.
std::string TemperamentNames();
std::string TemperamentList();
std::string TranspositionNames();

}  // namespace tuning
