// Output files lose nothing: whatever was at the path (nothing, a file, a link to one, a FIFO, a folder,
// a device) and whether the write fits on the disk or not, what stays afterwards is either the whole new
// output or what was there before, and only what this run made is ever removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "signals/OutputFile.h"
#include "tests/support/FileLimit.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

enum class Before { Nothing, File, LinkToFile, Fifo, Folder, FullDevice };

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr rlim_t Disk = 4096;       // bytes a file may grow to in the child
const std::string Small = "new";    // fits
const std::string Big(65536, 'x');  // does not: EFBIG, as a full disk fails a write

class OutputFileTest : public TempDir {
  protected:
    fs::path Make(Before before) {
        const fs::path path = dir / "out.png";
        if (before == Before::File || before == Before::LinkToFile) {
            std::ofstream(dir / "old.png") << "old";
            fs::permissions(dir / "old.png", fs::perms(0640));
            if (before == Before::File)
                fs::rename(dir / "old.png", path);
            else
                fs::create_symlink("old.png", path);
        } else if (before == Before::Fifo) {
            EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (before == Before::Folder) {
            fs::create_directory(path);
        } else if (before == Before::FullDevice) {
            EXPECT_EQ(::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);  // as /dev/full
        }
        return path;
    }
    static bool Opens(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
};

TEST_F(OutputFileTest, AFailedWriteLeavesWhatWasThere) {
    const struct {
        Before before;
        const std::string& bytes;
        const char* reason;     // the error's text; "" when the write succeeds
        const char* afterText;  // what reading the path gives afterwards; nullptr: the path is gone
        size_t entries;         // no temporary is left
    } cases[] = {
        {Before::Nothing, Small, "", "new", 1},
        {Before::Nothing, Big, "File too large", nullptr, 0},
        {Before::File, Small, "", "new", 1},
        {Before::File, Big, "File too large", "old", 1},
        {Before::LinkToFile, Small, "", "new", 2},
        {Before::LinkToFile, Big, "File too large", "old", 2},
        {Before::Folder, Small, "a folder, not a file", nullptr, 1},
        {Before::FullDevice, Small, "No space left on device", nullptr, 1},
    };
    for (const auto& c : cases) {
        if (c.before == Before::FullDevice && ::geteuid() != 0)
            continue;  // only root makes device nodes
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path path = Make(c.before);
        if (c.before == Before::FullDevice && !Opens(path))
            continue;  // a nodev mount: the node cannot be opened, so it shows nothing of a full device
        const auto type = fs::symlink_status(path).type();
        const int result = WithFileSizeLimit(Disk, [&] {
            std::string error;
            if (signals::WriteOutputFile(path.string(), c.bytes, error))
                return 0;
            return error == c.reason ? 1 : 2;
        });
        const int ok = *c.reason == '\0' ? 0 : 1;
        const std::string what = "case " + std::to_string(&c - cases);
        EXPECT_EQ(result, ok) << what;
        EXPECT_EQ(Entries(), c.entries) << what;
        if (c.before != Before::Nothing) {
            EXPECT_EQ(fs::symlink_status(path).type(), type) << what << ": the path keeps its kind";
        }
        if (c.afterText != nullptr) {
            EXPECT_EQ(Contents(path), c.afterText) << what;
        } else if (c.before == Before::Nothing) {
            EXPECT_FALSE(fs::exists(path)) << what << ": the run's own file is removed";
        }
        if (c.before == Before::File || c.before == Before::LinkToFile) {
            EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640)) << what << ": the mode is kept";
        }
    }
}

// A FIFO is written as a stream, and stays a FIFO: its reader may be there first or come later (the
// open waits for it, as a shell's redirection does).
TEST_F(OutputFileTest, AFifoIsAStream) {
    for (const bool readerFirst : {true, false}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path path = Make(Before::Fifo);
        std::string got;
        std::thread reader([&] {
            if (!readerFirst) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            std::ifstream in(path, std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), {});
        });
        if (readerFirst) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::string error;
        EXPECT_TRUE(signals::WriteOutputFile(path.string(), Small, error)) << error;
        reader.join();
        EXPECT_EQ(got, Small);
        EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo);
    }
}

// An output abandoned before it is finished (the run failed elsewhere) goes if this run made it; an
// older file is untouched.
TEST_F(OutputFileTest, AnUnfinishedOutputIsDiscarded) {
    for (const Before before : {Before::Nothing, Before::File}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path path = Make(before);
        {
            signals::OutputFile file;
            std::string error;
            ASSERT_TRUE(file.Open(path.string(), error)) << error;
            std::fputs("half", file.Stream());
        }
        EXPECT_EQ(fs::exists(path), before == Before::File);
        EXPECT_EQ(Entries(), before == Before::File ? 1u : 0u);
        if (before == Before::File) {
            EXPECT_EQ(Contents(path), "old");
        }
    }
}

}  // namespace
