#include "platform/cpu_count.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace tessellon::platform {
namespace {

namespace fs = std::filesystem;

void PutFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Quotas of cgroup v2 and v1 as a container or a batch scheduler sets them: the tightest on
// the way up counts, rounded up to whole processors; "max", -1 and missing files are none.
class CgroupQuotaTest : public tessellon::testing::TempFolderTest {};

TEST_F(CgroupQuotaTest, QuotasAreReadFromBothHierarchies) {
  const fs::path root = Path("sys");
  const std::string list = Path("cgroup");
  PutFile(list, "0::/job/step\n");
  EXPECT_EQ(CgroupCpuQuota(list, root.string()), 0);  // no files: no quota
  PutFile(root / "job/step/cpu.max", "max 100000\n");
  EXPECT_EQ(CgroupCpuQuota(list, root.string()), 0);
  PutFile(root / "job/step/cpu.max", "250000 100000\n");
  EXPECT_EQ(CgroupCpuQuota(list, root.string()), 3);
  PutFile(root / "job/cpu.max", "100000 100000\n");
  EXPECT_EQ(CgroupCpuQuota(list, root.string()), 1);  // the parent's is tighter
  PutFile(root / "cpu.max", "50000 100000\n");
  EXPECT_EQ(CgroupCpuQuota(list, root.string()), 1);  // half a processor is one thread

  const std::string v1_list = Path("cgroup-v1");
  PutFile(v1_list, "12:pids:/x\n4:cpu,cpuacct:/slurm/job7\n1:name=systemd:/\n");
  EXPECT_EQ(CgroupCpuQuota(v1_list, root.string()), 0);
  PutFile(root / "cpu/slurm/job7/cpu.cfs_quota_us", "-1\n");
  PutFile(root / "cpu/slurm/job7/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(CgroupCpuQuota(v1_list, root.string()), 0);
  PutFile(root / "cpu/slurm/job7/cpu.cfs_quota_us", "150000\n");
  EXPECT_EQ(CgroupCpuQuota(v1_list, root.string()), 2);
  EXPECT_GE(UsableCpuCount(), 1);
}

}  // namespace
}  // namespace tessellon::platform
