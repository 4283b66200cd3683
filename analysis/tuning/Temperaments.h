// The built-in temperaments, each a twelve-note octave scale from C, to be rooted on any note.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analysis/tuning/Scale.h"

namespace tuning {

// equal (the default), pythagorean, just, meantone, werckmeister3, vallotti: in that order.
const std::vector<Scale>& BuiltInTemperaments();

// A built-in temperament by name, compared as NormalisedName does; a few spellings musicians use
// ("just-intonation", "quarter-comma-meantone", "werckmeister-iii") are accepted too.
std::optional<Scale> BuiltInTemperament(std::string_view name);

}  // namespace tuning
