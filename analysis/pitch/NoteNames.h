// Equal-tempered note names, MIDI numbers and cents for a frequency at a given A4.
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

// "C-1" .. "G9" for MIDI 0..127; other numbers get their octave all the same ("C10").
std::string NoteName(int midi);

}  // namespace pitch
