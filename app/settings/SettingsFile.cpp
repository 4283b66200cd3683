/*
 * Picks the settings folder, loads the file without a lock, and saves it in one guarded pass. Both
 * save functions go through Save, which locks the folder, reads the file again, lets a merge
 * function build the settings, checks that their text reads back, and only then has Replace swap
 * the file. That order matters: the merge is right only for a file that no other saver changes
 * meanwhile, and a failed check must leave the old file alone.
 */
#include "app/settings/SettingsFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "app/settings/SettingsDisk.h"
#include "app/settings/SettingsEdit.h"
#include "app/settings/SettingsText.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

// A variable that is unset (null) and one set to nothing both come out empty, so ChooseConfigDir
// passes over either.
std::string NonEmpty(const char* value) {
    return value ? std::string(value) : std::string();
}

LoadedSettings Unusable(const fs::path& path, FileState state, int line, const std::string& message) {
    const std::string at = line > 0 ? ":" + std::to_string(line) : "";
    LoadedSettings loaded;
    loaded.state = state;
    loaded.warning = path.string() + at + ": " + message + "; using the default settings";
    loaded.notice = std::string(SettingsFileName) + at + " unusable: defaults used";
    return loaded;
}

// `brief` is what fits the view's line (about 40 characters).
SaveResult Failure(const fs::path& dir, const std::string& why, const std::string& brief = {}) {
    SaveResult result;
    result.error = "cannot save the settings in " + dir.string() + ": " + why;
    result.reason = "settings not saved: " + (brief.empty() ? why : brief);
    return result;
}

// The file as it is now: its settings when it parses (else nothing). False with the result's error when
// it must not be replaced.
bool ReadForSaving(const fs::path& dir, const fs::path& target, disk::FileText& file,
                   std::optional<Settings>& onDisk, SaveResult& result) {
    file = disk::ReadRegularFile(target, MaxSettingsBytes);
    const std::string name = SettingsFileName;
    if (file.kind == disk::FileText::Kind::Unreadable) {
        // The brief form ends at the first comma: "a FIFO, not a settings file" becomes "a FIFO".
        // Text without a comma, such as strerror's, is replaced by "cannot read it".
        const size_t comma = file.problem.find(',');
        result = Failure(dir, name + ": " + file.problem + ", so it is not replaced",
                         comma == std::string::npos ? "cannot read it" : file.problem.substr(0, comma));
        return false;
    }
    // Refused when no write bit is set at all: 0444 stops here, 0644 and 0200 go on. A rename
    // needs write permission on the folder, not on the file, so without this check a read-only
    // file would be replaced.
    if (file.mode && (*file.mode & 0222) == 0) {
        result = Failure(dir, name + " is read-only, so it is not replaced", "file read-only");
        return false;
    }
    // A parse error is no failure here: `onDisk` stays empty while `file.kind` says Read, which is
    // how Replace tells an unusable file from a missing one.
    if (file.kind == disk::FileText::Kind::Read)
        if (ParsedSettings parsed = ParseSettings(file.text); !parsed.error)
            onDisk = std::move(parsed.settings);
    return true;
}

// Writes `text` over the file; one that did not parse is kept aside first (keptAs set).
bool Replace(const fs::path& dir, const fs::path& target, const disk::FileText& file, bool parsed,
             const std::string& text, SaveResult& result) {
    disk::Aside aside;
    if (file.kind == disk::FileText::Kind::Read && !parsed) {
        aside = disk::KeepAside(target);
        if (aside.path.empty()) {
            result = Failure(dir, "cannot keep the unusable " + std::string(SettingsFileName) +
                                      " aside: " + std::strerror(errno));
            return false;
        }
        result.keptAs = aside.path;
    }
    disk::RemoveLeftoverTemporaries(dir, SettingsFileName, SettingsHeader);
    if (std::string error = disk::ReplaceFile(target, text, file.mode); !error.empty()) {
        if (!aside.path.empty())
            disk::UndoAside(aside, target);
        // Failure builds a fresh result, so the `keptAs` set above is cleared along with the copy
        // that UndoAside has just taken back.
        result = Failure(dir, error);
        return false;
    }
    return true;
}

