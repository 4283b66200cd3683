/*
 * The file operations under the settings file: reading it with a size limit, locking its folder,
 * keeping an unusable file under another name and replacing the file in one step. A new text is
 * written to a temporary file beside the target and renamed over it, so a reader finds either the
 * old text or the new one. Temporaries left by a run that ended in between are removed later, by
 * name, age and content. Failures come back as values or through errno, not as exceptions of this
 * code.
 */
#include "app/settings/SettingsDisk.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace settings::disk {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) {
    return std::strerror(error);
}

std::string KindName(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

// write may take only part of the text, so the rest is offered again until nothing is left. On
// false, errno is meant for the caller's message.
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

// Reads what is left of fd, at most limit + 1 bytes; false with errno set.
bool ReadUpTo(int fd, size_t limit, std::string& text) {
    char chunk[4096];
    while (text.size() <= limit) {
        // The one byte past the limit lets a caller tell a text that is too long from one that
        // just fits: with a limit of 100, a size of 101 means there was more.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit + 1 - text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

// Six letters or digits, as mkstemp fills in, but not all lower case: "aB3xYz" passes, while
// "backup" could be a name somebody chose and is left alone.
bool LooksLikeTemporary(std::string_view suffix) {
    if (suffix.size() != 6)
        return false;
    bool lowerOnly = true;
    for (const char c : suffix) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
        lowerOnly = lowerOnly && std::islower(static_cast<unsigned char>(c));
    }
    return !lowerOnly;
}

bool StartsWith(const fs::path& path, std::string_view header) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    std::string text;
    const bool read = ReadUpTo(fd, header.size() - 1, text);
    ::close(fd);
    // A file cut off while the header was being written counts too, so an empty text or just the
    // header's first bytes match.
    return read && (text.empty() || header.starts_with(text.substr(0, header.size())));
}

}  // namespace

fs::path LinkTarget(const fs::path& path) {
    fs::path at = path;
    // The limit ends a ring of links; after 16 hops the path reached so far is returned.
    for (int hop = 0; hop < 16; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec)))
            return at;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            return at;
        // A relative link is meant from the folder the link is in, not from the working directory.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
}

FileText ReadRegularFile(const fs::path& path, size_t limit) {
    FileText f;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file is no error: the result keeps its default kind, and just the other
        // failures become Unreadable.
        if (errno != ENOENT && errno != ENOTDIR)  // no such file, nor a folder that could hold it
            f = {FileText::Kind::Unreadable, {}, Reason(errno), std::nullopt};
        return f;
    }
    f.mode = st.st_mode & 07777;
    if (!S_ISREG(st.st_mode))
        return {FileText::Kind::Unreadable, {}, KindName(st.st_mode) + ", not a settings file", f.mode};
    // O_NONBLOCK: should the path have become a FIFO since, the open does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {FileText::Kind::Unreadable, {}, "cannot read it: " + Reason(errno), f.mode};
    // Asked again on the open descriptor, because the path may have come to name something else
    // since the stat above.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {FileText::Kind::Unreadable, {}, KindName(st.st_mode) + ", not a settings file", f.mode};
    }
    f.kind = FileText::Kind::Read;
    if (!ReadUpTo(fd, limit, f.text))
        f = {FileText::Kind::Unreadable, {}, "cannot read it: " + Reason(errno), f.mode};
    ::close(fd);
    return f;
}

FolderLock::FolderLock(const fs::path& dir) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    // Tries without blocking every 10 ms, so another process holding the lock delays a save by
    // about WaitMillis at most; then busy_ is set.
    for (int waited = 0; ::flock(fd_, LOCK_EX | LOCK_NB) != 0; waited += 10) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;  // no locks here (ENOLCK): saved unlocked
        if (waited >= WaitMillis) {
            busy_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);  // and the lock with it
}

// Tries ".bad", then ".bad.2" to ".bad.9", and never overwrites a file kept earlier. An empty
// result leaves the reason in errno.
Aside KeepAside(const fs::path& file) {
    for (int n = 1; n <= 9; ++n) {
        fs::path aside = file;
        aside += n == 1 ? ".bad" : ".bad." + std::to_string(n);
        if (::link(file.c_str(), aside.c_str()) == 0)
            return {aside, false};
        // Where a hard link cannot be made, the file is renamed instead. It is then gone from its
        // old name, which the true in the result records for UndoAside.
        if (errno != EEXIST &&
            ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return {aside, true};
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// A moved file goes back unless its old name is taken again; a linked one never left it, so
// dropping the second name is enough.
void UndoAside(const Aside& aside, const fs::path& file) {
    if (aside.moved)
        ::renameat2(AT_FDCWD, aside.path.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
    else
        ::unlink(aside.path.c_str());
}

std::string ReplaceFile(const fs::path& target, std::string_view text, std::optional<mode_t> mode) {
    // In the target's own folder, since rename cannot cross file systems.
    std::string name = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return Reason(errno);
    // The order matters: the text must be on the disk before the rename, or a crash could leave
    // the new name with an empty file. The chain stops at the first failure, so errno belongs to
    // that step.
    bool ok = (!mode || ::fchmod(fd, *mode) == 0) && WriteAll(fd, text) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // close can still report a failed write, but it must not hide an earlier error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(name.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(name.c_str());
        return Reason(error);
    }
    // The rename itself reaches the disk with the folder's entry.
    if (const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

void RemoveLeftoverTemporaries(const fs::path& dir, std::string_view name, std::string_view header) {
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string file = e.path().filename().string();
        // Seven more characters are the dot and the six of mkstemp: for "a.ini", the 12 of
        // "a.ini.aB3xYz".
        if (file.size() != name.size() + 7 || !file.starts_with(name) || file[name.size()] != '.' ||
            !LooksLikeTemporary(std::string_view(file).substr(name.size() + 1)))
            continue;
        std::error_code statError;
        if (!e.is_regular_file(statError) || e.is_symlink(statError))
            continue;
        const auto age = now - e.last_write_time(statError);
        // The age spares a temporary that another process is still writing; the header spares
        // files that merely have such a name.
        if (!statError && age > std::chrono::seconds(LeftoverSeconds) && StartsWith(e.path(), header))
            fs::remove(e.path(), statError);
    }
}

}  // namespace settings::disk
