/*
 * Lets one process per user hold a name by listening on a Unix socket in a private directory, and
 * lets a later start ask the holder to raise itself. Claim binds the socket or finds a live
 * holder; RaiseOther connects and sends one word. On the holder's side Serve accepts connections
 * and ReadPending turns a valid word into the raise_ flag, which TakeRaiseRequest consumes. Serve
 * runs on the Watch thread once that is started, otherwise inside TakeRaiseRequest. When the
 * socket cannot be set up, Claim still answers Claimed, so the program runs without the guard.
 */
#include "backends/sdl2/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::sdl2 {
namespace {

constexpr char kRaiseWord[] = "raise";
constexpr size_t kLongestMessage = 16;
// Used twice: as the listen backlog, and as the number of silent connections ReadPending keeps
// between passes.
constexpr size_t kMostPending = 8;

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating null as well, so a length equal to the array is
    // already too long; it is rejected, not cut, because a shortened path would name another
    // socket.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The uid of the process at the other end of a connected socket, if the system tells.
std::optional<uid_t> PeerUid(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

// A connection to the socket at `path` whose owner is this user, or -1. `refused` tells a stale socket
// (nobody listens) from other failures.
int ConnectToOwner(const std::string& path, bool* refused) {
    if (refused != nullptr)
        *refused = false;
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is read before close, which may overwrite it. A missing file counts as refused
        // too, so that Claim tries its bind again.
        if (refused != nullptr)
            *refused = errno == ECONNREFUSED || errno == ENOENT;
        close(fd);
        return -1;
    }
    std::optional<uid_t> uid = PeerUid(fd);
    if (!uid || !PeerIsSameUser(*uid, geteuid())) {
        close(fd);
        return -1;
    }
    return fd;
}

// Holds an exclusive lock on the name's lock file while a claim replaces a stale socket, so that two
// starts never both remove and re-bind.
class ClaimLock {
  public:
    // Waits until another claim lets go of the lock. If the file cannot be opened, fd_ stays
    // negative and the claim goes on without a lock.
    explicit ClaimLock(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    ~ClaimLock() {
        if (fd_ >= 0)
            close(fd_);  // releases the lock
    }
    ClaimLock(const ClaimLock&) = delete;
    ClaimLock& operator=(const ClaimLock&) = delete;

  private:
    int fd_;
};

// Gives the same value in every process, which std::hash does not promise; two starts must derive
// the same socket name from one key.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

// Accepts exactly "raise" or "raise" with a newline, so 5 or 6 bytes; a longer text that merely
// begins with the word is ignored.
InstanceRequest ParseInstanceMessage(const char* data, size_t size) {
    constexpr size_t word = sizeof kRaiseWord - 1;
    if (data == nullptr || size < word || size > word + 1)
        return InstanceRequest::Ignored;
    if (std::memcmp(data, kRaiseWord, word) != 0)
        return InstanceRequest::Ignored;
    if (size == word + 1 && data[word] != '\n')
        return InstanceRequest::Ignored;
    return InstanceRequest::Raise;
}

bool PeerIsSameUser(uid_t peer, uid_t self) {
    return peer == self;
}

bool IsPrivateDirectory(const struct stat& info, uid_t self) {
    // No permission bit for group or others may be set: 0700 passes, while 0750 leaves 050 and
    // fails. Callers fill info with lstat, so a symbolic link is judged as itself and is not a
    // directory.
    return S_ISDIR(info.st_mode) && info.st_uid == self && (info.st_mode & 077) == 0;
}

std::string WhyNotPrivate(const struct stat& info, uid_t self) {
    if (!S_ISDIR(info.st_mode))
        return "is not a directory";
    if (info.st_uid != self)
        return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return std::string("is open to other users (mode ") + mode + ")";
}

std::string InstanceSocketName(const std::string& key) {
    char name[64];
    // Hashing gives 16 hex digits for a key of whatever length or characters, so the name is
    // always 29 characters, is valid as a file name and helps the path fit sockaddr_un.
    std::snprintf(name, sizeof name, "vellora-%016llx.sock", static_cast<unsigned long long>(Fnv1a(key)));
    return name;
}

std::optional<std::string> InstanceDirectory(std::string* error, const std::string& fallbackParent) {
    uid_t self = geteuid();
    struct stat info {};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && lstat(runtime, &info) == 0 &&
        IsPrivateDirectory(info, self)) {
        return std::string(runtime);
    }
    std::string fallback = fallbackParent + "/vellora-" + std::to_string(self);
    // A directory that already exists is no error here, as an earlier run may have made it; the
    // check below decides whether its owner and mode are acceptable.
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error != nullptr)
            *error = "cannot create " + fallback + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (lstat(fallback.c_str(), &info) != 0 || !IsPrivateDirectory(info, self)) {
        if (error != nullptr)
            *error = fallback + " " + WhyNotPrivate(info, self);
        return std::nullopt;
    }
    return fallback;
}

std::optional<std::string> InstanceDirectoryOrSay(const std::string& fallbackParent) {
    std::string error;
    std::optional<std::string> directory = InstanceDirectory(&error, fallbackParent);
    if (!directory) {
        // Without the directory nothing can stop a second start; the user should know why one may appear.
        std::fprintf(stderr, "vellora: single instance is off, so a second vellora may start: %s\n",
                     error.c_str());
    }
    return directory;
}

SingleInstance::SingleInstance(std::optional<std::string> directory)
    : directory_(directory ? std::move(directory) : InstanceDirectoryOrSay()) {}

