/*
 * Layers the start settings: defaults, then the folder's file, then the options. TuningOf runs
 * before the options and again after them, which separates a file's bad tuning (a warning) from
 * one the options cause (an error). Callers must test `error` before using `start`.
 */
#include "app/settings/StartSettings.h"

#include <cstdlib>

#include "app/settings/SettingsFile.h"

namespace settings {

StartSettings ResolveStartSettings(std::string_view configDir, const OptionValues& options, FolderRule rule) {
    StartSettings result;
    const char* variable = std::getenv(ConfigDirVariable);
    // A variable set to the empty string counts as not given.
    const bool given = !configDir.empty() || (variable != nullptr && *variable != '\0');
    const ConfigDirChoice choice =
        given || rule == FolderRule::DesktopDefaults ? ChooseConfigDir(configDir) : ConfigDirChoice{};
    result.dir = choice.dir;
    if (!choice.dir.empty()) {
        LoadedSettings loaded = LoadSettings(choice.dir);
        result.warning = loaded.warning;
        result.notice = loaded.notice;
        result.loaded = loaded.settings;
    }
    // A copy, so `loaded` keeps the file's own tuning even when the fallback below replaces it.
    Settings fromFile = result.loaded;
    if (auto usable = TuningOf(fromFile); !usable.value) {
        // The file was read but names what is gone (a Scala file, say): its tuning gives way.
        result.warning =
            (choice.dir / SettingsFileName).string() + ": " + usable.error + "; using the default tuning";
        result.notice = std::string(SettingsFileName) + "'s tuning unusable: default used";
        // These four are reset together; the file's other settings survive.
        fromFile.temperament = Settings{}.temperament;
        fromFile.keyboardMap.clear();
        fromFile.instrument = Settings{}.instrument;
        fromFile.transposition = Settings{}.transposition;
    }
    result.start = fromFile;
    for (const auto& [option, value] : options) {
        // The first bad option ends the run of options, leaving `start` with those before it
        // applied.
        if (std::string error = ApplyOption(result.start, option, value); !error.empty()) {
            result.error = std::move(error);
            return result;
        }
    }
    if (auto usable = TuningOf(result.start); !usable.value) {
        result.error = usable.error;  // a keyboard mapping that does not fit the temperament, say
    }
    return result;
}

}  // namespace settings
