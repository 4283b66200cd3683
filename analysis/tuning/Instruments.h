// Instruments and their tunings: the open strings, low to high, that the nearest-string reading
// chooses from. Chromatic is the instrument without strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tuning/Notes.h"

namespace tuning {

struct InstrumentString {
    int midi = 0;    // the open string's note
    int number = 0;  // as players count them: 1 is the highest string
    bool operator==(const InstrumentString&) const = default;
};

struct Instrument {
    std::string name;                       // what --instrument and the settings file call it: "drop-d"
    std::string description;                // for menus and --list-instruments: "Guitar, drop D"
    std::vector<InstrumentString> strings;  // low to high; empty for chromatic
    bool operator==(const Instrument&) const = default;
};

// chromatic first, then the guitar tunings, basses, the violin family, ukulele and mandolin.
const std::vector<Instrument>& BuiltInInstruments();

// A built-in or one of `userTunings` by name (compared as NormalisedName does); user tunings never
// replace a built-in of the same name.
std::optional<Instrument> FindInstrument(std::string_view name, const std::vector<Instrument>& userTunings);

// A user tuning from its name and its strings written low to high ("D2 A2 D3 F#3 A3 D4"). Names are
// letters, digits and hyphens; up to 12 strings.
Parsed<Instrument> MakeUserTuning(std::string_view name, std::string_view strings);

// The strings as they are written in the settings file: "D2 A2 D3 F#3 A3 D4".
std::string StringsText(const Instrument& instrument);

// Every name --instrument accepts, built-ins first: "chromatic, guitar, drop-d, ...".
std::string InstrumentNames(const std::vector<Instrument>& userTunings);

// The text of --list-instruments: one line per instrument with its name, description and strings.
std::string InstrumentList(const std::vector<Instrument>& userTunings);

}  // namespace tuning
