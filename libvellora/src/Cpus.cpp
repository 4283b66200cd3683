/*
 * Works out a sensible thread count from the CPU affinity mask and the control group quotas.
 * UsableCpus reads the process's group list and passes it to CgroupCpuLimit, which walks each
 * relevant group up to its mount point and keeps the tightest limit. Throughout, 0 stands for no
 * limit, so it must be left out when taking a minimum.
 */
#include "Cpus.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

namespace analyse {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, which the callers end up reading as no
// limit.
std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The quota of one group in CPUs, 0 when it has none (or the files are not there).
double GroupLimit(const fs::path& dir, bool v2) {
    double quota = 0.0;
    double period = 0.0;
    if (v2) {
        std::istringstream max(FirstLine(dir / "cpu.max"));
        std::string q;
        max >> q >> period;
        // "200000 100000" gives 2 CPUs, while "max 100000" gives 0, no limit.
        quota = q.empty() || q == "max" ? 0.0 : std::atof(q.c_str());
    } else {
        quota = std::atof(FirstLine(dir / "cpu.cfs_quota_us").c_str());
        period = std::atof(FirstLine(dir / "cpu.cfs_period_us").c_str());
    }
    // A v1 quota of -1 means unlimited and fails the first test; the second prevents a division by
    // zero.
    return quota > 0.0 && period > 0.0 ? quota / period : 0.0;
}

// The least limit of the group at `path` under `base` and of its parents up to `base`.
double LeastAlong(const fs::path& base, const std::string& path, bool v2) {
    double least = 0.0;
    // The leading slash must go, since joining an absolute path to `base` would discard `base`.
    // For "/a/b" the loop visits a/b, then a, then the empty path, which is `base` itself.
    for (fs::path p = fs::path(path).relative_path();; p = p.parent_path()) {
        const double limit = GroupLimit(base / p, v2);
        if (limit > 0.0 && (least == 0.0 || limit < least)) {
            least = limit;
        }
        if (p.empty()) {
            return least;
        }
    }
}

}  // namespace

double CgroupCpuLimit(const std::string& procCgroup, const fs::path& root) {
    std::istringstream lines(procCgroup);
    double least = 0.0;
    auto take = [&least](double limit) {
        if (limit > 0.0 && (least == 0.0 || limit < least)) {
            least = limit;
        }
    };
    for (std::string line; std::getline(lines, line);) {
        // "hierarchy:controllers:path"; cgroup v2 is "0::path".
        const size_t a = line.find(':');
        // With no first colon, `b` becomes npos as well, so one test skips both kinds of malformed
        // line.
        const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const std::string path = line.substr(b + 1);
        if (controllers.empty()) {
            // On a hybrid setup the v2 tree is mounted under "unified" beside the v1 controllers;
            // otherwise the root itself is taken as the v2 tree.
            take(LeastAlong(fs::exists(root / "unified" / "cgroup.controllers") ? root / "unified" : root,
                            path, true));
            continue;
        }
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');) {
            // Whole names are compared, so "cpuset" and "cpuacct" do not match.
            if (name == "cpu") {
                // For "4:cpu,cpuacct:/x" the directory "cpu,cpuacct" is tried first and then plain
                // "cpu", as either name may exist. A missing one adds no limit.
                take(LeastAlong(root / controllers, path, false));
                if (controllers != "cpu") {
                    take(LeastAlong(root / "cpu", path, false));
                }
            }
        }
    }
    return least;
}

unsigned UsableCpus() {
    // hardware_concurrency may return 0 when the count is unknown. This figure stays in use only
    // if the affinity call fails.
    unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        cpus = unsigned(std::max(1, CPU_COUNT(&set)));
    }
    std::ifstream in("/proc/self/cgroup");
    const std::string procCgroup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double limit = CgroupCpuLimit(procCgroup, "/sys/fs/cgroup");
    if (limit > 0.0) {
        // Rounded up so that a fraction still counts: 1.5 CPUs allow 2 threads, and 0.5 allows 1.
        cpus = std::min(cpus, unsigned(std::ceil(limit)));
    }
    return std::clamp(cpus, 1u, 256u);
}

}  // namespace analyse
