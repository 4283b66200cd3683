// The musician's settings of the running tuner: handed over by the start-up code before WinMain, changed
// from the precise view's keys and menu, resolved into a tuning once per change (never at reading time)
// and written to the settings folder whenever they differ from what was loaded. GUI thread only.
#pragma once

#include <filesystem>
#include <string>

#include "analysis/tuning/Tuning.h"
#include "app/settings/Settings.h"

// `start` is what this run begins with (the file's settings under the command line's), `loaded` what the
// file held (the defaults for a missing or unusable file) and `dir` the folder to save to (empty: none).
// `start` must resolve (the start-up code checks it with settings::TuningOf).
void SetStartSettings(const settings::Settings& start, const settings::Settings& loaded,
                      const std::filesystem::path& dir);

const settings::Settings& CurrentSettings();
const tuning::Tuning& CurrentTuning();

// Makes `changed` current when its tuning resolves, and saves it (atomically) when it differs from what
// was loaded. Returns the message for a change that cannot be used (the old settings stay) or a save
// that failed (the new settings stay for this run); empty when all went well. A failed save is also
// written to stderr, as the tuner has no other place to say it.
std::string ChangeSettings(const settings::Settings& changed);
