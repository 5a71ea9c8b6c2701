#include <charconv>
#include <fstream>
#include <string>
#include <thread>

#include "os/processor_count.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace quillfern {
namespace {

#if defined(__linux__)
// The tightest CPU quota of this process's control group (version 2) and
// those above it, in whole processors rounded up; 0 when none is set or
// it cannot be read.
unsigned CgroupQuota() {
  std::ifstream membership("/proc/self/cgroup");
  std::string line;
  std::string group;
  while (std::getline(membership, line)) {
    if (line.rfind("0::", 0) == 0) group = line.substr(3);
  }
  if (group.empty() || group[0] != '/') return 0;
  unsigned tightest = 0;
  for (;;) {
    std::ifstream limit("/sys/fs/cgroup" + (group == "/" ? "" : group) +
                        "/cpu.max");
    std::string quota;
    std::string period;
    if (limit >> quota >> period && quota != "max") {
      unsigned long long q = 0;
      unsigned long long p = 0;
      const auto [qEnd, qError] =
          std::from_chars(quota.data(), quota.data() + quota.size(), q);
      const auto [pEnd, pError] =
          std::from_chars(period.data(), period.data() + period.size(), p);
      if (qError == std::errc() && pError == std::errc() && p > 0 && q > 0) {
        const unsigned long long whole = (q + p - 1) / p;
        const unsigned count =
            whole > 4096 ? 4096u : static_cast<unsigned>(whole);
        if (tightest == 0 || count < tightest) tightest = count;
      }
    }
    if (group == "/") break;
    const std::size_t slash = group.rfind('/');
    group = slash == 0 ? "/" : group.substr(0, slash);
  }
  return tightest;
}
#endif

}  // namespace

unsigned UsableProcessors() {
  unsigned count = std::thread::hardware_concurrency();
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int n = CPU_COUNT(&allowed);
    if (n > 0) count = static_cast<unsigned>(n);
  }
  const unsigned quota = CgroupQuota();
  if (quota > 0 && (count == 0 || quota < count)) count = quota;
#endif
  return count == 0 ? 1 : count;
}

}  // namespace quillfern
