// The musician's settings of the running tuner: handed over by the start-up code before WinMain, changed
// from the precise view's keys and menu, resolved into a tuning once per change (never at reading time)
// and written to the settings folder whenever they differ from what was loaded. GUI thread only.
#pragma once

#include <filesystem>
#include <string>

#include "analysis/tuning/Tuning.h"
#include "app/settings/Settings.h"

// `start` is what this run begins with (the file's settings under the command line's), `loaded` what the
// file held (the defaults for a missing or unusable file), `dir` the folder to save to (empty: none) and
// `notice` what the view says of the file at first (settings::LoadedSettings::notice, say).
// `start` must resolve (the start-up code checks it with settings::TuningOf).
void SetStartSettings(const settings::Settings& start, const settings::Settings& loaded,
                      const std::filesystem::path& dir, const std::string& notice = {});

const settings::Settings& CurrentSettings();
const tuning::Tuning& CurrentTuning();

// Makes `changed` current when its tuning resolves, and saves this run's changes (settings::SaveChanges)
// when they are not in the file yet. Returns the message for a change that cannot be used (the old
// settings stay) or a save that failed (the new settings stay for this run); empty when all went well.
// A failed save is also written to stderr (after the program's name) and becomes the notice.
std::string ChangeSettings(const settings::Settings& changed);

// One short line about the settings file for the precise view, empty when there is nothing to say: the
// file that could not be used at the start, where an unusable file was kept, or the save that failed.
// It stays until the next save that goes well.
const std::string& SettingsNotice();
// `notice` (another line for the view) with the settings' notice after it.
std::string WithSettingsNotice(const std::string& notice);

// Whether the last save failed, so this run's changes are not in the file.
bool SettingsUnsaved();
