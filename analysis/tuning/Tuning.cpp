#include "analysis/tuning/Tuning.h"

#include <cmath>

#include "analysis/tuning/ScalaFile.h"
#include "analysis/tuning/Temperaments.h"

namespace tuning {
namespace {

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

const Scale& TemperamentOf(const Tuning& tuning) {
    return tuning.temperament.degrees.empty() ? BuiltInTemperaments().front() : tuning.temperament;
}

std::string WrittenName(int soundingMidi, const Tuning& tuning) {
    return NoteNameOf(soundingMidi + tuning.transposition.semitones);
}

// The target of the string nearest to hz: each open string's note as the temperament places it.
TunedReading NearestString(double hz, const Tuning& tuning, const Scale& scale, double rootHz) {
    TunedReading best;
    double bestDistance = INFINITY;
    for (const InstrumentString& s : tuning.instrument.strings) {
        const ScaleDegree d = NearestDegree(scale, rootHz, EqualTemperedHz(s.midi, tuning.a4));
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

const std::vector<Transposition>& Transpositions() {
    static const std::vector<Transposition> all = {
        {"C", 0, "concert pitch: the sounding note"},
        {"Bb", 2, "B-flat instruments: clarinet, trumpet, soprano saxophone"},
        {"Eb", 9, "E-flat instruments: alto saxophone, E-flat clarinet"},
        {"F", 7, "F instruments: horn, cor anglais"},
    };
    return all;
}

Tuning DefaultTuning() {
    Tuning t;
    t.instrument = BuiltInInstruments().front();
    t.temperament = BuiltInTemperaments().front();
    t.transposition = Transpositions().front();
    return t;
}

std::optional<TunedReading> ReadFrequency(double hz, const Tuning& tuning) {
    if (!std::isfinite(hz) || hz <= 0.0)
        return std::nullopt;
    const Scale& scale = TemperamentOf(tuning);
    const double rootHz = RootHz(scale, tuning.root, tuning.a4);
    if (!tuning.instrument.strings.empty())
        return NearestString(hz, tuning, scale, rootHz);
    const ScaleDegree d = NearestDegree(scale, rootHz, hz);
    const int sounding = static_cast<int>(std::lround(MidiOf(d.targetHz, tuning.a4)));
    TunedReading r;
    r.writtenMidi = sounding + tuning.transposition.semitones;
    r.note = WrittenName(sounding, tuning);
    r.targetHz = d.targetHz;
    r.cents = CentsBetween(hz, d.targetHz);
    r.degree = d.degree;
    return r;
}

Parsed<Instrument> ParseInstrument(std::string_view name, const std::vector<Instrument>& userTunings) {
    if (auto found = FindInstrument(name, userTunings))
        return {std::move(found), {}};
    return {std::nullopt,
            "unknown instrument " + Quoted(name) + "; the instruments are: " + InstrumentNames(userTunings)};
}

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
