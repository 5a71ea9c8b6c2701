/*
 * Asks the C runtime whether the standard error's descriptor is a terminal.
 */
#include <io.h>

#include <cstdio>

#include "cli/terminal.h"

namespace quillfern {

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace quillfern
