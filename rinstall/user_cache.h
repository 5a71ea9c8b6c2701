// The user's cache folder, where answers that cost a start of R are kept:
// where it is, and reading and replacing a file of it so that no other
// user can put words in it. One implementation per platform:
// user_cache_posix.cc, user_cache_win32.cc.
#ifndef QUILLFERN_RINSTALL_USER_CACHE_H_
#define QUILLFERN_RINSTALL_USER_CACHE_H_

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quillfern {

// The file that keeps R's answers: in the user's cache folder. Empty when
// the user has none.
std::filesystem::path LibraryCacheFile();

// The text of "file", at most "longest" bytes, when it is a regular file of
// this user's (never a link to one, never someone else's file).
std::optional<std::string> ReadOwnFile(const std::filesystem::path& file,
                                       std::size_t longest);

// Replaces "file" with "text" as a whole (a new file, then renamed), making
// its folder for this user only when missing. False when it cannot.
bool ReplaceOwnFile(const std::filesystem::path& file, const std::string& text);

// Replaces "file" with what "update" makes of its text now (nullopt when
// it has none ReadOwnFile() takes), with no other run's update between
// the reading and the replacing. The wait for another run's update is
// bounded: past it, the file is updated all the same. False when it
// cannot be written.
bool UpdateOwnFile(
    const std::filesystem::path& file, std::size_t longest,
    const std::function<std::string(const std::optional<std::string>&)>&
        update);

}  // namespace quillfern

#endif  // QUILLFERN_RINSTALL_USER_CACHE_H_
