// Creating a file that must not exist yet, for the command script's
// temporary file: a file already there under that name is never opened,
// truncated or taken over, whoever made it.
#ifndef QUILLFERN_OS_NEW_FILE_H_
#define QUILLFERN_OS_NEW_FILE_H_

#include <cstdio>
#include <string>

namespace quillfern {

// Creates "path" (bytes as in casefile/path_bytes.h) and opens it for
// writing bytes unchanged. Null, with errno set (EEXIST when something is
// there already), when it cannot. The caller closes the file.
std::FILE* CreateNewFile(const std::string& path);

}  // namespace quillfern

#endif  // QUILLFERN_OS_NEW_FILE_H_