SingleInstance::~SingleInstance() {
    if (watcher_.joinable()) {
        // The byte in the pipe ends a poll that has no timeout. The thread must be joined before
        // the descriptors are closed, since it uses them until it returns.
        stop_ = true;
        (void)!write(stopPipe_[1], "x", 1);
        watcher_.join();
    }
    for (int fd : stopPipe_) {
        if (fd >= 0)
            close(fd);
    }
    for (int fd : pending_) close(fd);
    // Only the holder of the name has a listening socket, so a start that lost the claim does not
    // remove the other's socket file.
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(boundPath_.c_str());
    }
}

// Dereferences directory_, so callers check first that there is one.
std::string SingleInstance::PathOf(const std::string& key) const {
    return *directory_ + "/" + InstanceSocketName(key);
}

InstanceClaim SingleInstance::Claim(const std::string& key) {
    if (!directory_ || listenFd_ >= 0)
        return InstanceClaim::Claimed;
    std::string path = PathOf(key);
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return InstanceClaim::Claimed;
    // Held until Claim returns, so it covers both bind and listen. Between those two a connection
    // is refused just as on a stale socket, and without the lock another start could unlink the
    // file of a claim still in progress.
    ClaimLock lock(path + ".lock");
    // Non-blocking, so that the accept loop in Serve ends when no connection is waiting.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return InstanceClaim::Claimed;
    // Two attempts suffice for a stale file: the first bind reports the address in use, the
    // refused connection leads to the unlink, and the second bind can succeed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            if (listen(fd, static_cast<int>(kMostPending)) == 0) {
                listenFd_ = fd;
                boundPath_ = path;
                return InstanceClaim::Claimed;
            }
            unlink(path.c_str());
            break;
        }
        if (errno != EADDRINUSE)
            break;
        bool refused = false;
        int peer = ConnectToOwner(path, &refused);
        if (peer >= 0) {
            // This connection was only a probe. The holder reads end of file from it and drops it
            // without raising.
            close(peer);
            close(fd);
            return InstanceClaim::HeldByOther;
        }
        if (!refused)
            break;             // held by someone we cannot talk to: run alone
        unlink(path.c_str());  // left behind by a process that ended without removing it
    }
    close(fd);
    return InstanceClaim::Claimed;
}

bool SingleInstance::RaiseOther(const std::string& key) {
    if (!directory_)
        return false;
    int fd = ConnectToOwner(PathOf(key), nullptr);
    if (fd < 0)
        return false;
    // MSG_NOSIGNAL turns a holder that has just gone into a failed send instead of a SIGPIPE that
    // would end this process. True means the word was handed to the socket, not that the holder
    // acted on it.
    bool sent = send(fd, kRaiseWord, sizeof kRaiseWord - 1, MSG_NOSIGNAL) ==
                static_cast<ssize_t>(sizeof kRaiseWord - 1);
    close(fd);
    return sent;
}

// Reads each connection once and closes it unless it has nothing to say yet. Accepted sockets are
// blocking, hence MSG_DONTWAIT. End of file, errors and unknown messages also end the connection.
void SingleInstance::ReadPending(int timeoutMs) {
    if (timeoutMs > 0 && !pending_.empty()) {
        std::vector<pollfd> fds;
        for (int fd : pending_) fds.push_back(pollfd{fd, POLLIN, 0});
        poll(fds.data(), fds.size(), timeoutMs);
    }
    std::vector<int> still;
    for (int fd : pending_) {
        char data[kLongestMessage + 1];
        ssize_t got = recv(fd, data, sizeof data, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            still.push_back(fd);
            continue;
        }
        if (got > 0 && ParseInstanceMessage(data, static_cast<size_t>(got)) == InstanceRequest::Raise) {
            raise_ = true;
            if (wake_)
                wake_();
        }
        close(fd);
    }
    // The oldest are at the front: with 10 silent connections, the first 2 are closed and 8
    // remain.
    while (still.size() > kMostPending) {  // a peer that never says anything loses its place
        close(still.front());
        still.erase(still.begin());
    }
    pending_ = std::move(still);
}

void SingleInstance::Serve(int timeoutMs) {
    if (listenFd_ < 0)
        return;
    if (timeoutMs != 0) {  // negative: until a peer connects or the stop pipe speaks
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // Pending connections are not in this poll, so a long wait here would miss their message.
        // With some pending it returns at once, and ReadPending does the waiting, up to 50 ms a
        // pass.
        poll(fds, stopPipe_[0] >= 0 ? 2 : 1, pending_.empty() ? timeoutMs : 0);
    }
    for (;;) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            break;
        std::optional<uid_t> uid = PeerUid(fd);
        if (!uid || !PeerIsSameUser(*uid, geteuid())) {
            close(fd);  // another user: refused without reading
            continue;
        }
        pending_.push_back(fd);
    }
    ReadPending(timeoutMs != 0 ? 50 : 0);
}

bool SingleInstance::TakeRaiseRequest() {
    // While the watcher runs, pending_ belongs to its thread, so this one reads only the atomic
    // flag. Several requests between two calls come out as a single true.
    if (!watcher_.joinable())
        Serve(0);
    return raise_.exchange(false);
}

// Takes effect only after a Claim that is listening, and only once. The pipe and wake_ must be
// ready before the thread starts, because it uses both; wake is then called on that thread.
void SingleInstance::Watch(std::function<void()> wake) {
    if (watcher_.joinable() || listenFd_ < 0 || pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    wake_ = std::move(wake);
    watcher_ = std::thread([this] {
        while (!stop_) Serve(-1);  // the stop pipe ends the wait, so the thread sleeps until needed
    });
}

}  // namespace platform::sdl2
