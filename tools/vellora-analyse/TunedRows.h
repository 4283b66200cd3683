// The precise rows under the musician's tuning (--instrument, --temperament, --temperament-root,
// --transpose): note, midi, cents and mean_cents become the written note and the cents against the
// tuning's target, and two columns follow the others: string (its number and written note, "6 E2";
// empty without an instrument) and target_hz.
#pragma once

#include <string>

#include "analysis/tuning/Tuning.h"
#include "vellora/columns.h"
#include "vellora/vellora.h"

namespace analyse {

struct TunedColumns {
    std::string string;      // "6 E2"; empty when no instrument is chosen or there is no pitch
    double target_hz = 0.0;  // 0 when there is no pitch
};

// Rewrites a pitched reading's note, midi and cents under the tuning, and mean_cents against the same
// target (cents_sigma and mean_sigma hold as they are: the target moves the cents by a constant); a
// reading without pitch is left alone.
TunedColumns TuneReading(vellora::PreciseRow& reading, const tuning::Tuning& tuning);

// The two columns' table: string (empty without an instrument) and target_hz, both empty without a target.
extern const vellora::Columns<TunedColumns> kTunedColumns;

// "file,time_s,note,...,mean_sigma,string,target_hz\n".
std::string TunedCsvHeader();

// The precise row with the two columns after the others; empty fields (JSON null) without a pitch.
void AppendTunedCsvRow(std::string& out, const std::string& file, const vellora::PreciseRow& reading,
                       const TunedColumns& columns);
void AppendTunedJsonRow(std::string& out, const std::string& file, const vellora::PreciseRow& reading,
                        const TunedColumns& columns);

}  // namespace analyse
