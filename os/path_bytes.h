// File and folder names as the program carries them. On Windows that is
// UTF-8, converted to and from the system's wide names at its boundary, so
// every name is exact whatever the code page; elsewhere it is the bytes of
// the name themselves. std::filesystem's own narrow conversions cannot be
// used for this: on Windows they use the code page, and they throw for names
// they cannot convert.
#ifndef QUILLFERN_OS_PATH_BYTES_H_
#define QUILLFERN_OS_PATH_BYTES_H_

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillfern {

// The path that "bytes" names. Never throws (beyond running out of memory).
std::filesystem::path PathFromBytes(std::string_view bytes);

// The bytes that name "path"; PathFromBytes gives the same path back. Never
// throws (beyond running out of memory).
std::string BytesFromPath(const std::filesystem::path& path);

// std::fopen for a name as the program carries it.
std::FILE* OpenFile(const std::string& path, const char* mode);

}  // namespace quillfern

#endif  // QUILLFERN_OS_PATH_BYTES_H_
