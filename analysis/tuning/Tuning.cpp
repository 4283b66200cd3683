/*
 * Turns a measured frequency or a written note into the target it is tuned against, and setting
 * text into the values a Tuning holds. ReadFrequency takes its target from the instrument's
 * strings if there are some, else from the mapped keys, else from the scale's nearest degree.
 * Lookups work on sounding notes; the transposition is added for the written name and taken off a
 * written note that comes in. ApplyKeyboardMap computes the keys from the temperament, so the
 * temperament has to be set before it runs.
 */
#include "analysis/tuning/Tuning.h"

#include <cmath>

#include "analysis/tuning/ScalaFile.h"
#include "analysis/tuning/Temperaments.h"

namespace tuning {
namespace {

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// An empty degree list stands for the first built-in, which also keeps NearestDegree from reading
// the last degree of an empty list. The result may refer into `tuning`, so it must not outlive it.
const Scale& TemperamentOf(const Tuning& tuning) {
    return tuning.temperament.degrees.empty() ? BuiltInTemperaments().front() : tuning.temperament;
}

std::string WrittenName(int soundingMidi, const Tuning& tuning) {
    return NoteNameOf(soundingMidi + tuning.transposition.semitones);
}

// The played key nearest to hz.
int NearestKey(const KeyTable& keys, double hz) {
    // Stays -1 when no key has a frequency above 0; both callers test for that before indexing the
    // table.
    int best = -1;
    double bestDistance = INFINITY;
    for (int k = 0; k < 128; ++k)
        if (keys[static_cast<size_t>(k)].hz > 0.0) {
            const double distance = std::fabs(CentsBetween(hz, keys[static_cast<size_t>(k)].hz));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = k;
            }
        }
    return best;
}

// The target of a sounding MIDI note: the temperament's nearest degree, or with a keyboard mapping the
// key itself when it is played, else the nearest key that is.
ScaleDegree TargetOfNote(int midi, const Tuning& tuning, const Scale& scale, double rootHz) {
    const double hz = EqualTemperedHz(midi, tuning.a4);
    if (!tuning.keys)
        return NearestDegree(scale, rootHz, hz);
    const KeyTable& keys = *tuning.keys;
    // A played key is its own target even if the mapping tunes it far from hz; the search by pitch
    // is only for notes outside 0 ... 127 and keys that are not played.
    const int key =
        midi >= 0 && midi < 128 && keys[static_cast<size_t>(midi)].hz > 0.0 ? midi : NearestKey(keys, hz);
    // A mapping that plays no key falls back to the scale here, whereas ReadFrequency without
    // strings returns nothing.
    if (key < 0)
        return NearestDegree(scale, rootHz, hz);
    // The period is left at 0 because the callers use only the degree and the frequency.
    return {keys[static_cast<size_t>(key)].degree, 0, keys[static_cast<size_t>(key)].hz};
}

// The target of the string nearest to hz: each open string's note as the temperament places it.
TunedReading NearestString(double hz, const Tuning& tuning, const Scale& scale, double rootHz) {
    TunedReading best;
    double bestDistance = INFINITY;
    for (const InstrumentString& s : tuning.instrument.strings) {
        // Strings are compared by their tempered or mapped targets, not their equal-tempered
        // pitches, so the chosen string is the one with the smallest cents shown. On a tie the
        // earlier string stays.
        const ScaleDegree d = TargetOfNote(s.midi, tuning, scale, rootHz);
        const double cents = CentsBetween(hz, d.targetHz);
        if (std::fabs(cents) < bestDistance) {
            bestDistance = std::fabs(cents);
            best.writtenMidi = s.midi + tuning.transposition.semitones;
            best.note = WrittenName(s.midi, tuning);
            best.targetHz = d.targetHz;
            best.cents = cents;
            best.degree = d.degree;
            best.stringNumber = s.number;
            best.stringName = best.note;
        }
    }
    return best;
}

}  // namespace

// Concert pitch has to stay first, as DefaultTuning takes the front entry. The offsets are written
// minus sounding: with Eb (9) a written 72 sounds as 63.
const std::vector<Transposition>& Transpositions() {
    static const std::vector<Transposition> all = {
        {"C", 0, "concert pitch: the sounding note"},
        {"Bb", 2, "B-flat instruments: clarinet, trumpet, soprano saxophone"},
        {"Eb", 9, "E-flat instruments: alto saxophone, E-flat clarinet"},
        {"F", 7, "F instruments: horn, cor anglais"},
    };
    return all;
}

// Each choice is the first entry of its list, so reordering a list changes the default. A4, the
// root and the absent keys come from Tuning's own initialisers.
Tuning DefaultTuning() {
    Tuning t;
    t.instrument = BuiltInInstruments().front();
    t.temperament = BuiltInTemperaments().front();
    t.transposition = Transpositions().front();
    return t;
}

