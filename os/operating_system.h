// The name of the operating system the program runs on, for the record of
// a run.
#ifndef QUILLFERN_OS_OPERATING_SYSTEM_H_
#define QUILLFERN_OS_OPERATING_SYSTEM_H_

#include <string>

namespace quillfern {

// E.g. "Linux 6.1.0-18-amd64 x86_64 (Debian GNU/Linux 12 (bookworm))",
// "Windows 10.0.19045". Never throws (beyond running out of memory).
std::string OperatingSystemName();

}  // namespace quillfern

#endif  // QUILLFERN_OS_OPERATING_SYSTEM_H_
