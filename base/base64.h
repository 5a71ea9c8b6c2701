// Bytes as base64 (RFC 4648, with padding): the form of a picture inside a
// data: address, so that a report carries its thumbnails.
#ifndef QUILLFERN_BASE_BASE64_H_
#define QUILLFERN_BASE_BASE64_H_

#include <string>
#include <string_view>

namespace quillfern {

// Appends "bytes" as base64 to "out": "Man" gives "TWFu", "M" "TQ==".
void AppendBase64(std::string_view bytes, std::string& out);

}  // namespace quillfern

#endif  // QUILLFERN_BASE_BASE64_H_
