/*
 * Holds the fixed table of instruments, turns text into user tunings, and looks up or prints both
 * kinds. The table is built on first use and is the only state kept here; user tunings belong to
 * the caller, who passes them to each call. Lookups and listings walk the built-ins before the
 * user tunings, so a built-in wins over a user tuning of the same name. Note names are read and
 * written through the functions of Notes.h.
 */
#include "analysis/tuning/Instruments.h"

#include <algorithm>
#include <initializer_list>

namespace tuning {
namespace {

constexpr size_t MaxStrings = 12;
constexpr size_t MaxNameLength = 40;

Instrument Make(std::string name, std::string description, std::initializer_list<int> lowToHigh) {
    Instrument instrument{std::move(name), std::move(description), {}};
    // Strings are numbered by position, counting down to 1 for the last: the guitar's 40 gets 6
    // and its 64 gets 1. Pitch plays no part, so the ukulele's 67 is string 4 although it sounds
    // above strings 3 and 2.
    int number = static_cast<int>(lowToHigh.size());
    for (const int midi : lowToHigh) instrument.strings.push_back({midi, number--});
    return instrument;
}

// MIDI notes: E1 28, A1 33, B0 23, D2 38, E2 40, G2 43, A2 45, C3 48, D3 50, G3 55, A3 57, B3 59, C4 60,
// D4 62, E4 64, G4 67, A4 69, E5 76.
std::vector<Instrument> MakeBuiltIns() {
    return {
        Make("chromatic", "Chromatic: any note", {}),
        Make("guitar", "Guitar, standard", {40, 45, 50, 55, 59, 64}),
        Make("drop-d", "Guitar, drop D", {38, 45, 50, 55, 59, 64}),
        Make("dadgad", "Guitar, DADGAD", {38, 45, 50, 55, 57, 62}),
        Make("open-g", "Guitar, open G", {38, 43, 50, 55, 59, 62}),
        Make("bass", "Bass, 4 strings", {28, 33, 38, 43}),
        Make("bass-5", "Bass, 5 strings", {23, 28, 33, 38, 43}),
        Make("violin", "Violin", {55, 62, 69, 76}),
        Make("viola", "Viola", {48, 55, 62, 69}),
        Make("cello", "Cello", {36, 43, 50, 57}),
        Make("double-bass", "Double bass", {28, 33, 38, 43}),
        // Re-entrant: the G string is above the C string.
        Make("ukulele", "Ukulele, re-entrant G", {67, 60, 64, 69}),
        Make("mandolin", "Mandolin", {55, 62, 69, 76}),
    };
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

const std::vector<Instrument>& BuiltInInstruments() {
    // A function-local static is initialised once, even with several threads calling, and the
    // returned reference stays valid until the program ends.
    static const std::vector<Instrument> builtIns = MakeBuiltIns();
    return builtIns;
}

std::optional<Instrument> FindInstrument(std::string_view name, const std::vector<Instrument>& userTunings) {
    // Only the argument is normalised. The names in both lists are compared as stored, so a tuning
    // whose stored name has capitals or blanks would not be found.
    const std::string wanted = NormalisedName(name);
    for (const auto* list : {&BuiltInInstruments(), &userTunings})
        for (const Instrument& i : *list)
            if (i.name == wanted)
                return i;
    return std::nullopt;
}

Parsed<Instrument> MakeUserTuning(std::string_view name, std::string_view strings) {
    const std::string id = NormalisedName(name);
    bool good = !id.empty() && id.size() <= MaxNameLength;
    // The check runs on the normalised name: "My Tuning" passes as "my-tuning", while any other
    // punctuation or a non-ASCII byte is refused.
    for (const char c : id) good = good && IsNameCharacter(c);
    if (!good)
        return {std::nullopt,
                "a tuning's name is letters, digits and hyphens, not '" + std::string(name) + "'"};
    // The empty list limits the search to the built-ins; two user tunings with the same name are
    // not noticed here.
    if (FindInstrument(id, {}))
        return {std::nullopt, "tuning " + id + ": a built-in instrument has that name"};
    Instrument tuning{id, "User tuning " + id, {}};
    std::vector<int> notes;
    size_t at = 0;
    while ((at = strings.find_first_not_of(" \t", at)) != std::string_view::npos) {
        // The last word has no blank after it, so npos is cut to the text's length; the next
        // search then starts at the end and stops the loop.
        const size_t end = std::min(strings.find_first_of(" \t", at), strings.size());
        const std::string_view word = strings.substr(at, end - at);
        const auto midi = ParseNoteName(word);
        if (!midi)
            return {std::nullopt,
                    "tuning " + id + ": '" + std::string(word) + "' is not a note such as E2 or F#3"};
        notes.push_back(*midi);
        at = end;
    }
    if (notes.empty() || notes.size() > MaxStrings)
        return {std::nullopt,
                "tuning " + id + " needs 1 to 12 strings written low to high, such as E2 A2 D3"};
    int number = static_cast<int>(notes.size());
    for (const int midi : notes) tuning.strings.push_back({midi, number--});
    return {std::move(tuning), {}};
}

std::string StringsText(const Instrument& instrument) {
    std::string text;
    // Names come out with sharps, so a string entered as Bb2 is written A#2, which parses to the
    // same MIDI note.
    for (const InstrumentString& s : instrument.strings)
        text += (text.empty() ? "" : " ") + NoteNameOf(s.midi);
    return text;
}

std::string InstrumentNames(const std::vector<Instrument>& userTunings) {
    std::string names;
    for (const auto* list : {&BuiltInInstruments(), &userTunings})
        for (const Instrument& i : *list) names += (names.empty() ? "" : ", ") + i.name;
    return names;
}

std::string InstrumentList(const std::vector<Instrument>& userTunings) {
    std::string text;
    for (const auto* list : {&BuiltInInstruments(), &userTunings})
        for (const Instrument& i : *list) {
            std::string line = i.name;
            // Pads names to a column of 13, but keeps at least one space after a name of 13
            // characters or more.
            line.resize(std::max<size_t>(line.size() + 1, 13), ' ');
            line += i.description;
            if (!i.strings.empty())
                line += ": " + StringsText(i);
            text += line + "\n";
        }
    return text;
}

}  // namespace tuning
