// The program's version: the CMake project's, so that the command line,
// the dialogs, the report, the pictures and the packages all say the same.
#ifndef QUILLFERN_BASE_QUILLFERN_VERSION_H_
#define QUILLFERN_BASE_QUILLFERN_VERSION_H_

#include <string>

namespace quillfern {

// E.g. "1.1.0".
std::string QuillfernVersion();

}  // namespace quillfern

#endif  // QUILLFERN_BASE_QUILLFERN_VERSION_H_
