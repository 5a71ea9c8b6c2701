#include "os/processor_count.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "batch/test_folder.h"

#if defined(__linux__) && !defined(QUILLFERN_GENERIC_POSIX)
#include <sched.h>
#endif

namespace quillfern {
namespace {

TEST(UsableProcessorsTest, AtLeastOneAndNoMoreThanTheMachineHas) {
  const unsigned usable = UsableProcessors();
  EXPECT_GE(usable, 1u);
  const unsigned machine = std::thread::hardware_concurrency();
  if (machine > 0) {
    EXPECT_LE(usable, machine);
  }
}

#if defined(__linux__) && !defined(QUILLFERN_GENERIC_POSIX)
// A process pinned to some processors (taskset, a batch system) can keep
// only those busy. The affinity is the calling thread's, so the test sets
// and restores its own.
TEST(UsableProcessorsTest, FollowsTheAffinity) {
  cpu_set_t before;
  CPU_ZERO(&before);
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu)
    if (CPU_ISSET(cpu, &before)) first = cpu;
  ASSERT_GE(first, 0);

  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = UsableProcessors();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);

  EXPECT_EQ(pinned, 1u);
}
#endif

// A control group's CPU quota, read from a folder laid out as the system's
// root: /proc/self/cgroup, /proc/self/mountinfo and the groups' files.
TEST(CgroupCpuQuotaTest, ReadsBothVersionsRoundingUpAndTheTightestWins) {
  const std::string v2Mount =
      "30 20 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
  const std::string v1Mount =
      "31 20 0:27 / /sys/fs/cgroup/cpu,cpuacct rw shared:9 - cgroup cgroup "
      "rw,cpu,cpuacct\n";
  const std::string v1Other =
      "32 20 0:28 / /sys/fs/cgroup/memory rw shared:10 - cgroup cgroup "
      "rw,memory\n";
  const std::string v2Job = "0::/job.slice/run\n";
  const std::string v1Job = "5:memory:/other\n4:cpu,cpuacct:/job/run\n";
  const std::string v1Files = "sys/fs/cgroup/cpu,cpuacct/";
  using Files = std::map<std::string, std::string>;
  const struct {
    const char* what;
    Files files;
    unsigned quota;
  } cases[] = {
      {"v2: one and a half processors is 2",
       {{"proc/self/mountinfo", v2Mount},
        {"proc/self/cgroup", v2Job},
        {"sys/fs/cgroup/job.slice/run/cpu.max", "150000 100000\n"}},
       2},
      {"v2: half a processor is 1",
       {{"proc/self/mountinfo", v2Mount},
        {"proc/self/cgroup", v2Job},
        {"sys/fs/cgroup/job.slice/run/cpu.max", "50000 100000\n"}},
       1},
      {"v2: exactly three",
       {{"proc/self/mountinfo", v2Mount},
        {"proc/self/cgroup", v2Job},
        {"sys/fs/cgroup/job.slice/run/cpu.max", "300000 100000\n"}},
       3},
      {"v2: max is no limit",
       {{"proc/self/mountinfo", v2Mount},
        {"proc/self/cgroup", v2Job},
        {"sys/fs/cgroup/job.slice/run/cpu.max", "max 100000\n"}},
       0},
      {"v2: a tighter parent wins",
       {{"proc/self/mountinfo", v2Mount},
        {"proc/self/cgroup", v2Job},
        {"sys/fs/cgroup/job.slice/run/cpu.max", "400000 100000\n"},
        {"sys/fs/cgroup/job.slice/cpu.max", "200000 100000\n"},
        {"sys/fs/cgroup/cpu.max", "max 100000\n"}},
       2},
      {"v2: a parent's limit under a group of none",
       {{"proc/self/mountinfo", v2Mount},
        {"proc/self/cgroup", v2Job},
        {"sys/fs/cgroup/job.slice/run/cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/job.slice/cpu.max", "100000 100000\n"}},
       1},
      {"v2: a container's own namespace, its group at the top",
       {{"proc/self/mountinfo", v2Mount},
        {"proc/self/cgroup", "0::/\n"},
        {"sys/fs/cgroup/cpu.max", "250000 100000\n"}},
       3},
      {"v2: a container that sees the host's name of its group",
       {{"proc/self/mountinfo",
         "30 20 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n"},
        {"proc/self/cgroup", "0::/docker/abc\n"},
        {"sys/fs/cgroup/cpu.max", "120000 100000\n"}},
       2},
      {"v2: a mount point with a blank",
       {{"proc/self/mountinfo",
         "30 20 0:26 / /sys/fs/my\\040groups rw - cgroup2 cgroup2 rw\n"},
        {"proc/self/cgroup", v2Job},
        {"sys/fs/my groups/job.slice/cpu.max", "100000 50000\n"}},
       2},
      {"v1: one and a half processors is 2",
       {{"proc/self/mountinfo", v1Other + v1Mount},
        {"proc/self/cgroup", v1Job},
        {v1Files + "job/run/cpu.cfs_quota_us", "150000\n"},
        {v1Files + "job/run/cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1: half a processor is 1",
       {{"proc/self/mountinfo", v1Mount},
        {"proc/self/cgroup", v1Job},
        {v1Files + "job/run/cpu.cfs_quota_us", "50000\n"},
        {v1Files + "job/run/cpu.cfs_period_us", "100000\n"}},
       1},
      {"v1: -1 is no limit",
       {{"proc/self/mountinfo", v1Mount},
        {"proc/self/cgroup", v1Job},
        {v1Files + "job/run/cpu.cfs_quota_us", "-1\n"},
        {v1Files + "job/run/cpu.cfs_period_us", "100000\n"}},
       0},
      {"v1: a tighter parent wins",
       {{"proc/self/mountinfo", v1Mount},
        {"proc/self/cgroup", v1Job},
        {v1Files + "job/run/cpu.cfs_quota_us", "-1\n"},
        {v1Files + "job/run/cpu.cfs_period_us", "100000\n"},
        {v1Files + "job/cpu.cfs_quota_us", "200000\n"},
        {v1Files + "job/cpu.cfs_period_us", "100000\n"},
        {v1Files + "cpu.cfs_quota_us", "-1\n"},
        {v1Files + "cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1 and v2 on one machine: the tighter",
       {{"proc/self/mountinfo", v2Mount + v1Mount},
        {"proc/self/cgroup", v1Job + v2Job},
        {"sys/fs/cgroup/job.slice/run/cpu.max", "500000 100000\n"},
        {v1Files + "job/run/cpu.cfs_quota_us", "300000\n"},
        {v1Files + "job/run/cpu.cfs_period_us", "100000\n"}},
       3},
      {"no control groups", {}, 0},
      {"what cannot be read is no limit",
       {{"proc/self/mountinfo", v2Mount + v1Mount},
        {"proc/self/cgroup", v1Job + v2Job},
        {"sys/fs/cgroup/job.slice/run/cpu.max", "lots 100000\n"},
        {"sys/fs/cgroup/job.slice/cpu.max", "100000 0\n"},
        {v1Files + "job/run/cpu.cfs_quota_us", "300000\n"}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder root;
    for (const auto& [name, text] : c.files) root.Write(name, text);
    EXPECT_EQ(CgroupCpuQuota(root.path()), c.quota);
  }
}

}  // namespace
}  // namespace quillfern
