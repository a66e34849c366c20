/*
 * Combines the process's affinity mask with its control-group quotas into one processor count.
 * UsableCpuCount starts from the mask and lowers the result to what CgroupCpuQuota finds; that
 * walks each relevant group up to the root, with QuotaFromFiles turning each level's files into
 * processors. Between them 0 means "no limit", so a missing file raises no error.
 */
#include "platform/cpu_count.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace tessellon::platform {

namespace {

// A cgroup quota as processors, rounded up; 0 when there is none.
int QuotaFromFiles(const std::string& quota_file, const std::string& period_file) {
  std::ifstream quota_in(quota_file);
  std::string quota_text;
  if (!(quota_in >> quota_text) || quota_text == "max") return 0;
  long long period = 0;
  if (period_file.empty()) {
    quota_in >> period;  // cgroup v2: "QUOTA PERIOD" in one file
  } else {
    std::ifstream(period_file) >> period;
  }
  long long quota = 0;
  try {
    quota = std::stoll(quota_text);
  } catch (const std::exception&) {
    return 0;
  }
  // A v1 group without a limit holds -1 and ends here; a period that could not be read is 0 and
  // must not reach the division.
  if (quota <= 0 || period <= 0) return 0;
  // For example, 150000 per 100000 gives 249999 / 100000 = 2.
  return static_cast<int>((quota + period - 1) / period);
}

}  // namespace

int CgroupCpuQuota(const std::string& cgroup_list, const std::string& cgroup_root) {
  std::ifstream groups(cgroup_list);
  int best = 0;
  auto take = [&](int quota) {
    if (quota > 0 && (best == 0 || quota < best)) best = quota;
  };
  for (std::string line; std::getline(groups, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
    bool v1_cpu = false;
    std::stringstream list(controllers);
    // Whole names are compared, so "cpuset" or "cpuacct" does not pass for "cpu".
    for (std::string controller; std::getline(list, controller, ',');) {
      if (controller == "cpu") v1_cpu = true;
    }
    if (!v2 && !v1_cpu) continue;
    const std::string root = v2 ? cgroup_root : cgroup_root + "/cpu";
    // A parent's quota binds its children too: "/a/b" is read at "/a/b", "/a" and then the root
    // itself.
    for (;;) {
      const std::string dir = root + (path == "/" ? "" : path);
      if (v2) {
        take(QuotaFromFiles(dir + "/cpu.max", ""));
      } else {
        take(QuotaFromFiles(dir + "/cpu.cfs_quota_us", dir + "/cpu.cfs_period_us"));
      }
      if (path.empty() || path == "/") break;
      const std::size_t slash = path.rfind('/');
      path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
  }
  return best;
}

int UsableCpuCount() {
  int cpus = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  // Reached when the mask cannot be read; this count may itself be 0, hence the final max.
  if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
  const int quota = CgroupCpuQuota("/proc/self/cgroup", "/sys/fs/cgroup");
  if (quota > 0) cpus = std::min(cpus, quota);
  return std::max(cpus, 1);
}

}  // namespace tessellon::platform
