// Conversion of one case file into R statements.
#ifndef QUILLFERN_CONVERT_CASE_FILE_H_
#define QUILLFERN_CONVERT_CASE_FILE_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "casefile/rejection.h"
#include "casefile/sections.h"
#include "casefile/text_encoding.h"
#include "casefile/text_out.h"
#include "dvi/dvi_section.h"
#include "ordinary/pedigree_statements.h"

namespace quillfern {

// A case file read and checked in full, in a compact form (persons,
// relations, pedigrees or families), ready to have its statements written.
// Its size is linear in the case file's, whatever the statements' size.
// Filled by ReadCaseText or ReadCaseFile; neither copied nor moved, since
// its parts refer to each other. One object can serve case after case
// (Clear() between them), so that a folder of small cases does not
// allocate its parts anew for each.
class CaseContent {
 public:
  CaseContent() = default;
  CaseContent(const CaseContent&) = delete;
  CaseContent& operator=(const CaseContent&) = delete;

  // Empties it for the next case, keeping its space.
  void Clear();
  // About the bytes its parts hold on to, filled or not: whether keeping
  // it for another case is worth its memory.
  std::size_t capacityBytes() const;

  bool isDvi() const { return isDvi_; }
  // One display name per pedigree of an ordinary case; empty for DVI.
  const std::vector<std::string>& pedigreeNames() const {
    return pedigreeNames_;
  }
  // "1" or "0" per person (whether it has data blocks), joined by ",".
  const std::string& affectedList() const { return affectedList_; }
  // Pedigrees of an ordinary case, reference families of a DVI case.
  std::size_t pedigreeCount() const;
  // The title of family "i"'s picture (i < pedigreeCount(), DVI only).
  std::string_view familyTitle(std::size_t i) const { return dvi_.Title(i); }
  // Per family picture, in order: whether the missing person's links
  // disagree, so that the missing person was kept female; empty for an
  // ordinary case.
  std::vector<bool> familyLinksDisagree() const {
    return isDvi_ ? dvi_.LinksDisagree() : std::vector<bool>();
  }
  // The same for family "i" (i < pedigreeCount(), DVI only).
  bool familyLinksDisagree(std::size_t i) const {
    return dvi_.LinksDisagree(i);
  }

  // The bytes WriteStatements() gives, counting each line end as one.
  std::size_t statementsSize() const;
  // Writes the statements; they end with a line end.
  void WriteStatements(TextOut& out) const;

 private:
  friend bool ReadCaseText(std::string_view, std::size_t, CaseContent*,
                           Rejection*);

  bool isDvi_ = false;
  Persons persons_;
  std::string affectedList_;
  std::vector<std::string> pedigreeNames_;
  PedigreeDefinitions ordinary_{persons_, affectedList_};
  DviFamilies dvi_;
};

// Reads and checks the bytes of a case file into "*content", which must be
// freshly made or cleared. Returns true when the case converts; false when it
// is rejected, and then "*rejection", when given, says why and "*content" is to
// be discarded. A case whose statements would exceed "maxStatementsSize" bytes
// is rejected as kTooLarge. Never throws.
bool ReadCaseText(std::string_view bytes, std::size_t maxStatementsSize,
                  CaseContent* content, Rejection* rejection = nullptr);

// Space for reading case files, kept from file to file so that a folder of
// them does not allocate it anew for each.
struct CaseScratch {
  std::string bytes;    // the file as read
  std::string decoded;  // its text in UTF-8, when it is not UTF-8 already
  // Whether "bytes" holds the whole file of the last call: one that does
  // not start like a case file is read no further.
  bool read = false;

  // Gives back the space of a large case once its bytes are done with: a
  // reading thread would otherwise hold it, unused, for the rest of the
  // run, and while that very case is listed for the report and written.
  void ReleaseLarge() {
    constexpr std::size_t kKept = std::size_t{1} << 20;
    if (bytes.capacity() > kKept) std::string().swap(bytes);
    if (decoded.capacity() > kKept) std::string().swap(decoded);
  }
};

// The same for the case file at "caseFilePath" (relative paths resolve
// against the working directory), read whole into "scratch". A file that is
// not valid UTF-8 is read in "encoding". Only regular files are opened, so
// a FIFO or device never blocks the call. "whenRead", when given, is
// called once the file has been read whole into scratch.bytes, before it is
// checked: the caller may read those bytes meanwhile (on another thread
// too), which stay unchanged until the call returns.
bool ReadCaseFile(const std::string& caseFilePath,
                  std::size_t maxStatementsSize, const CaseEncoding& encoding,
                  CaseScratch& scratch, CaseContent* content,
                  Rejection* rejection = nullptr,
                  const std::function<void()>& whenRead = {});

// Converts the case file at "caseFilePath" into its statements as text.
// Empties the three text outputs first. Returns true when the case
// converted: "statements" then holds its R statements, "pedigreeNames" one
// display name per pedigree of an ordinary case (empty for a DVI case) and
// "*isDvi" whether it is a DVI case. Returns false when the file was
// rejected; the outputs are then to be ignored ("statements" is empty), and
// "*rejection", when given, says why. A file that is not valid UTF-8 is
// read in "encoding"; the outputs are UTF-8. Never throws.
bool ConvertCaseFile(std::vector<std::string>& pedigreeNames,
                     std::string& affectedList, std::string caseFilePath,
                     std::string& statements, bool* isDvi,
                     Rejection* rejection = nullptr,
                     const CaseEncoding& encoding = {});

// The same conversion over the text of a case file held in memory, taken
// as it is (ConvertCaseFile decodes it first).
bool ConvertCaseText(std::string_view bytes,
                     std::vector<std::string>& pedigreeNames,
                     std::string& affectedList, std::string& statements,
                     bool* isDvi, Rejection* rejection = nullptr);

}  // namespace quillfern

#endif  // QUILLFERN_CONVERT_CASE_FILE_H_