// Under the folder's lock: the file read again, `merge` of its settings (null: none usable) written.
SaveResult Save(const fs::path& dir, const std::function<Settings(const Settings*)>& merge) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return Failure(dir, ec.message());
    // Held until Save returns, by whichever path, so that the read, the merge and the rename form
    // one turn. The folder has to exist first, since the lock is on the folder itself.
    const disk::FolderLock lock(dir);
    if (lock.Busy())
        return Failure(dir, "another program kept them locked");
    // A rename over the link would put a plain file in its place, so the link is resolved first
    // and its target is replaced.
    const fs::path target = disk::LinkTarget(dir / SettingsFileName);
    disk::FileText file;
    std::optional<Settings> onDisk;
    SaveResult result;
    if (!ReadForSaving(dir, target, file, onDisk, result))
        return result;
    result.saved = merge(onDisk ? &*onDisk : nullptr);
    // The file as it was with only the changed settings' lines rewritten, so that what the musician wrote
    // by hand (comments, order) stays; written whole when it is new or did not parse.
    const std::string text =
        onDisk ? EditedSettingsText(file.text, *onDisk, result.saved).value_or(FormatSettings(result.saved))
               : FormatSettings(result.saved);
    if (const ParsedSettings back = ParseSettings(text); back.error || !(back.settings == result.saved))
        return Failure(dir, "they would not read back" + (back.error ? " (" + back.error->message + ")" : ""),
                       "a value too long");
    // The file already holds these settings, so it is not rewritten. A missing or unparseable file
    // does not stop here, even when the settings are the defaults.
    if (onDisk && *onDisk == result.saved)
        return result;
    Replace(dir, target, file, onDisk.has_value(), text, result);
    return result;
}

}  // namespace

ConfigDirChoice ChooseConfigDir(std::string_view commandLineDir, EnvironmentLookup lookup) {
    if (lookup == nullptr)
        lookup = [](const char* name) -> const char* { return std::getenv(name); };
    if (!commandLineDir.empty())
        return {std::filesystem::path(commandLineDir), {}};
    if (const std::string dir = NonEmpty(lookup(ConfigDirVariable)); !dir.empty())
        return {std::filesystem::path(dir), {}};
    // A relative value is passed over without a message: with XDG_CONFIG_HOME=conf and
    // HOME=/home/me the choice is /home/me/.config/vellora.
    if (const std::string xdg = NonEmpty(lookup("XDG_CONFIG_HOME")); !xdg.empty() && xdg.front() == '/')
        return {std::filesystem::path(xdg) / "vellora", {}};
    if (const std::string home = NonEmpty(lookup("HOME")); !home.empty())
        return {std::filesystem::path(home) / ".config" / "vellora", {}};
    return {{}, "neither HOME nor XDG_CONFIG_HOME is set, so the settings are not remembered"};
}

LoadedSettings LoadSettings(const fs::path& dir) {
    const fs::path path = dir / SettingsFileName;
    const disk::FileText file = disk::ReadRegularFile(path, MaxSettingsBytes);
    if (file.kind == disk::FileText::Kind::Missing)
        return {};
    if (file.kind == disk::FileText::Kind::Unreadable)
        return Unusable(path, FileState::Unreadable, 0, file.problem);
    ParsedSettings parsed = ParseSettings(file.text);
    if (parsed.error)
        return Unusable(path, FileState::Unparseable, parsed.error->line, parsed.error->message);
    LoadedSettings loaded;
    loaded.settings = std::move(parsed.settings);
    loaded.state = FileState::Used;
    return loaded;
}

bool NeedsSaving(const LoadedSettings& loaded, const Settings& current) {
    return !(current == loaded.settings);
}

SaveResult SaveChanges(const Settings& base, const Settings& current, const fs::path& dir) {
    return Save(dir, [&](const Settings* onDisk) {
        return onDisk ? MergedChanges(*onDisk, base, current) : current;
    });
}

// The merge ignores what the file holds, yet Save still edits the text line by line where it can,
// so comments in a file that parses survive here too.
std::string SaveSettings(const Settings& settings, const fs::path& dir) {
    return Save(dir, [&](const Settings*) { return settings; }).error;
}

}  // namespace settings
