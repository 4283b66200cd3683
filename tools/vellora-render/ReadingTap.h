// --readings: after every measurement tick, the reading the tick showed, one CSV row with its virtual time.
// The tap works on its own copy of the transform's work array, so it changes nothing the tuner reads.
#pragma once

#include <cstdio>

#include "win32/windows.h"

namespace vellora::render {

// Starts writing rows (header first) to `file`; rows are flushed as they are written, so a reader of a
// pipe sees each tick at once. The file stays the caller's.
void StartReadingTap(std::FILE* file);
void StopReadingTap();

// The header line and one row, as written by the tap (for tests).
const char* ReadingsHeader();

}  // namespace vellora::render
