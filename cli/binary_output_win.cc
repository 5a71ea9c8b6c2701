#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/binary_output.h"

namespace quillfern {

// In text mode every "\n" would gain a second carriage return.
void MakeStandardOutputBinary() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace quillfern
