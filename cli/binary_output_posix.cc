#include "cli/binary_output.h"

namespace quillfern {

// POSIX streams never translate line ends.
void MakeStandardOutputBinary() {}

}  // namespace quillfern
