// What another process may send to the running instance's socket: any bytes, through the real accept
// and read path. Only exactly "raise" (or "raise\n") may raise the window; nothing may crash or block.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "backends/sdl2/SingleInstance.h"

namespace {

const std::string kKey = "Tuner/V E L L O R A ";

struct Listener {
    std::string dir;
    platform::sdl2::SingleInstance instance;
    std::string path;

    explicit Listener(std::string d) : dir(std::move(d)), instance(dir) {
        if (instance.Claim(kKey) != platform::InstanceClaim::Claimed)
            std::abort();
        path = dir + "/" + platform::sdl2::InstanceSocketName(kKey);
    }
};

// One listener for the whole run (its socket outlives the inputs); its folder goes at exit.
Listener& TheListener() {
    static Listener* listener = [] {
        static char name[] = "/tmp/fuzz-instance-XXXXXX";
        if (mkdtemp(name) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(name, ignored);
        });
        return new Listener(name);
    }();
    return *listener;
}

bool SendAndClose(const std::string& path, const uint8_t* data, size_t size) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (ok && size > 0)
        ok = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(size);
    if (fd >= 0)
        close(fd);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    bool expected = text == "raise" || text == "raise\n";
    auto parsed = platform::sdl2::ParseInstanceMessage(text.data(), text.size());
    if ((parsed == platform::sdl2::InstanceRequest::Raise) != expected)
        std::abort();

    Listener& listener = TheListener();
    if (size > 4096)
        return 0;
    // Every earlier connection has been served and closed, so a refused one means a leak in the server.
    if (!SendAndClose(listener.path, data, size))
        std::abort();
    bool raised = listener.instance.TakeRaiseRequest();
    if (raised != expected)
        std::abort();
    return 0;
}
