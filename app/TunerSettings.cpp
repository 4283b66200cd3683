#include "app/TunerSettings.h"

#include <errno.h>  // program_invocation_short_name

#include <cstdio>
#include <utility>

#include "app/settings/SettingsFile.h"
#include "audio/InputChoice.h"
#include "records/ShortText.h"

namespace {

// How long a notice may be on the view; the whole of it goes to stderr.
constexpr size_t NoticeLength = 60;

struct TunerSettingsState {
    settings::Settings current;
    settings::Settings base;   // as of the last save that went well (at first, what the file held): the
                               // settings that differ from it are the changes still to save
    settings::Settings saved;  // what the folder holds as far as this run knows
    tuning::Tuning tuning = tuning::DefaultTuning();
    std::filesystem::path dir;
    std::string notice;
    bool unsaved = false;  // the last save failed
};

TunerSettingsState& State() {
    // Built on first use, so it is ready however early the start-up code calls.
    static TunerSettingsState state;
    return state;
}

void Say(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
}

}  // namespace

void SetStartSettings(const settings::Settings& start, const settings::Settings& loaded,
                      const std::filesystem::path& dir, const std::string& notice) {
    TunerSettingsState& s = State();
    s.current = start;
    s.base = loaded;
    s.saved = loaded;
    s.dir = dir;
    s.notice = ShortText(notice, NoticeLength);
    s.unsaved = false;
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

const std::string& SettingsNotice() {
    return State().notice;
}

std::string WithSettingsNotice(const std::string& notice) {
    const std::string& own = State().notice;
    return notice.empty() ? own : own.empty() ? notice : notice + "; " + own;
}

bool SettingsUnsaved() {
    return State().unsaved;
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
    if (s.dir.empty() || (!s.unsaved && settings::MergedChanges(s.saved, s.base, s.current) == s.saved)) {
        return {};
    }
    settings::SaveResult result = settings::SaveChanges(s.base, s.current, s.dir);
    s.unsaved = !result.error.empty();
    if (s.unsaved) {
        Say(result.error);
        s.notice = ShortText(result.reason, NoticeLength);
        return result.error;
    }
    s.saved = std::move(result.saved);
    s.base = s.current;
    s.notice.clear();
    if (!result.keptAs.empty()) {
        Say("the settings file could not be used, so it is kept as " + result.keptAs.string());
        s.notice = ShortText("old settings kept as " + result.keptAs.filename().string(), NoticeLength);
    }
    return {};
}
