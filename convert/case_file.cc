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
#include "casefile/path_bytes.h"
#include "casefile/sections.h"
#include "casefile/text_encoding.h"
#include "dvi/dvi_section.h"
#include "ordinary/pedigree_statements.h"

namespace quillfern {

namespace {

constexpr std::size_t kHeaderMinLength = 9;

// Reads the case notes up to the first double quote that counts: from the
// second character of a line on, or anywhere once a line has been that long.
// Notes never closed are reported at their first line.
bool SkipCaseNotes(CaseReader& reader, Rejection* rejection) {
  const int firstLine = reader.line_number();
  bool inside = false;
  std::string line;
  while (reader.ReadLine(&line)) {
    for (std::size_t j = 0; j < line.size(); ++j) {
      if (j == 1) inside = true;
      if (line[j] == '"' && inside) return true;
    }
  }
  if (rejection) *rejection = {RejectReason::kUnclosedNotes, firstLine};
  return false;
}

// Writes each pedigree's definition as soon as it has been read.
class OrdinaryStatements final : public PedigreeSink {
 public:
  OrdinaryStatements(const Persons& persons, const std::string& affectedList,
                     std::string& statements)
      : persons_(persons),
        affectedList_(affectedList),
        statements_(statements) {}

  void TakeCommonRelations(
      const std::vector<Relation>& commonRelations) override {
    // Every pedigree starts from the common relations, so they are brought
    // down to those that can place a parent once, not once per pedigree.
    effectiveCommon_ =
        EffectiveCommonRelations(persons_.sexes, commonRelations);
  }

  RejectReason TakePedigree(
      int k, const std::vector<Relation>& pedigreeRelations) override {
    pedigreeAffected_ = affectedList_;
    bool tooLarge = false;
    if (AppendPedigreeDefinition(k, persons_.names, persons_.sexes,
                                 persons_.quotedNames, persons_.quotedSexes,
                                 effectiveCommon_, pedigreeRelations,
                                 pedigreeAffected_, statements_, &tooLarge)) {
      return RejectReason::kNone;
    }
    return tooLarge ? RejectReason::kTooLarge : RejectReason::kBadParent;
  }

 private:
  const Persons& persons_;
  const std::string& affectedList_;
  std::string& statements_;
  std::vector<Relation> effectiveCommon_;
  std::string pedigreeAffected_;
};

bool ConvertText(std::string_view bytes,
                 std::vector<std::string>& pedigreeNames,
                 std::string& affectedList, std::string& statements,
                 bool* isDvi, Rejection* rejection) {
  CaseReader reader(bytes);
  *isDvi = false;

  std::string header;
  if (!reader.ReadLine(&header) || header.size() < kHeaderMinLength)
    return Reject(reader, RejectReason::kHeaderTooShort, rejection);
  if (header.compare(1, 6, "Output") != 0)
    return Reject(reader, RejectReason::kHeaderNotOutput, rejection);

  std::string ignored;
  std::string version;
  if (!reader.ReadLine(&ignored) || !reader.ReadLine(&version))
    return RejectLine(reader, rejection);

  const double versionNumber = ParseVersionNumber(version);
  const bool newerLayout = versionNumber >= 3.0 || versionNumber == 0;
  if (!newerLayout) {
    if (version == "1.97" && !reader.ReadLine(&ignored))
      return RejectLine(reader, rejection);
  } else {
    if (!SkipCaseNotes(reader, rejection)) return false;
    *isDvi = version.size() > 5 && version.ends_with("(DVI)");
  }

  Persons persons;
  if (!ReadPersonsSection(reader, *isDvi, &persons, affectedList, rejection))
    return false;
  // A DVI case drops the ordinary statements with its DVI section, so they
  // are not built at all: building them would cost as much as for an
  // ordinary case, with no limit to end it.
  OrdinaryStatements ordinary(persons, affectedList, statements);
  if (!ReadRelationsAndPedigrees(reader, pedigreeNames,
                                 *isDvi ? nullptr : &ordinary, rejection)) {
    return false;
  }
  if (*isDvi)
    return ConvertDviSection(reader, statements, pedigreeNames, rejection);
  AppendPedigreeList(static_cast<int>(pedigreeNames.size()), statements);
  return true;
}

bool HoldsNul(const std::string& statements,
              const std::vector<std::string>& pedigreeNames) {
  if (statements.find('\0') != std::string::npos) return true;
  for (const std::string& name : pedigreeNames) {
    if (name.find('\0') != std::string::npos) return true;
  }
  return false;
}

// Reads a whole regular file. Anything else (a FIFO, a device, a folder) is
// refused before it is opened, so that a listing entry can never block.
bool ReadRegularFile(const std::string& path, std::string* bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(PathFromBytes(path), error))
    return false;
  // A C stream, unbuffered, read in large blocks: it costs far less to open
  // than a file stream, which counts in folders of many small case files,
  // and huge cases are read at the speed of the disk cache.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"),
                                                       &std::fclose);
  if (!file) return false;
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
    if (got < sizeof block) return std::ferror(file.get()) == 0;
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

bool ConvertCaseText(std::string_view bytes,
                     std::vector<std::string>& pedigreeNames,
                     std::string& affectedList, std::string& statements,
                     bool* isDvi, Rejection* rejection) {
  statements.clear();
  affectedList.clear();
  pedigreeNames.clear();
  if (rejection) *rejection = {};
  try {
    if (ConvertText(bytes, pedigreeNames, affectedList, statements, isDvi,
                    rejection)) {
      // R refuses a NUL byte anywhere in a script it sources, so one damaged
      // name would cost every picture of the whole run.
      if (!HoldsNul(statements, pedigreeNames)) return true;
      if (rejection) *rejection = {RejectReason::kNulInText, 0};
    }
  } catch (const std::bad_alloc&) {
    // Output too large for memory: the case cannot be converted.
    if (rejection) *rejection = {RejectReason::kTooLarge, 0};
  }
  statements.clear();
  return false;
}

bool ConvertCaseFile(std::vector<std::string>& pedigreeNames,
                     std::string& affectedList, std::string caseFilePath,
                     std::string& statements, bool* isDvi, Rejection* rejection,
                     const CaseEncoding& encoding) {
  statements.clear();
  affectedList.clear();
  pedigreeNames.clear();
  std::string bytes;
  std::string decoded;
  std::optional<std::string_view> text;
  try {
    if (ReadRegularFile(caseFilePath, &bytes))
      text = DecodeCaseText(bytes, encoding, &decoded);
  } catch (const std::exception&) {
    // Only an allocation failure for a huge file can land here.
    text.reset();
  }
  if (!text) {
    if (rejection) *rejection = {RejectReason::kCannotOpen, 0};
    return false;
  }
  return ConvertCaseText(*text, pedigreeNames, affectedList, statements, isDvi,
                         rejection);
}

}  // namespace quillfern
