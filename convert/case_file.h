// Conversion of one case file into R statements.
#ifndef QUILLFERN_CONVERT_CASE_FILE_H_
#define QUILLFERN_CONVERT_CASE_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "casefile/rejection.h"
#include "casefile/text_encoding.h"

namespace quillfern {

// Converts the case file at "caseFilePath" (relative paths resolve against
// the working directory). Empties the three text outputs first. Returns true
// when the case converted: "statements" then holds its R statements,
// "pedigreeNames" one display name per pedigree of an ordinary case (empty
// for a DVI case) and "*isDvi" whether it is a DVI case. Returns false when
// the file was rejected; the outputs are then to be ignored ("statements" is
// empty), and "*rejection", when given, says why. Only regular files are
// opened, so a FIFO or device never blocks the call. A file that is not
// valid UTF-8 is read in "encoding"; the outputs are UTF-8. Never throws.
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
