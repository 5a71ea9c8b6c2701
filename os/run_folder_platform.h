// The platform's part of os/run_folder.h: the lock a live run holds on
// its folder, and the removal of a folder whose lock is free.
#ifndef QUILLFERN_OS_RUN_FOLDER_PLATFORM_H_
#define QUILLFERN_OS_RUN_FOLDER_PLATFORM_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace quillfern {

// The name of the lock file in a run's folder.
inline constexpr const char* kRunFolderLock = "lock";

enum class LockResult { kTaken, kLostRace, kFailed };

// Creates the lock file in the new folder "folder" and locks it; "*lock"
// receives the handle. kLostRace when a clean-up took the folder for a dead
// one before the lock was held: the caller makes another. kFailed, with
// "*error", otherwise.
LockResult TakeRunFolderLock(const std::filesystem::path& folder,
                             std::intptr_t* lock, std::string* error);

// Lets go of the lock (the lock file stays).
void DropRunFolderLock(std::intptr_t lock);

// Removes "folder" with everything in it, as far as it lies on the folder's
// own file system (a mount inside is left alone, and what is on it) and
// never following a link.
void RemoveRunFolder(const std::filesystem::path& folder);

// Removes "folder" with everything in it (RemoveRunFolder) when it is a folder
// (not a link) of this user whose lock file exists and is held by no one; the
// lock is held while it is removed.
void RemoveRunFolderIfDead(const std::filesystem::path& folder);

}  // namespace quillfern

#endif  // QUILLFERN_OS_RUN_FOLDER_PLATFORM_H_
