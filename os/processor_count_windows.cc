#include <windows.h>

#include <thread>

#include "os/processor_count.h"

namespace quillfern {

unsigned UsableProcessors() {
  unsigned count = std::thread::hardware_concurrency();
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // An affinity narrower than the processor group's is the user's or a
  // job's choice; with all of them, the machine's count holds (it also
  // covers machines of more than one group of 64).
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
      process != 0 && process != system) {
    count = 0;
    for (DWORD_PTR rest = process; rest != 0; rest &= rest - 1) ++count;
  }
  return count == 0 ? 1 : count;
}

}  // namespace quillfern
