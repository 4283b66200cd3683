// --readings: after every measurement tick, the reading the tick showed as one CSV row: the tick's number
// and virtual time, then the columns of vellora-analyse for the block the tick analysed. The tap works on
// its own copy of the transform's work array, so it changes nothing the tuner reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vellora::render {

// Starts writing rows (header first) to `file`, naming the input `inputName` in the file column;
// `capturedSamples` tells how many samples the microphone has delivered, from which the analysed block's
// number follows. Rows are flushed as they are written, so a reader of a pipe sees each tick at once;
// `lost` is called once, when the first row cannot be written.
void StartReadingTap(std::FILE* file, const std::string& inputName, std::function<uint64_t()> capturedSamples,
                     std::function<void()> lost);
// The same for the precise view: one row per reading of its estimator, the columns of
// vellora-analyse --precise, time_s the virtual time at which the view took the reading. With `tuned`,
// the rows are those of vellora-analyse --precise under a tuning: note, midi and cents read against the
// tuner's tuning at the moment of the reading, then string and target_hz.
void StartPreciseReadingTap(std::FILE* file, const std::string& inputName, bool tuned,
                            std::function<void()> lost);
// Stops the tap; the errno of the first row that could not be written, 0 when all were.
int StopReadingTap();

}  // namespace vellora::render
