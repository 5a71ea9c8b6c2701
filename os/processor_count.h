// How many processors this process can keep busy at once, for the default
// number of workers and R processes.
#ifndef QUILLFERN_OS_PROCESSOR_COUNT_H_
#define QUILLFERN_OS_PROCESSOR_COUNT_H_

#include <filesystem>

namespace quillfern {

// The processors of this process's CPU affinity, and no more than the CPU
// quota of its control group allows (a container's or a service's limit):
// the machine's count alone would have a process pinned to 2 of 16 cores
// start 16 R processes that take turns on 2. At least 1. Never throws.
unsigned UsableProcessors();

// The CPU quota of this process's control groups in whole processors,
// rounded up (1.5 processors' worth is 2, half of one is 1): the tightest
// of its group and every group above it, in cgroup version 2 (cpu.max) and
// version 1's cpu controller (cpu.cfs_quota_us over cpu.cfs_period_us)
// alike. 0 when no quota is set or none can be read. "root" is the folder
// that holds "proc" and the control groups' mounts: "/" but in tests. Never
// throws (beyond running out of memory).
unsigned CgroupCpuQuota(const std::filesystem::path& root);

}  // namespace quillfern

#endif  // QUILLFERN_OS_PROCESSOR_COUNT_H_
