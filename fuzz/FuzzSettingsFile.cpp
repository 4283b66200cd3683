// libFuzzer: any bytes as the settings file. A refused file names a line and gives the defaults; an
// accepted one reads back the same after the program writes it again, and after a save edits its lines
// for changed settings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/settings/SettingsEdit.h"
#include "app/settings/SettingsText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const settings::ParsedSettings parsed = settings::ParseSettings(text);
    if (parsed.error) {
        if (parsed.error->message.empty() || parsed.error->line < 0 ||
            !(parsed.settings == settings::Settings{}))
            __builtin_trap();
        return 0;
    }
    const settings::ParsedSettings again = settings::ParseSettings(settings::FormatSettings(parsed.settings));
    if (again.error || !(again.settings == parsed.settings))
        __builtin_trap();
    settings::Settings changed = parsed.settings;
    changed.a4 = changed.a4 == 442.0 ? 415.0 : 442.0;
    changed.inputDevice = changed.inputDevice.empty() ? "USB Mic ; #" : "";
    changed.transposition = "Eb";
    if (const auto edited = settings::EditedSettingsText(text, parsed.settings, changed)) {
        const settings::ParsedSettings back = settings::ParseSettings(*edited);
        if (back.error || !(back.settings == changed))
            __builtin_trap();
    }
    return 0;
}
