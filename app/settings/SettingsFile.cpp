/*
 * Picks the settings folder, loads the record from the file in it and saves a record back. Each
 * failure while loading still yields the default settings, with a warning unless the file is
 * merely absent. Saving formats the record, writes it to a temporary file and renames that into
 * place. No state is kept between calls: the loaded result is what NeedsSaving later compares the
 * current settings with.
 */
#include "app/settings/SettingsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/settings/SettingsText.h"

namespace settings {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// Turns a null pointer into an empty string, so an unset variable and one set to nothing are
// passed over alike.
std::string NonEmpty(const char* value) {
    return value ? std::string(value) : std::string();
}

// The whole of a file no larger than limit + 1 bytes, or the reason it cannot be read.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, size_t limit,
                                         std::string& problem) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot read it: " + Reason(errno);
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    // Reading goes on until the text exceeds the limit. With a limit of 65536, sixteen full chunks
    // are exactly 65536 bytes, so one more read tells a file of that size from a larger one, which
    // ParseSettings then refuses.
    while (text.size() <= limit) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal arrived before anything was read; the read is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            problem = "cannot read it: " + Reason(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// One write may take only part of the text, so the written part is dropped from the front and the
// rest tried again. A result of 0 counts as failure, as repeating it might never end.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Writes text to a fresh temporary file in dir, synced; its path, or empty with errno set.
std::string WriteTemporary(const std::filesystem::path& dir, std::string_view text) {
    std::string name = (dir / (std::string(SettingsFileName) + ".XXXXXX")).string();
    // Replaces the six X's in name itself, so name is the real path from here on. The file lies in
    // the target's folder because rename cannot move it across file systems.
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return {};
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Saved now because close and unlink may overwrite errno; it is put back before returning for
    // the caller's message.
    int error = ok ? 0 : errno;
    // Closing can report a late write error. It counts only when the earlier steps succeeded, so
    // the first cause is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(name.c_str());
        errno = error;
        return {};
    }
    return name;
}

}  // namespace

ConfigDirChoice ChooseConfigDir(std::string_view commandLineDir, EnvironmentLookup lookup) {
    if (lookup == nullptr)
        lookup = [](const char* name) -> const char* { return std::getenv(name); };
    if (!commandLineDir.empty())
        return {std::filesystem::path(commandLineDir), {}};
    if (const std::string dir = NonEmpty(lookup(ConfigDirVariable)); !dir.empty())
        return {std::filesystem::path(dir), {}};
    if (const std::string xdg = NonEmpty(lookup("XDG_CONFIG_HOME")); !xdg.empty() && xdg.front() == '/')
        return {std::filesystem::path(xdg) / "vellora", {}};
    if (const std::string home = NonEmpty(lookup("HOME")); !home.empty())
        return {std::filesystem::path(home) / ".config" / "vellora", {}};
    return {{}, "neither HOME nor XDG_CONFIG_HOME is set, so the settings are not remembered"};
}

LoadedSettings LoadSettings(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / SettingsFileName;
    const std::string tail = "; using the default settings";
    std::error_code ec;
    // Errors other than absence, such as a folder that may not be searched, fall through to the
    // open below, which supplies the reason.
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return {};
    // Opening a folder for reading succeeds and only the read fails, so it is caught here with a
    // clearer message.
    if (status.type() == std::filesystem::file_type::directory)
        return {Settings{}, path.string() + ": a folder, not a settings file" + tail};
    std::string problem;
    const auto text = ReadSmallFile(path, MaxSettingsBytes, problem);
    if (!text)
        return {Settings{}, path.string() + ": " + problem + tail};
    ParsedSettings parsed = ParseSettings(*text);
    if (!parsed.error)
        return {std::move(parsed.settings), {}};
    const std::string line = parsed.error->line > 0 ? ":" + std::to_string(parsed.error->line) : "";
    return {Settings{}, path.string() + line + ": " + parsed.error->message + tail};
}

bool NeedsSaving(const LoadedSettings& loaded, const Settings& current) {
    return !(current == loaded.settings);
}

std::string SaveSettings(const Settings& settings, const std::filesystem::path& dir) {
    const std::string failed = "cannot save the settings in " + dir.string() + ": ";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return failed + ec.message();
    const std::string temporary = WriteTemporary(dir, FormatSettings(settings));
    if (temporary.empty())
        return failed + Reason(errno);
    const std::filesystem::path path = dir / SettingsFileName;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Kept before unlink, which may change errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        return failed + Reason(error);
    }
    // The rename itself reaches the disk with the folder's entry.
    if (const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return {};
}

}  // namespace settings
