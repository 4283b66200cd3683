// The library's records of the internal readings.
#pragma once

#include "BlockReading.h"
#include "analysis/pitch/PitchTracker.h"
#include "vellora/vellora.h"

namespace analyse {

vellora::ClassicRow ToClassicRow(const BlockRow& row);
vellora::PreciseRow ToPreciseRow(const pitch::PitchReading& reading);

}  // namespace analyse
