// The strings the strum estimator reads, from the musician's tuning: the instrument's strings, each
// tuned as the precise view tunes it (A4, temperament, transposition), a capo raising all of them.
#pragma once

#include <vector>

#include "analysis/strum/StrumTracker.h"
#include "analysis/tuning/Tuning.h"

namespace strum {

// In the instrument's order; empty for an instrument without strings. The note is the written one.
std::vector<StrumString> StringsOf(const tuning::Tuning& tuning, int capo = 0);

}  // namespace strum
