// How many threads the machine gives this process: its CPU affinity and its control group's CPU quota.
#pragma once

#include <filesystem>
#include <string>

namespace analyse {

// The CPUs the process's control group may use on average (quota / period, cgroup v2 cpu.max or v1
// cpu.cfs_quota_us over cpu.cfs_period_us, the least along the group and its parents), or 0 for no
// limit. `procCgroup` is the text of /proc/self/cgroup, `root` the cgroup file system's mount point.
double CgroupCpuLimit(const std::string& procCgroup, const std::filesystem::path& root);

// The affinity mask's CPUs, capped by the quota rounded up; at least 1, at most 256.
unsigned UsableCpus();

}  // namespace analyse
