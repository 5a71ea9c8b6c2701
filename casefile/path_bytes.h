// File and folder names as the program carries them: the bytes that the
// platform's narrow file interfaces take. On Windows that is the ANSI code
// page, the one the case files are written in, so names and case-file text
// share one encoding in the command script; elsewhere it is the bytes of the
// name themselves. std::filesystem's own narrow conversions cannot be used
// for this: on Windows they read one encoding and write another, and they
// throw for names they cannot convert.
#ifndef QUILLFERN_CASEFILE_PATH_BYTES_H_
#define QUILLFERN_CASEFILE_PATH_BYTES_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace quillfern {

// The path that "bytes" names. Never throws (beyond running out of memory).
std::filesystem::path PathFromBytes(std::string_view bytes);

// The bytes that name "path". A character that the code page cannot hold
// becomes "?", which no Windows file name contains, so the result never
// names another file; opening it fails. Never throws (beyond running out of
// memory).
std::string BytesFromPath(const std::filesystem::path& path);

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_PATH_BYTES_H_
