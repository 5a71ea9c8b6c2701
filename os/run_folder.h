// A folder of its own in the system's temporary folder for the files of one
// run, and the clean-up of such folders that runs killed outright left
// behind. A live run holds a lock on a file inside its folder for as long
// as it has the folder; a folder whose lock can be taken belongs to no live
// run.
#ifndef QUILLFERN_OS_RUN_FOLDER_H_
#define QUILLFERN_OS_RUN_FOLDER_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillfern {

class TemporaryRunFolder {
 public:
  TemporaryRunFolder() = default;
  // Removes the folder with everything in it, then lets go of the lock.
  ~TemporaryRunFolder();
  TemporaryRunFolder(const TemporaryRunFolder&) = delete;
  TemporaryRunFolder& operator=(const TemporaryRunFolder&) = delete;

  // Makes a new folder "<prefix><number>" in "parent" (the system's
  // temporary folder when empty) and takes its lock, having first removed
  // the folders of that prefix whose runs are dead (RemoveDeadRunFolders).
  // False, with "*error" saying why, when no folder could be made.
  bool Make(std::string_view prefix, std::string* error,
            const std::filesystem::path& parent = {});

  // Empty before a successful Make().
  const std::filesystem::path& path() const { return path_; }

  // "name" in the folder.
  std::filesystem::path File(std::string_view name) const {
    return path_ / name;
  }

  // Writes "text" to "name" in the folder, as a new file in place of any of
  // that name; its path (bytes as in os/path_bytes.h), or empty when it
  // cannot be written.
  std::string Write(std::string_view name, std::string_view text) const;

 private:
  void Release();

  std::filesystem::path path_;
  std::intptr_t lock_ = -1;  // the platform's handle of the lock file
};

// Removes every folder "<prefix><digits>" directly in "parent" whose lock
// file can be taken: the folder of a run that ended without removing it.
// Leaves alone a folder of a live run, one without a lock file, one of
// another user, a link (never followed) and anything that is not a folder.
void RemoveDeadRunFolders(const std::filesystem::path& parent,
                          std::string_view prefix);

}  // namespace quillfern

#endif  // QUILLFERN_OS_RUN_FOLDER_H_
