// The default thread count: the control group's CPU quota read from cgroup files (v2 and v1, the least
// along the group's parents), and the affinity mask of the calling thread.
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>

#include "Cpus.h"
#include "tests/support/TempDir.h"
#include "vellora/vellora.h"

namespace {

class Cgroups : public TempDir {
  protected:
    // Parent directories are made first because ofstream won't create them. The temporary stream
    // closes at the end of its statement, so the text is on disk before the limit is read.
    void Write(const std::string& file, const std::string& text) {
        std::filesystem::create_directories((dir / file).parent_path());
        std::ofstream(dir / file) << text << "\n";
    }
};

TEST_F(Cgroups, TheLeastQuotaAlongTheGroupAndItsParents) {
    // Quota and period are in microseconds, so this group may use 150000 / 100000 = 1.5 CPUs. Its
    // child a/b says max, so the 1.5 expected for /a/b can only come from looking at the parent.
    Write("a/cpu.max", "150000 100000");
    Write("a/b/cpu.max", "max 100000");
    Write("cpu.max", "max 100000");
    Write("cpu,cpuacct/x/cpu.cfs_quota_us", "200000");
    Write("cpu,cpuacct/x/cpu.cfs_period_us", "100000");
    // In v1 a quota of -1 means unlimited, which the table expects as 0.0.
    Write("cpu/cpu.cfs_quota_us", "-1");
    Write("cpu/cpu.cfs_period_us", "100000");
    const struct {
        const char* name;
        const char* procCgroup;
        double cpus;
    } cases[] = {
        {"v2, the parent's quota", "0::/a/b\n", 1.5},
        {"v2, no quota anywhere", "0::/\n", 0.0},
        {"v1 cpu,cpuacct", "4:memory:/m\n3:cpu,cpuacct:/x\n", 2.0},
        {"v1 without a quota", "1:cpu:/\n", 0.0},
        {"both: the least", "3:cpu,cpuacct:/x\n0::/a/b\n", 1.5},
        {"a group that is not there", "0::/gone/away\n", 0.0},
        {"nonsense", "garbage\n\n::\n", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(analyse::CgroupCpuLimit(c.procCgroup, dir), c.cpus) << c.name;
    }
}

TEST(DefaultThreads, FollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 3) {
        GTEST_SKIP() << "fewer than three CPUs to choose two of";
    }
    EXPECT_LE(vellora::DefaultThreads(), unsigned(CPU_COUNT(&all)));
    cpu_set_t two;
    CPU_ZERO(&two);
    // Picks the first two CPUs this process may already use. CPUs 0 and 1 might lie outside its
    // mask.
    for (int cpu = 0, chosen = 0; cpu < CPU_SETSIZE && chosen < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++chosen;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const unsigned threads = vellora::DefaultThreads();
    // The full mask goes back before the count is checked, so a wrong count can't leave later
    // tests on two CPUs.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(threads, 2u) << "as under taskset -c 0,1";
}

}  // namespace
