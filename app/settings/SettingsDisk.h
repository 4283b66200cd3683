// The settings file's disk operations, each safe on its own: reading only a regular file (never blocking
// on a FIFO or a device), the folder's lock, keeping an unusable file aside, replacing the file through
// a temporary, and removing the temporaries that crashed saves left behind.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings::disk {

struct FileText {
    enum class Kind { Missing, Read, Unreadable } kind = Kind::Missing;
    std::string text;            // when Read: at most the limit + 1 bytes
    std::string problem;         // when Unreadable: "a FIFO, not a settings file", strerror's text
    std::optional<mode_t> mode;  // the file's permission bits, when it is there
};

// Follows symbolic links (relative ones from their own folder) to the file they name, which need not
// exist; a path that is not a link is itself.
std::filesystem::path LinkTarget(const std::filesystem::path& path);

// Reads a regular file of at most `limit` + 1 bytes. Anything else is Unreadable without being opened
// for long: a FIFO or a device is opened (if at all) with O_NONBLOCK and refused.
FileText ReadRegularFile(const std::filesystem::path& path, size_t limit);

// An exclusive flock on the folder itself, so savers of one folder take turns; it waits at most
// WaitMillis for a holder to finish. A folder or file system without locks is saved to unlocked.
class FolderLock {
  public:
    static constexpr int WaitMillis = 2000;
    explicit FolderLock(const std::filesystem::path& dir);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Busy() const { return busy_; }  // another program held it all the while

  private:
    int fd_ = -1;
    bool busy_ = false;
};

// `file` kept as FILE.bad (FILE.bad.2 ... FILE.bad.9 when taken), never replacing one: a hard link, so
// the file stays where it is until it is replaced, or, where the file system has no hard links, the file
// itself renamed. `path` empty (errno set) when neither can be done.
struct Aside {
    std::filesystem::path path;
    bool moved = false;  // renamed rather than linked
};
Aside KeepAside(const std::filesystem::path& file);
// Puts back what KeepAside did, when the file could not be replaced after all.
void UndoAside(const Aside& aside, const std::filesystem::path& file);

// Writes `text` to a temporary beside `target` (named TARGET.XXXXXX), synced, with `mode` when given,
// and renames it over `target`; empty on success, else strerror's text. `target` is intact on failure.
std::string ReplaceFile(const std::filesystem::path& target, std::string_view text,
                        std::optional<mode_t> mode);

// Removes the temporaries that ReplaceFile leaves when a save is killed: regular files in `dir` named
// NAME.XXXXXX (six letters and digits, not all lower case, so NAME.backup is not one), older than
// LeftoverSeconds, empty or starting with `header`. The caller holds the folder's lock.
inline constexpr int LeftoverSeconds = 10;
void RemoveLeftoverTemporaries(const std::filesystem::path& dir, std::string_view name,
                               std::string_view header);

}  // namespace settings::disk
