#include "base/quillfern_version.h"

// The build defines it from the project's version (CMake for the programs,
// scripts/r-package for the R package), on this file alone, so that a new
// version rebuilds one file.
#ifndef QUILLFERN_VERSION
#error "QUILLFERN_VERSION must be defined by the build"
#endif

namespace quillfern {

std::string QuillfernVersion() { return QUILLFERN_VERSION; }

}  // namespace quillfern
