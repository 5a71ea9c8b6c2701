#include "drawing/script_parts.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "base/sha256.h"
#include "batch/keep_going.h"
#include "os/new_file.h"
#include "os/path_bytes.h"
#include "picture/picture_fingerprint.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

// Reads [begin, end) of "in" in pieces, handing each to "take"; false when
// the script no longer holds those bytes.
template <typename Take>
bool ReadRange(std::ifstream& in, std::size_t begin, std::size_t end,
               Take take) {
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

// Copies [begin, end) of the script to "file"; false when it cannot.
bool WriteRange(std::ifstream& script, std::size_t begin, std::size_t end,
                const fs::path& file) {
  // A new file of the run's own folder, never one already there.
  std::FILE* out = CreateNewFile(BytesFromPath(file));
  if (!out) return false;
  bool written = true;
  const bool read = ReadRange(script, begin, end, [&](std::string_view piece) {
    written = written &&
              std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
  });
  return std::fclose(out) == 0 && read && written;
}

}  // namespace

bool PartFolder::Make() {
  std::string error;
  return folder_.Make("quillfern-parts-", &error);
}

std::string DrawingDigest(std::ifstream& script, const CaseOutcome& outcome) {
  Sha256 digest;
  if (!ReadRange(script, outcome.drawingBegin, outcome.sectionEnd,
                 [&digest](std::string_view piece) { digest.Add(piece); }))
    return {};
  return digest.HexDigest();
}

bool ReadFraming(std::ifstream& script, const BatchResult& batch,
                 std::string* framing) {
  *framing = KeepGoingLines();
  return ReadRange(script, 0, batch.headerEnd,
                   [framing](std::string_view p) { framing->append(p); });
}

bool WriteRunFiles(std::ifstream& script, const BatchResult& batch,
                   std::vector<CaseWork*>& toDraw, const PartFolder& folder) {
  if (!WriteRange(script, 0, batch.headerEnd, folder.File(PartFolder::kHeader)))
    return false;
  for (std::size_t n = 0; n < toDraw.size(); ++n) {
    CaseWork& w = *toDraw[n];
    w.file = PartFolder::CaseFile(n);
    if (!WriteRange(script, w.outcome->sectionBegin, w.outcome->sectionEnd,
                    folder.File(w.file)))
      return false;
  }
  script.clear();
  script.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(script.tellg());
  return WriteRange(script, batch.tailBegin, size,
                    folder.File(PartFolder::kTail));
}

}  // namespace quillfern
