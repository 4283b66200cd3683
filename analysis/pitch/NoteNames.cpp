#include "analysis/pitch/NoteNames.h"

#include <array>
#include <cmath>

namespace pitch {

std::string NoteName(int midi) {
    static constexpr std::array<const char*, 12> kNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                           "F#", "G",  "G#", "A",  "A#", "B"};
    const int pitchClass = ((midi % 12) + 12) % 12;
    const int octave = (midi - pitchClass) / 12 - 1;
    return std::string(kNames[static_cast<size_t>(pitchClass)]) + std::to_string(octave);
}

NearestNote NearestEqualTempered(double hz, double a4) {
    const double semitones = 12.0 * std::log2(hz / a4);
    const double nearest = std::round(semitones);
    NearestNote note;
    note.midi = 69 + static_cast<int>(nearest);
    note.name = NoteName(note.midi);
    note.cents = 100.0 * (semitones - nearest);
    return note;
}

}  // namespace pitch
