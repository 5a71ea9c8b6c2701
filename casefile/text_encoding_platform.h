// The platform's own character converter, for encodings other than UTF-8
// and Windows-1252. One implementation per platform, chosen by CMake.
#ifndef QUILLFERN_CASEFILE_TEXT_ENCODING_PLATFORM_H_
#define QUILLFERN_CASEFILE_TEXT_ENCODING_PLATFORM_H_

#include <string>
#include <string_view>

namespace quillfern {

// Whether the converter knows the encoding called "name".
bool PlatformKnowsEncoding(const std::string& name);

// Appends "bytes", read in the encoding called "name", to "*out" as UTF-8;
// a sequence the encoding does not define becomes U+FFFD. False when the
// converter cannot be used at all.
bool PlatformDecode(std::string_view bytes, const std::string& name,
                    std::string* out);

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_TEXT_ENCODING_PLATFORM_H_
