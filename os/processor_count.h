// How many processors this process can keep busy at once, for the default
// number of workers and R processes.
#ifndef QUILLFERN_OS_PROCESSOR_COUNT_H_
#define QUILLFERN_OS_PROCESSOR_COUNT_H_

namespace quillfern {

// The processors of this process's CPU affinity, and no more than the CPU
// quota of its control group allows (a container's or a service's limit):
// the machine's count alone would have a process pinned to 2 of 16 cores
// start 16 R processes that take turns on 2. At least 1. Never throws.
unsigned UsableProcessors();

}  // namespace quillfern

#endif  // QUILLFERN_OS_PROCESSOR_COUNT_H_
