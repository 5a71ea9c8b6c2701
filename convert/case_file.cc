#include "convert/case_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "casefile/case_reader.h"
#include "os/regular_file.h"
#include "casefile/sections.h"
#include "casefile/text_encoding.h"
#include "dvi/dvi_section.h"
#include "ordinary/pedigree_statements.h"
#include "os/path_bytes.h"

namespace quillfern {

namespace {

constexpr std::size_t kHeaderMinLength = 9;

// Reads the case notes up to the first double quote that counts: from the
// second character of a line on, or anywhere once a line has been that long.
// Notes never closed are reported at their first line.
bool SkipCaseNotes(CaseReader& reader, Rejection* rejection) {
  const int firstLine = reader.line_number();
  bool inside = false;
  std::string_view line;
  while (reader.ReadLine(&line)) {
    for (std::size_t j = 0; j < line.size(); ++j) {
      if (j == 1) inside = true;
      if (line[j] == '"' && inside) return true;
    }
  }
  if (rejection) *rejection = {RejectReason::kUnclosedNotes, firstLine};
  return false;
}

// Checks and keeps each pedigree as soon as it has been read, so that a
// pedigree the case cannot have rejects it at the line reached.
class PedigreeCollector final : public PedigreeSink {
 public:
  PedigreeCollector(PedigreeDefinitions& definitions, std::size_t maxSize)
      : definitions_(definitions), maxSize_(maxSize) {}

  void StartCommonRelations() override { definitions_.StartCommonRelations(); }
  void TakeCommonRelation(const Relation& relation) override {
    definitions_.AddCommonRelation(relation);
  }
  void EndCommonRelations() override { definitions_.EndCommonRelations(); }

  RejectReason TakePedigree(
      int, const std::vector<Relation>& pedigreeRelations) override {
    return definitions_.Add(pedigreeRelations, maxSize_);
  }

 private:
  PedigreeDefinitions& definitions_;
  std::size_t maxSize_;
};

bool HoldsNul(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (name.find('\0') != std::string::npos) return true;
  }
  return false;
}

// Reads a whole regular file; "*whole" says whether it was read whole.
// Anything else (a FIFO, a device, a folder) is refused without waiting on
// it, so that a listing entry can never block, even one that another file
// took the place of since it was listed.
bool ReadCaseBytes(const std::string& path, std::string* bytes, bool* whole) {
  *whole = false;
  std::FILE* opened = nullptr;
  if (OpenRegularFile(path, false, &opened) != OpenRegularResult::kOpened)
    return false;
  // A C stream, unbuffered, read in large blocks: it costs far less to open
  // than a file stream, which counts in folders of many small case files,
  // and huge cases are read at the speed of the disk cache.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, &std::fclose);
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  char block[1 << 16];
  bytes->clear();
  for (bool first = true;; first = false) {
    const std::size_t got = std::fread(block, 1, sizeof block, file.get());
    bytes->append(block, got);
    // A file that does not even start like a case file is not read whole,
    // so large unrelated ".txt" files cost next to nothing.
    if (first && bytes->size() >= 7 && bytes->compare(1, 6, "Output") != 0) {
      bytes->resize(std::min(bytes->size(), kHeaderMinLength));
      return true;
    }
    if (got < sizeof block) {
      *whole = std::ferror(file.get()) == 0;
      return *whole;
    }
    if (first) {
      // A case file larger than a block: its size on disk, a hint only (it
      // may change while it is read), spares a huge case the copies and
      // the fresh memory of a text that grows by doubling.
      std::error_code sizeError;
      const std::uintmax_t size =
          std::filesystem::file_size(PathFromBytes(path), sizeError);
      if (!sizeError && size > bytes->size() && size <= bytes->max_size())
        bytes->reserve(static_cast<std::size_t>(size));
    }
  }
}

}  // namespace

std::size_t CaseContent::pedigreeCount() const {
  return isDvi_ ? dvi_.count() : pedigreeNames_.size();
}

std::size_t CaseContent::statementsSize() const {
  return isDvi_ ? dvi_.size() : ordinary_.size();
}

void CaseContent::WriteStatements(TextOut& out) const {
  if (isDvi_) {
    dvi_.Write(out);
  } else {
    ordinary_.Write(out);
  }
}

void CaseContent::Clear() {
  isDvi_ = false;
  persons_.Clear();
  affectedList_.clear();
  pedigreeNames_.clear();
  ordinary_.Reset();
  dvi_.Clear();
}

std::size_t CaseContent::capacityBytes() const {
  return persons_.quotedNames.capacity() +
         persons_.quotedNameEnds.capacity() * sizeof(std::uint32_t) +
         persons_.sexes.capacity() + affectedList_.capacity() +
         ordinary_.capacityBytes() + dvi_.capacityBytes();
}

