// The equal-tempered note, MIDI number and cents of a frequency at a given A4; the notes are named by the
// tuning vocabulary (tuning::NoteNameOf), the one place that names them.
#pragma once

#include <string>

namespace pitch {

struct NearestNote {
    int midi = 0;        // 69 is A4
    std::string name;    // scientific pitch notation: "E2", "A#4"
    double cents = 0.0;  // signed deviation of the frequency from that note
};

// The equal-tempered note nearest to hz (> 0) with reference a4 (> 0).
NearestNote NearestEqualTempered(double hz, double a4);

}  // namespace pitch
