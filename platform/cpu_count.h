#ifndef TESSELLON_PLATFORM_CPU_COUNT_H_
#define TESSELLON_PLATFORM_CPU_COUNT_H_

#include <string>

namespace tessellon::platform {

// The number of processors this process may use: those of its affinity mask (taskset,
// cpusets), lowered by a CPU quota of its control group (cgroup v2 cpu.max or v1
// cpu.cfs_quota_us, rounded up), at least 1.
int UsableCpuCount();

// The tightest CPU quota, in processors rounded up, on the way from each control group that
// `cgroup_list` (the form of /proc/self/cgroup) names up to the root of the hierarchy under
// `cgroup_root` (the form of /sys/fs/cgroup: cpu.max of v2, cpu/cpu.cfs_quota_us and
// cpu.cfs_period_us of v1); 0 when there is none.
int CgroupCpuQuota(const std::string& cgroup_list, const std::string& cgroup_root);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_CPU_COUNT_H_
