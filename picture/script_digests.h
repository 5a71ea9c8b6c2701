// The parts of a picture's fingerprint that the written command script
// decides (see PictureRecipe): its framing, and the digest of each case's
// drawing. The drawing run fingerprints what it draws with them, and a
// check of a case folder what would draw each picture now.
#ifndef QUILLFERN_PICTURE_SCRIPT_DIGESTS_H_
#define QUILLFERN_PICTURE_SCRIPT_DIGESTS_H_

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "batch/batch_run.h"

namespace quillfern {

// Reads [begin, end) of "in" in pieces, handing each to "take"; false when
// the stream no longer holds those bytes.
bool ReadScriptRange(std::ifstream& in, std::size_t begin, std::size_t end,
                     const std::function<void(std::string_view)>& take);

// The framing every picture of a script depends on: its header with any
// keep-going lines, and the keep-going lines the drawing run loads itself.
// False when "script" (the one RunBatch wrote for "batch") does not hold it.
bool ReadScriptFraming(std::ifstream& script, const BatchResult& batch,
                       std::string* framing);

// The digest of what draws a case's pictures: its section from the line
// that names its picture folder on; empty when the script does not hold it.
std::string CaseDrawingDigest(std::ifstream& script,
                              const CaseOutcome& outcome);

}  // namespace quillfern

#endif  // QUILLFERN_PICTURE_SCRIPT_DIGESTS_H_