std::optional<TunedReading> ReadFrequency(double hz, const Tuning& tuning) {
    // Cents are logarithms of a frequency ratio, so zero, negative and non-finite input has to
    // leave before any comparison.
    if (!std::isfinite(hz) || hz <= 0.0)
        return std::nullopt;
    const Scale& scale = TemperamentOf(tuning);
    const double rootHz = RootHz(scale, tuning.root, tuning.a4);
    if (!tuning.instrument.strings.empty())
        return NearestString(hz, tuning, scale, rootHz);
    int sounding = 0;
    ScaleDegree d;
    if (tuning.keys) {
        // A mapping names its keys: the note is the key's, whatever its pitch.
        sounding = NearestKey(*tuning.keys, hz);
        if (sounding < 0)
            return std::nullopt;
        d = {(*tuning.keys)[static_cast<size_t>(sounding)].degree, 0,
             (*tuning.keys)[static_cast<size_t>(sounding)].hz};
    } else {
        d = NearestDegree(scale, rootHz, hz);
        // The name comes from the semitone nearest to the target, not to hz: at A4 = 440 a target
        // of 442 Hz is about 69.08 and is named as 69. Degrees closer than a semitone can
        // therefore share a name.
        sounding = static_cast<int>(std::lround(MidiOf(d.targetHz, tuning.a4)));
    }
    TunedReading r;
    r.writtenMidi = sounding + tuning.transposition.semitones;
    r.note = WrittenName(sounding, tuning);
    r.targetHz = d.targetHz;
    r.cents = CentsBetween(hz, d.targetHz);
    r.degree = d.degree;
    return r;
}

TunedReading TargetOfWrittenNote(int writtenMidi, const Tuning& tuning) {
    const Scale& scale = TemperamentOf(tuning);
    const ScaleDegree d = TargetOfNote(writtenMidi - tuning.transposition.semitones, tuning, scale,
                                       RootHz(scale, tuning.root, tuning.a4));
    // Cents keep their initial 0, since the target is compared with no measured pitch.
    TunedReading r;
    r.writtenMidi = writtenMidi;
    r.note = NoteNameOf(writtenMidi);
    r.targetHz = d.targetHz;
    r.degree = d.degree;
    return r;
}

TunedReading TargetOfString(size_t index, const Tuning& tuning) {
    // at() throws std::out_of_range for an index past the last string.
    const InstrumentString& s = tuning.instrument.strings.at(index);
    // The offset added here is taken off again inside, so the lookup uses the string's sounding
    // note: 40 on a Bb setting goes in as 42 and is looked up as 40.
    TunedReading r = TargetOfWrittenNote(s.midi + tuning.transposition.semitones, tuning);
    r.stringNumber = s.number;
    r.stringName = r.note;
    return r;
}

Parsed<Instrument> ParseInstrument(std::string_view name, const std::vector<Instrument>& userTunings) {
    if (auto found = FindInstrument(name, userTunings))
        return {std::move(found), {}};
    return {std::nullopt,
            "unknown instrument " + Quoted(name) + "; the instruments are: " + InstrumentNames(userTunings)};
}

// Returns an empty string on success, else the error, with the tuning unchanged. The keys are a
// snapshot: changing the temperament, root or A4 afterwards does not recompute them.
std::string ApplyKeyboardMap(Tuning& tuning, std::string_view file) {
    const auto map = LoadKeyboardMap(std::filesystem::path(file));
    if (!map.value)
        return map.error;
    auto keys = MapKeys(TemperamentOf(tuning), *map.value);
    if (!keys.value)
        return std::string(file) + ": " + keys.error;
    tuning.keys = *keys.value;
    return {};
}

// A slash alone is enough, so "./vallotti" is read as a file and not as the built-in.
bool IsScalaFileName(std::string_view nameOrFile) {
    const std::string lower = NormalisedName(nameOrFile);
    return lower.ends_with(".scl") || nameOrFile.find('/') != std::string_view::npos;
}

Parsed<Scale> ParseTemperament(std::string_view nameOrFile) {
    if (IsScalaFileName(nameOrFile))
        return LoadScalaFile(std::filesystem::path(nameOrFile));
    if (auto found = BuiltInTemperament(nameOrFile))
        return {std::move(found), {}};
    return {std::nullopt, "unknown temperament " + Quoted(nameOrFile) + "; the temperaments are: " +
                              TemperamentNames() + ", or a Scala file such as FILE.scl"};
}

Parsed<int> ParseTemperamentRoot(std::string_view note) {
    if (auto pc = ParsePitchClass(note))
        return {pc, {}};
    return {std::nullopt, "the temperament's root is a note name such as C, F# or Bb, not " + Quoted(note)};
}

Parsed<Transposition> ParseTransposition(std::string_view name) {
    const auto pc = ParsePitchClass(name);
    const std::string lower = NormalisedName(name);
    // Pitch classes are compared instead of spellings, so A# selects the Bb entry. "concert" and
    // "none" select the entry with offset 0.
    for (const Transposition& t : Transpositions())
        if ((pc && ParsePitchClass(t.name) == pc) ||
            (t.semitones == 0 && (lower == "concert" || lower == "none")))
            return {t, {}};
    return {std::nullopt,
            "unknown transposition " + Quoted(name) + "; the transpositions are: " + TranspositionNames()};
}

std::string TemperamentNames() {
    std::string names;
    for (const Scale& s : BuiltInTemperaments()) names += (names.empty() ? "" : ", ") + s.name;
    return names;
}

std::string TemperamentList() {
    std::string text;
    for (const Scale& s : BuiltInTemperaments()) {
        std::string line = s.name;
        // Pads names to a column of 15. resize would also cut a longer name; the longest now,
        // "werckmeister3", has 13 characters.
        line.resize(15, ' ');
        text += line + s.description + "\n";
    }
    return text;
}

std::string TranspositionNames() {
    std::string names;
    for (const Transposition& t : Transpositions()) names += (names.empty() ? "" : ", ") + t.name;
    return names;
}

}  // namespace tuning
