// The rows of --precise: the streaming pitch estimator's readings of the 8000/s stream, one per hop.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "analysis/pitch/PitchTracker.h"
#include "analysis/tuning/Tuning.h"

namespace analyse {

std::string PreciseCsvHeader();

// Appends one line (with its newline); the last five fields are empty (JSON null) without a pitch.
void AppendPreciseCsvRow(std::string& out, const std::string& file, const pitch::PitchReading& r);
void AppendPreciseJsonRow(std::string& out, const std::string& file, const pitch::PitchReading& r);

// Feeds one file's samples to a tracker and formats its readings.
class PreciseRows {
  public:
    // With a tuning, the rows are read against it and carry its two columns (TunedRows.h).
    PreciseRows(uint32_t hop, double a4, bool json, std::string file,
                std::optional<tuning::Tuning> tuning = std::nullopt);
    // The rows completed by these samples.
    std::string Push(std::span<const int16_t> samples);

  private:
    pitch::PitchTracker tracker_;
    bool json_;
    std::string file_;
    std::optional<tuning::Tuning> tuning_;
};

}  // namespace analyse
