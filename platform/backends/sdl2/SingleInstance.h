// One running instance per user and name: a Unix socket in a private directory of the user's. Binding the
// socket is the lock (atomic, so of two starts at once one wins); a second start connects and sends the
// one request there is, "raise". Plain POSIX; the SDL2 host forwards ClaimInstance, RaiseOtherInstance
// and TakeRaiseRequest here.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Host.h"

namespace platform::sdl2 {

enum class InstanceRequest { Raise, Ignored };

// What a connection sent: exactly "raise" (a trailing newline allowed) is a raise; anything else is ignored.
InstanceRequest ParseInstanceMessage(const char* data, size_t size);
// Only a process of the same user may ask for anything.
bool PeerIsSameUser(uid_t peer, uid_t self);
// A directory fit for the socket: a real directory (not a link), owned by `self`, closed to everyone else.
bool IsPrivateDirectory(const struct stat& info, uid_t self);
// The socket's file name for an instance name: "vellora-" and a hash of the name, safe for any name.
std::string InstanceSocketName(const std::string& key);
// Why `info` is not fit (IsPrivateDirectory false): "is not a directory", "belongs to another user ...".
std::string WhyNotPrivate(const struct stat& info, uid_t self);
// $XDG_RUNTIME_DIR when it is private, else <fallbackParent>/vellora-<uid> (made with mode 0700 and
// checked); none when neither is fit, with the reason in `error`.
std::optional<std::string> InstanceDirectory(std::string* error = nullptr,
                                             const std::string& fallbackParent = "/tmp");
// The same, and when there is none one line on stderr that says a second instance may start, and why.
std::optional<std::string> InstanceDirectoryOrSay(const std::string& fallbackParent = "/tmp");

class SingleInstance {
  public:
    // In `directory` (tests use a temporary one); without one, InstanceDirectoryOrSay().
    explicit SingleInstance(std::optional<std::string> directory = std::nullopt);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Claimed: this process holds the name from now on. HeldByOther: a live process of this user holds it.
    // Without a usable directory or socket the answer is Claimed: better to run alone than not at all.
    // An object holds one name; once it holds one, every further claim answers Claimed.
    InstanceClaim Claim(const std::string& key);
    // Sends "raise" to the holder of `key`; false when nobody of this user holds it.
    bool RaiseOther(const std::string& key);
    // True once for each raise received. Serves pending connections itself unless Watch runs.
    bool TakeRaiseRequest();
    // Serves connections on a thread of its own and calls `wake` (thread-safe) after each raise.
    void Watch(std::function<void()> wake);

  private:
    void Serve(int timeoutMs);
    void ReadPending(int timeoutMs);
    std::string PathOf(const std::string& key) const;

    std::optional<std::string> directory_;
    int listenFd_ = -1;
    std::string boundPath_;
    std::vector<int> pending_;  // accepted connections whose request has not arrived yet
    std::atomic<bool> raise_{false};
    std::atomic<bool> stop_{false};
    int stopPipe_[2] = {-1, -1};
    std::thread watcher_;
    std::function<void()> wake_;
};

}  // namespace platform::sdl2
