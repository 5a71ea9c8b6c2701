#include <unistd.h>

#include "cli/terminal.h"

namespace quillfern {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace quillfern
