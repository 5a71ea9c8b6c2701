#include <thread>

#include "os/processor_count.h"

#if defined(__linux__) && !defined(QUILLFERN_GENERIC_POSIX)
#include <sched.h>
#endif

namespace quillfern {

unsigned UsableProcessors() {
  unsigned count = std::thread::hardware_concurrency();
#if defined(__linux__) && !defined(QUILLFERN_GENERIC_POSIX)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int n = CPU_COUNT(&allowed);
    if (n > 0) count = static_cast<unsigned>(n);
  }
#endif
  // Control groups are Linux's; elsewhere nothing is there to read.
  const unsigned quota = CgroupCpuQuota("/");
  if (quota > 0 && (count == 0 || quota < count)) count = quota;
  return count == 0 ? 1 : count;
}

}  // namespace quillfern
