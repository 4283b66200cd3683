#include "signals/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace signals {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// A file that does not exist yet, made by this run alone (O_EXCL: never one that appeared meanwhile).
int CreateNew(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
}

// A device, FIFO or socket, opened as it is: no O_CREAT, no O_TRUNC. A FIFO's open waits for its reader,
// as a shell's redirection does (a reader often starts after the writer); a device is opened with
// O_NONBLOCK, so that one waiting for a carrier does not hang the open, and then written as a stream.
int OpenStream(const std::string& path, const struct stat& st, std::string& error) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (S_ISFIFO(st.st_mode) ? 0 : O_NONBLOCK));
    if (fd < 0) {
        error = Reason(errno);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A temporary beside `target` with its mode (and, for root, its owner), or -1 when the folder takes none.
int TemporaryBeside(const std::string& target, const struct stat& st, std::string& temporary) {
    const size_t slash = target.rfind('/');
    temporary = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        temporary.clear();
        return -1;
    }
    ::fchmod(fd, st.st_mode & 07777);
    if (::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        ::fchmod(fd, st.st_mode & 0777);  // another owner's set-id bits are not given to root's file
    }
    return fd;
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() {
    stream_.reset();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    struct stat st {};
    // Only the very file this run made: a path replaced meanwhile is someone else's.
    if (created_ && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == createdDevice_ &&
        st.st_ino == createdInode_) {
        ::unlink(path_.c_str());
    }
    created_ = false;
}

bool OutputFile::Open(const std::string& path, std::string& error) {
    Discard();
    path_ = path;
    target_ = path;
    struct stat st {};
    int fd = -1;
    if (::stat(path.c_str(), &st) != 0) {
        struct stat link {};
        if (errno != ENOENT || ::lstat(path.c_str(), &link) == 0) {
            error = errno == ENOENT ? "a symbolic link to a file that does not exist" : Reason(errno);
            return false;
        }
        fd = CreateNew(path);
        struct stat made {};
        created_ = fd >= 0 && ::fstat(fd, &made) == 0;
        createdDevice_ = made.st_dev;
        createdInode_ = made.st_ino;
    } else if (S_ISDIR(st.st_mode)) {
        error = "a folder, not a file";
        return false;
    } else if (!S_ISREG(st.st_mode)) {
        fd = OpenStream(path, st, error);
        if (fd < 0)
            return false;
    } else {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            target_ = resolved;
        fd = TemporaryBeside(target_, st, temporary_);
        if (fd < 0)  // a folder that takes no new file: the file itself is rewritten in place
            fd = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    stream_.reset(::fdopen(fd, "wb"));
    if (!stream_) {
        error = Reason(errno);
        ::close(fd);
        Discard();
        return false;
    }
    return true;
}

bool OutputFile::Finish(std::string& error) {
    if (!stream_) {
        error = "the file is not open";
        return false;
    }
    errno = 0;
    int failure = std::fflush(stream_.get()) != 0 || std::ferror(stream_.get()) ? (errno ? errno : EIO) : 0;
    // The last buffered bytes reach the file only on close, so its failure loses the output too.
    if (std::fclose(stream_.release()) != 0 && failure == 0)
        failure = errno ? errno : EIO;
    if (failure == 0 && !temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        error = Reason(failure);
        Discard();
        return false;
    }
    temporary_.clear();
    created_ = false;
    return true;
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error) {
    OutputFile file;
    if (!file.Open(path, error))
        return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size()) {
        error = Reason(errno ? errno : EIO);
        return false;
    }
    return file.Finish(error);
}

}  // namespace signals
