// The per-user instance socket, each test in a directory of its own so that parallel runs never meet.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "backends/sdl2/SingleInstance.h"

namespace {

using platform::InstanceClaim;
using platform::sdl2::InstanceRequest;
using platform::sdl2::SingleInstance;

// The same form of key that FindWindowW builds for the host in the dialog tests: class name,
// newline, window title with its trailing space.
const std::string kKey = "Tuner\nV E L L O R A ";

// Locals of a test body are destroyed before TearDown runs, so each SingleInstance lets go of its
// socket while the directory still exists.
class Instance : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vellora-instance-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string SocketPath() const { return dir + "/" + platform::sdl2::InstanceSocketName(kKey); }
    // The socket's address; a path too long for sun_path is cut there, never written past it.
    sockaddr_un Address() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath().c_str());
        return address;
    }
    // A raw client that sends `bytes` to the socket.
    void SendRaw(const std::string& bytes) const {
        // Talks to the socket directly, because RaiseOther offers no way to send arbitrary bytes.
        // A failed ASSERT returns from this helper only; the calling test goes on with its failure
        // recorded.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = Address();
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // An empty `bytes` sends nothing and still counts as success (0 == 0), so the listener
        // sees a connection that opens and closes without data.
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    std::string dir;
};

// Both objects live in one process, so the refusal must come from the socket and not from a check
// on process ids. TakeRaiseRequest consumes the request it reports, hence true and then false for
// a single RaiseOther.
TEST_F(Instance, SecondClaimFindsTheFirstAndRaisesIt) {
    SingleInstance first(dir), second(dir);
    EXPECT_EQ(first.Claim(kKey), InstanceClaim::Claimed);
    EXPECT_EQ(second.Claim(kKey), InstanceClaim::HeldByOther);
    EXPECT_FALSE(first.TakeRaiseRequest());
    EXPECT_TRUE(second.RaiseOther(kKey));
    EXPECT_TRUE(first.TakeRaiseRequest());
    EXPECT_FALSE(first.TakeRaiseRequest()) << "once per request";
    // Same directory, but the key differs after the newline, so the socket name differs too and
    // the claim meets no holder.
    SingleInstance other(dir);
    EXPECT_EQ(other.Claim("Tuner\nanother title"), InstanceClaim::Claimed) << "another name is free";
}

// The inner block ends the first holder's life, and its destructor alone must release the name; no
// explicit release is called. RaiseOther then covers the opposite case: with no listener for the
// key it reports false.
TEST_F(Instance, TheNameIsFreeAgainWhenTheHolderEnds) {
    {
        SingleInstance first(dir);
        ASSERT_EQ(first.Claim(kKey), InstanceClaim::Claimed);
    }
    SingleInstance next(dir);
    EXPECT_EQ(next.Claim(kKey), InstanceClaim::Claimed);
    EXPECT_FALSE(next.RaiseOther("nobody holds this"));
}

TEST_F(Instance, AStaleSocketIsReplaced) {
    // What a crashed holder leaves: a socket file that nobody listens on.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = Address();
    // bind creates the socket file, and without a listen call no connection to it can succeed.
    // Closing the descriptor does not remove the file, which is what the exists check below
    // confirms before the claim is tried.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    ASSERT_TRUE(std::filesystem::exists(SocketPath()));
    SingleInstance first(dir), second(dir);
    EXPECT_EQ(first.Claim(kKey), InstanceClaim::Claimed);
    // Had the first claim merely deleted the old file or left it there, the second would succeed
    // as well. Being refused shows that the first is listening at this path.
    EXPECT_EQ(second.Claim(kKey), InstanceClaim::HeldByOther) << "the replacement is live";
}

TEST_F(Instance, GarbageIsIgnored) {
    SingleInstance first(dir);
    ASSERT_EQ(first.Claim(kKey), InstanceClaim::Claimed);
    // Each entry misses the accepted message in its own way: right start with more behind it,
    // wrong case, no data, one letter short, and one newline too many, since "raise\n" is accepted
    // but "raise\n\n" is not.
    for (const char* junk : {"hello", "raise please", "RAISE", "", "rais", "raise\n\n"}) {
        SendRaw(junk);
        // Gives the message time to arrive, so that the check below does not pass merely because
        // it looked too early.
        usleep(2000);
        EXPECT_FALSE(first.TakeRaiseRequest()) << '"' << junk << '"';
    }
    // A valid request after all the junk must still get through, so a bad message may not stop the
    // listener or leave bytes behind that spoil the next one.
    SendRaw("raise");
    usleep(2000);
    EXPECT_TRUE(first.TakeRaiseRequest());
}

