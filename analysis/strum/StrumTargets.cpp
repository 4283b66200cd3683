/*
 * Applies the capo to a copy of the tuning before any target is computed, so every target includes
 * it and the caller's tuning stays unchanged.
 */
#include "analysis/strum/StrumTargets.h"

namespace strum {

std::vector<StrumString> StringsOf(const tuning::Tuning& tuning, int capo) {
    tuning::Tuning capoed = tuning;
    for (auto& s : capoed.instrument.strings) s.midi += capo;
    std::vector<StrumString> out;
    for (size_t i = 0; i < capoed.instrument.strings.size(); ++i) {
        const tuning::TunedReading r = tuning::TargetOfString(i, capoed);
        out.push_back({r.stringNumber, r.note, r.targetHz});
    }
    return out;
}

}  // namespace strum
