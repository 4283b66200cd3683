/*
 * Splits the semitone distance from A4 into a whole note and a remainder in cents.
 */
#include "analysis/pitch/NoteNames.h"

#include <cmath>

#include "analysis/tuning/Notes.h"

namespace pitch {

NearestNote NearestEqualTempered(double hz, double a4) {
    const double semitones = tuning::SemitonesFromA4(hz, a4);
    const double nearest = std::round(semitones);
    NearestNote note;
    note.midi = 69 + static_cast<int>(nearest);
    note.name = tuning::NoteNameOf(note.midi);
    // Stays within -50 to 50: 2.7 semitones round to 3, giving midi 72 and -30 cents.
    note.cents = 100.0 * (semitones - nearest);
    return note;
}

}  // namespace pitch
