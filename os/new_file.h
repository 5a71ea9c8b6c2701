// Creating a file that must not exist yet, for the temporary files that
// replace the script, the report and the pictures: a file already there under
// that name is never opened, truncated or taken over, whoever made it.
#ifndef QUILLFERN_OS_NEW_FILE_H_
#define QUILLFERN_OS_NEW_FILE_H_

#include <cstdio>
#include <filesystem>
#include <string>

namespace quillfern {

// Creates "path" (bytes as in casefile/path_bytes.h) and opens it for
// writing bytes unchanged. Null, with errno set (EEXIST when something is
// there already), when it cannot. The caller closes the file.
std::FILE* CreateNewFile(const std::string& path);

// Creates a new file of a short name that no one can foresee in "folder",
// for a file that replaces another once complete: a short name, so that a
// file whose name is as long as names may be still gets one. "*path"
// receives its path (bytes as above). Null, with errno set, when none can
// be made. The caller closes the file and removes or renames it.
std::FILE* CreateTemporaryFile(const std::filesystem::path& folder,
                               std::string* path);

}  // namespace quillfern

#endif  // QUILLFERN_OS_NEW_FILE_H_
