#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "casefile/text_encoding_platform.h"

namespace quillfern {

namespace {

// One conversion to UTF-8, closed when it goes. Made per call, so that
// conversions may run side by side.
class Converter {
 public:
  explicit Converter(const std::string& name)
      : cd_(iconv_open("UTF-8", name.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

}  // namespace

bool PlatformKnowsEncoding(const std::string& name) {
  return Converter(name).ok();
}

bool PlatformDecode(std::string_view bytes, const std::string& name,
                    std::string* out) {
  Converter converter(name);
  if (!converter.ok()) return false;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  std::string block(std::max<std::size_t>(bytes.size() * 2, 64), '\0');
  while (inLeft > 0) {
    char* next = block.data();
    std::size_t outLeft = block.size();
    const std::size_t result =
        iconv(converter.get(), &in, &inLeft, &next, &outLeft);
    const int error = errno;
    out->append(block.data(), static_cast<std::size_t>(next - block.data()));
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    if (error != EILSEQ && error != EINVAL) return false;
    // An undefined or cut-off sequence: one replacement character for its
    // first byte, then on with the next.
    out->append(kReplacementUtf8);
    ++in;
    --inLeft;
  }
  // A stateful encoding may still hold back a shift back to its start.
  char* next = block.data();
  std::size_t outLeft = block.size();
  if (iconv(converter.get(), nullptr, nullptr, &next, &outLeft) ==
      static_cast<std::size_t>(-1))
    return false;
  out->append(block.data(), static_cast<std::size_t>(next - block.data()));
  return true;
}

}  // namespace quillfern
