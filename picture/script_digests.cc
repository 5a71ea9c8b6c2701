#include "picture/script_digests.h"

#include <algorithm>
#include <vector>

#include "batch/keep_going.h"
#include "base/sha256.h"

namespace quillfern {

bool ReadScriptRange(std::ifstream& in, std::size_t begin, std::size_t end,
                     const std::function<void(std::string_view)>& take) {
  if (end < begin) return false;
  in.clear();
  in.seekg(static_cast<std::streamoff>(begin));
  std::vector<char> buffer(std::min<std::size_t>(end - begin, 1 << 20));
  for (std::size_t left = end - begin; left > 0;) {
    const std::size_t size = std::min(left, buffer.size());
    if (!in.read(buffer.data(), static_cast<std::streamsize>(size)))
      return false;
    take(std::string_view(buffer.data(), size));
    left -= size;
  }
  return true;
}

bool ReadScriptFraming(std::ifstream& script, const BatchResult& batch,
                       std::string* framing) {
  *framing = KeepGoingLines();
  return ReadScriptRange(script, 0, batch.headerEnd,
                         [framing](std::string_view p) { framing->append(p); });
}

std::string CaseDrawingDigest(std::ifstream& script,
                              const CaseOutcome& outcome) {
  Sha256 digest;
  if (!ReadScriptRange(
          script, outcome.drawingBegin, outcome.sectionEnd,
          [&digest](std::string_view piece) { digest.Add(piece); }))
    return {};
  return digest.HexDigest();
}

}  // namespace quillfern
