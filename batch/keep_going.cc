#include "batch/keep_going.h"

namespace quillfern {

// Placeholder: filled in with the R lines once they are tested in R.
std::string_view KeepGoingLines() { return ""; }

}  // namespace quillfern
