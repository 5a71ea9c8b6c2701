// The character encoding of case files and the UTF-8 that the program
// carries all text in. Case files come from the kinship program in the code
// page of the machine that wrote them; R reads the command script in its own
// encoding, so the text is decoded once, on reading, and never passed on as
// foreign bytes.
#ifndef QUILLFERN_CASEFILE_TEXT_ENCODING_H_
#define QUILLFERN_CASEFILE_TEXT_ENCODING_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace quillfern {

// The encoding that case text is read in when it is not valid UTF-8.
class CaseEncoding {
 public:
  // Windows-1252, the kinship program's code page on Western systems.
  CaseEncoding() = default;

  // The encoding called "name" (case-insensitive; "CP1250", "ISO-8859-2",
  // "windows-1251" and the like), or nothing when the platform's converter
  // does not know it. The names of Windows-1252 itself always resolve to
  // the built-in table, so a name given by hand reads the same as the
  // automatic choice on every platform.
  static std::optional<CaseEncoding> Named(std::string_view name);

  // The name as given; empty for Windows-1252.
  const std::string& name() const { return name_; }

 private:
  explicit CaseEncoding(std::string name) : name_(std::move(name)) {}

  std::string name_;
};

// "bytes" as UTF-8: "bytes" itself when the whole of it is valid UTF-8,
// otherwise its text decoded from "encoding" into "*decoded", which the
// result then views. A byte sequence that the encoding does not define
// becomes U+FFFD. Returns nothing only when the platform's converter fails
// outright. Linear in the size of "bytes"; never throws but for memory.
std::optional<std::string_view> DecodeCaseText(std::string_view bytes,
                                               const CaseEncoding& encoding,
                                               std::string* decoded);

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_TEXT_ENCODING_H_
