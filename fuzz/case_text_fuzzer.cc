// Feeds arbitrary bytes to the in-memory case conversion and checks the
// promises every caller relies on. Built as a libFuzzer target with clang,
// and linked into the replay program with any compiler.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/case_file.h"
#include "casefile/rejection.h"
#include "casefile/text_encoding.h"

namespace {

void Fail(const char* broken) {
  std::fprintf(stderr, "case conversion broke its promise: %s\n", broken);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // The outputs live across inputs, as the batch run reuses them from one
  // case file to the next, so that anything left over from an earlier
  // conversion would show.
  static std::vector<std::string> pedigreeNames;
  static std::string affectedList;
  static std::string statements;
  static bool isDvi = false;

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Whatever the bytes, reading them gives UTF-8, and valid UTF-8 as it is.
  std::string decoded;
  const std::optional<std::string_view> text =
      quillfern::DecodeCaseText(bytes, quillfern::CaseEncoding(), &decoded);
  if (!text) Fail("Windows-1252 text could not be decoded");
  if (!quillfern::IsValidUtf8(*text)) Fail("decoded text is not UTF-8");
  if (quillfern::IsValidUtf8(bytes) && *text != bytes)
    Fail("valid UTF-8 was changed");
  quillfern::Rejection rejection;
  const bool converted = quillfern::ConvertCaseText(
      bytes, pedigreeNames, affectedList, statements, &isDvi, &rejection);

  if (converted) {
    if (rejection.reason != quillfern::RejectReason::kNone)
      Fail("a converted case carries a rejection reason");
    if (isDvi && !pedigreeNames.empty()) Fail("a DVI case left pedigree names");
    // R refuses a script that holds a NUL byte anywhere.
    if (statements.find('\0') != std::string::npos)
      Fail("statements hold a NUL byte");
    for (const std::string& name : pedigreeNames) {
      if (name.find('\0') != std::string::npos)
        Fail("a pedigree name holds a NUL byte");
    }
    // R reads the script in every locale only while its code is plain
    // ASCII; comments may carry names as they are.
    for (std::size_t start = 0; start < statements.size();) {
      std::size_t end = statements.find('\n', start);
      if (end == std::string::npos) end = statements.size();
      if (statements[start] != '#') {
        for (std::size_t i = start; i < end; ++i) {
          if (static_cast<unsigned char>(statements[i]) > 0x7F)
            Fail("a statement line holds a byte above 0x7F");
        }
      }
      start = end + 1;
    }
  } else {
    if (!statements.empty()) Fail("a rejected case left statements");
    if (rejection.reason == quillfern::RejectReason::kNone)
      Fail("a rejected case carries no reason");
  }
  if (rejection.line < 0) Fail("a rejection names a negative line");
  return 0;
}