// Four claimants start together, twenty times over, since a race that lets two of them win would
// rarely show in a single try.
TEST_F(Instance, RacingClaimsGiveOneOwner) {
    for (int round = 0; round < 20; ++round) {
        // A fresh key per round, such as kKey followed by "7", keeps one round's socket from
        // deciding the next.
        std::string key = kKey + std::to_string(round);
        constexpr int kStarts = 4;
        // The instances are owned outside the threads and live until the round ends. If a winner
        // died with its thread, a slower thread could rightly claim the freed name and the count
        // would be 2.
        std::vector<std::unique_ptr<SingleInstance>> starts;
        starts.reserve(kStarts);
        for (int i = 0; i < kStarts; ++i) starts.push_back(std::make_unique<SingleInstance>(dir));
        std::atomic<int> ready{0}, claimed{0};
        std::vector<std::thread> threads;
        threads.reserve(kStarts);
        for (int i = 0; i < kStarts; ++i) {
            // `i` is captured by value because the loop changes it while threads are starting;
            // everything else is shared by reference and outlives the joins.
            threads.emplace_back([&, i] {
                ++ready;
                // Spins until all four threads have counted themselves in, so that the Claim calls
                // overlap instead of running one after another.
                while (ready < kStarts) {
                }
                if (starts[i]->Claim(key) == InstanceClaim::Claimed)
                    ++claimed;
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(claimed, 1) << "round " << round;
    }
}

TEST_F(Instance, TheWatcherWakesTheLoop) {
    SingleInstance first(dir), second(dir);
    ASSERT_EQ(first.Claim(kKey), InstanceClaim::Claimed);
    // Atomic because the callback may run on another thread while this one sleeps in the loop
    // below.
    std::atomic<int> wakes{0};
    first.Watch([&] { ++wakes; });
    ASSERT_TRUE(second.RaiseOther(kKey));
    // Waits for at most 200 x 5 ms = 1 s and leaves at the first wake, so only a failing run takes
    // the full second.
    for (int i = 0; i < 200 && wakes == 0; ++i) usleep(5000);
    EXPECT_EQ(wakes, 1);
    // Waking and taking are separate steps: the callback only announces the request, which stays
    // pending until it is taken.
    EXPECT_TRUE(first.TakeRaiseRequest());
}

// The fallback directory when XDG_RUNTIME_DIR is unusable: made private when absent; when someone else
// made it first (another user, open modes, a file or a link in its place), no socket, and one stderr line
// that says why a second instance may start.
struct FallbackCase {
    // Also becomes part of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // A plain function pointer is enough because the preparations capture nothing; the path is all
    // they get.
    void (*prepare)(const std::string& path);  // what is at <parent>/vellora-<uid> before the start
    bool needsRoot;                            // giving a directory away takes root
    const char* expected;                      // in the stderr line; empty: the directory is used
};

// GoogleTest finds this overload through the argument's namespace; without it a failure would
// print the struct as raw bytes.
void PrintTo(const FallbackCase& c, std::ostream* os) {
    *os << c.name;
}

class FallbackDirectory : public Instance, public ::testing::WithParamInterface<FallbackCase> {
  protected:
    // The base goes first, as it makes `dir`, which serves here as the parent of the fallback
    // directory. The variable is then removed so that the runtime directory of the user's session
    // cannot be chosen instead.
    void SetUp() override {
        Instance::SetUp();
        // Copied before unsetenv, which may invalidate the pointer getenv returned. The optional
        // keeps "was not set" apart from "was set to nothing", so TearDown restores exactly what
        // was there.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            savedRuntime = runtime;
        unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        if (savedRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        Instance::TearDown();
    }
    std::string Fallback() const { return dir + "/vellora-" + std::to_string(geteuid()); }
    std::optional<std::string> savedRuntime;
};

TEST_P(FallbackDirectory, IsUsedOnlyWhenPrivateAndSaysWhyNot) {
    const FallbackCase& c = GetParam();
    // Checked before anything is prepared, since the chown in that case would fail for an ordinary
    // user and count as a test failure.
    if (c.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "only root can give a directory to another user";
    c.prepare(Fallback());
    // Capturing starts after the preparation, so `said` holds only what the directory choice
    // itself printed.
    testing::internal::CaptureStderr();
    std::optional<std::string> directory = platform::sdl2::InstanceDirectoryOrSay(dir);
    const std::string said = testing::internal::GetCapturedStderr();
    if (*c.expected == '\0') {
        EXPECT_EQ(directory, Fallback());
        EXPECT_EQ(said, "");
        // lstat looks at the entry itself, so a link to a private directory would not pass for
        // one.
        struct stat info {};
        ASSERT_EQ(lstat(Fallback().c_str(), &info), 0);
        EXPECT_TRUE(platform::sdl2::IsPrivateDirectory(info, geteuid()));
        SingleInstance first(directory);
        EXPECT_EQ(first.Claim(kKey), InstanceClaim::Claimed);
        // The temporary lives to the end of the statement while `first` still holds the name,
        // which shows that both meet in the chosen directory.
        EXPECT_EQ(SingleInstance(directory).Claim(kKey), InstanceClaim::HeldByOther);
        return;
    }
    EXPECT_EQ(directory, std::nullopt);
    // Counting newlines pins the message to one complete line, whatever its wording.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("a second vellora may start"), std::string::npos) << said;
    EXPECT_NE(said.find(c.expected), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Instance, FallbackDirectory,
    ::testing::Values(FallbackCase{"absent", [](const std::string&) {}, false, ""},
                      FallbackCase{"another_user",
                                   [](const std::string& path) {
                                       ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
                                       // Run as root, with effective uid 0, this hands the
                                       // directory to uid 1. The mode stays 0700, so ownership is
                                       // the only reason left to refuse it.
                                       ASSERT_EQ(chown(path.c_str(), geteuid() + 1, getegid()), 0);
                                   },
                                   true, "belongs to another user (uid "},
                      FallbackCase{"open_to_others",
                                   [](const std::string& path) {
                                       ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
                                       // mkdir's mode is reduced by the umask, while chmod sets it
                                       // exactly. The expected text names mode 0755, which must
                                       // hold under a umask such as 077 too.
                                       ASSERT_EQ(chmod(path.c_str(), 0755), 0);
                                   },
                                   false, "is open to other users (mode 0755)"},
                      FallbackCase{"a_file",
                                   [](const std::string& path) {
                                       std::FILE* f = std::fopen(path.c_str(), "w");
                                       ASSERT_NE(f, nullptr);
                                       std::fclose(f);
                                   },
                                   false, "is not a directory"},
                      FallbackCase{"a_link_to_a_private_directory",
                                   [](const std::string& path) {
                                       // The link's target would be accepted in its own right, so
                                       // the refusal can only come from the link.
                                       ASSERT_EQ(mkdir((path + ".real").c_str(), 0700), 0);
                                       ASSERT_EQ(symlink((path + ".real").c_str(), path.c_str()), 0);
                                   },
                                   false, "is not a directory"},
                      FallbackCase{"parent_missing",
                                   [](const std::string& path) {
                                       // Removes the test's own directory, so creating a child in
                                       // it must fail. The remove_all in TearDown accepts a path
                                       // that is already gone.
                                       std::filesystem::remove_all(std::filesystem::path(path).parent_path());
                                   },
                                   false, "cannot create"}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// The checks take plain ids and a stat record, so other users and odd modes can be tried without
// root and without touching the disk.
TEST(InstanceChecks, OnlyTheSameUserAndAPrivateDirectoryAreAccepted) {
    EXPECT_TRUE(platform::sdl2::PeerIsSameUser(1000, 1000));
    EXPECT_FALSE(platform::sdl2::PeerIsSameUser(1001, 1000));
    EXPECT_FALSE(platform::sdl2::PeerIsSameUser(0, 1000)) << "not even root";
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        bool accepted;
    } cases[] = {
        {"private", S_IFDIR | 0700, 1000, true},         {"group can read", S_IFDIR | 0750, 1000, false},
        {"world writable", S_IFDIR | 0777, 1000, false}, {"another owner", S_IFDIR | 0700, 1001, false},
        {"a link", S_IFLNK | 0700, 1000, false},         {"a file", S_IFREG | 0600, 1000, false},
    };
    for (const Case& c : cases) {
        // Only the mode and the owner are filled in. The type bits are part of st_mode, so 0700 on
        // a link is still refused.
        struct stat info {};
        info.st_mode = c.mode;
        info.st_uid = c.owner;
        EXPECT_EQ(platform::sdl2::IsPrivateDirectory(info, 1000), c.accepted) << c.name;
    }
}

TEST(InstanceChecks, MessagesAndNames) {
    // The length is passed separately, as received bytes carry no terminator. One trailing newline
    // is allowed, and a null pointer is ignored even when the length claims 5 bytes.
    EXPECT_EQ(platform::sdl2::ParseInstanceMessage("raise", 5), InstanceRequest::Raise);
    EXPECT_EQ(platform::sdl2::ParseInstanceMessage("raise\n", 6), InstanceRequest::Raise);
    EXPECT_EQ(platform::sdl2::ParseInstanceMessage("raisf", 5), InstanceRequest::Ignored);
    EXPECT_EQ(platform::sdl2::ParseInstanceMessage(nullptr, 5), InstanceRequest::Ignored);
    // The key holds slashes, dots, a newline and quotes. A slash surviving into the name would
    // lead the socket path out of its directory.
    std::string name = platform::sdl2::InstanceSocketName("a/../b\n\"x\"");
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_NE(name, platform::sdl2::InstanceSocketName("a/../b\n\"y\""));
    EXPECT_EQ(name, platform::sdl2::InstanceSocketName("a/../b\n\"x\"")) << "stable across runs";
}

}  // namespace