bool ReadCaseText(std::string_view bytes, std::size_t maxStatementsSize,
                  CaseContent* content, Rejection* rejection) {
  if (rejection) *rejection = {};
  try {
    CaseReader reader(bytes);
    bool& isDvi = content->isDvi_;

    std::string_view header;
    if (!reader.ReadLine(&header) || header.size() < kHeaderMinLength)
      return Reject(reader, RejectReason::kHeaderTooShort, rejection);
    if (header.compare(1, 6, "Output") != 0)
      return Reject(reader, RejectReason::kHeaderNotOutput, rejection);

    std::string_view ignored;
    std::string_view version;
    if (!reader.ReadLine(&ignored) || !reader.ReadLine(&version))
      return RejectLine(reader, rejection);

    const double versionNumber = ParseVersionNumber(version);
    const bool newerLayout = versionNumber >= 3.0 || versionNumber == 0;
    if (!newerLayout) {
      if (version == "1.97" && !reader.ReadLine(&ignored))
        return RejectLine(reader, rejection);
    } else {
      if (!SkipCaseNotes(reader, rejection)) return false;
      isDvi = version.size() > 5 && version.ends_with("(DVI)");
    }

    if (!ReadPersonsSection(reader, isDvi, &content->persons_,
                            content->affectedList_, rejection)) {
      return false;
    }
    // A DVI case drops the ordinary statements with its DVI section, so
    // they are not even measured: that would cost as much as for an
    // ordinary case, with no limit to end it.
    if (isDvi) {
      if (!ReadRelationsAndPedigrees(reader, content->pedigreeNames_, nullptr,
                                     rejection)) {
        return false;
      }
      content->pedigreeNames_.clear();
      content->persons_.Clear();  // only the families are written
      if (!ReadDviSection(reader, maxStatementsSize, &content->dvi_,
                          rejection)) {
        return false;
      }
    } else {
      PedigreeDefinitions& definitions = content->ordinary_;
      definitions.Reset();
      PedigreeCollector collector(definitions, maxStatementsSize);
      if (!ReadRelationsAndPedigrees(reader, content->pedigreeNames_,
                                     &collector, rejection)) {
        return false;
      }
      // The list of the pedigrees, the last statement, counts too.
      if (definitions.size() > maxStatementsSize)
        return Reject(reader, RejectReason::kTooLarge, rejection);
    }
    // R refuses a NUL byte anywhere in a script it sources, so one damaged
    // name would cost every picture of the whole run.
    const bool holdsNul = isDvi ? content->dvi_.holdsNul()
                                : HoldsNul(content->pedigreeNames_) ||
                                      (content->persons_.nameHoldsNul &&
                                       !content->pedigreeNames_.empty());
    if (holdsNul) {
      if (rejection) *rejection = {RejectReason::kNulInText, 0};
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    // The case is too large for memory: it cannot be converted.
    if (rejection) *rejection = {RejectReason::kTooLarge, 0};
    return false;
  }
}

bool ReadCaseFile(const std::string& caseFilePath,
                  std::size_t maxStatementsSize, const CaseEncoding& encoding,
                  CaseScratch& scratch, CaseContent* content,
                  Rejection* rejection, const std::function<void()>& whenRead) {
  // Reading and decoding stay a step of their own before the conversion,
  // which takes UTF-8 text.
  std::optional<std::string_view> text;
  scratch.read = false;
  try {
    if (ReadCaseBytes(caseFilePath, &scratch.bytes, &scratch.read)) {
      if (scratch.read && whenRead) whenRead();
      text = DecodeCaseText(scratch.bytes, encoding, &scratch.decoded);
    }
  } catch (const std::exception&) {
    // Only an allocation failure for a huge file can land here.
    text.reset();
  }
  if (!text) {
    if (rejection) *rejection = {RejectReason::kCannotOpen, 0};
    return false;
  }
  return ReadCaseText(*text, maxStatementsSize, content, rejection);
}

namespace {

// The statements of a case that "converted" says was read in full, as
// text; of a rejected case, what was read before it was rejected.
bool StatementsOf(bool converted, const CaseContent& content,
                  std::vector<std::string>& pedigreeNames,
                  std::string& affectedList, std::string& statements,
                  bool* isDvi, Rejection* rejection) {
  try {
    pedigreeNames = content.pedigreeNames();
    affectedList = content.affectedList();
    *isDvi = content.isDvi();
    if (!converted) return false;
    StringTextOut out(statements, content.statementsSize());
    content.WriteStatements(out);
    out.Finish();
    return true;
  } catch (const std::bad_alloc&) {
    if (rejection) *rejection = {RejectReason::kTooLarge, 0};
    statements.clear();
    return false;
  }
}

}  // namespace

bool ConvertCaseText(std::string_view bytes,
                     std::vector<std::string>& pedigreeNames,
                     std::string& affectedList, std::string& statements,
                     bool* isDvi, Rejection* rejection) {
  statements.clear();
  affectedList.clear();
  pedigreeNames.clear();
  *isDvi = false;
  CaseContent content;
  const bool converted =
      ReadCaseText(bytes, kMaxStatementsSize, &content, rejection);
  return StatementsOf(converted, content, pedigreeNames, affectedList,
                      statements, isDvi, rejection);
}

bool ConvertCaseFile(std::vector<std::string>& pedigreeNames,
                     std::string& affectedList, std::string caseFilePath,
                     std::string& statements, bool* isDvi, Rejection* rejection,
                     const CaseEncoding& encoding) {
  statements.clear();
  affectedList.clear();
  pedigreeNames.clear();
  *isDvi = false;
  CaseContent content;
  bool converted = false;
  {
    // The statements may be large: the file is freed before they are made.
    CaseScratch scratch;
    converted = ReadCaseFile(caseFilePath, kMaxStatementsSize, encoding,
                             scratch, &content, rejection);
  }
  return StatementsOf(converted, content, pedigreeNames, affectedList,
                      statements, isDvi, rejection);
}

}  // namespace quillfern
