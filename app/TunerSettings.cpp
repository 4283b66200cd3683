/*
 * Holds the settings in force, the tuning resolved from them and a copy of what was last loaded or
 * saved. ChangeSettings resolves first, so a refused change leaves all three as they were; a good
 * one replaces settings and tuning together, then saves if the copy differs and there is a folder.
 */
#include "app/TunerSettings.h"

#include <cstdio>
#include <utility>

#include "app/settings/SettingsFile.h"
#include "audio/InputChoice.h"

namespace {

struct TunerSettingsState {
    settings::Settings current;
    settings::Settings saved;  // what the folder holds as far as this run knows
    tuning::Tuning tuning = tuning::DefaultTuning();
    std::filesystem::path dir;
};

TunerSettingsState& State() {
    // Built on first use, so it is ready however early the start-up code calls.
    static TunerSettingsState state;
    return state;
}

}  // namespace

void SetStartSettings(const settings::Settings& start, const settings::Settings& loaded,
                      const std::filesystem::path& dir) {
    TunerSettingsState& s = State();
    s.current = start;
    // Command-line values in start may differ from the file's; they are written along with the
    // next change that saves.
    s.saved = loaded;
    s.dir = dir;
    SetInputDeviceName(start.inputDevice);
    auto resolved = settings::TuningOf(start);
    s.tuning = resolved.value ? std::move(*resolved.value) : tuning::DefaultTuning();
}

const settings::Settings& CurrentSettings() {
    return State().current;
}

const tuning::Tuning& CurrentTuning() {
    return State().tuning;
}

std::string ChangeSettings(const settings::Settings& changed) {
    TunerSettingsState& s = State();
    auto resolved = settings::TuningOf(changed);
    if (!resolved.value) {
        return resolved.error;
    }
    s.current = changed;
    SetInputDeviceName(changed.inputDevice);  // for the next open of the link
    s.tuning = std::move(*resolved.value);
    if (s.dir.empty() || s.current == s.saved) {
        return {};
    }
    std::string error = settings::SaveSettings(s.current, s.dir);
    if (!error.empty()) {
        std::fprintf(stderr, "vellora: %s\n", error.c_str());
        return error;
    }
    // Updated only after success, so after a failure the next change that still differs tries
    // again.
    s.saved = s.current;
    return {};
}
