#include "os/run_folder.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "base/random_name.h"
#include "os/new_file.h"
#include "os/path_bytes.h"
#include "os/run_folder_platform.h"

namespace quillfern {

namespace fs = std::filesystem;

namespace {

bool IsRunFolderName(const std::string& name, std::string_view prefix) {
  return name.size() > prefix.size() && name.starts_with(prefix) &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                     name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TemporaryRunFolder::~TemporaryRunFolder() { Release(); }

void TemporaryRunFolder::Release() {
  if (lock_ != -1) DropRunFolderLock(lock_);
  lock_ = -1;
  if (!path_.empty()) RemoveRunFolder(path_);
  path_.clear();
}

bool TemporaryRunFolder::Make(std::string_view prefix, std::string* error,
                              const fs::path& parent) {
  Release();
  std::error_code ec;
  const fs::path temp = parent.empty() ? fs::temp_directory_path(ec) : parent;
  if (ec) {
    *error = ec.message();
    return false;
  }
  RemoveDeadRunFolders(temp, prefix);

  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        temp / (std::string(prefix) + std::to_string(RandomNumber()));
    // Made new, never taken over: what is written there is run.
    if (!fs::create_directory(candidate, ec)) {
      if (ec) break;
      continue;
    }
    // The run's scripts are no one else's business.
    fs::permissions(candidate, fs::perms::owner_all, ec);
    std::intptr_t lock = -1;
    const LockResult locked = TakeRunFolderLock(candidate, &lock, error);
    if (locked == LockResult::kTaken) {
      path_ = candidate;
      lock_ = lock;
      return true;
    }
    fs::remove_all(candidate, ec);
    if (locked == LockResult::kFailed) return false;
  }
  *error = ec ? ec.message() : "no unused name";
  return false;
}

std::string TemporaryRunFolder::Write(std::string_view name,
                                      std::string_view text) const {
  if (path_.empty()) return {};
  const std::string file = BytesFromPath(File(name));
  std::error_code ignored;
  fs::remove(File(name), ignored);
  std::FILE* out = CreateNewFile(file);
  if (!out) return {};
  const bool written =
      std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written ? file : std::string();
}

void RemoveDeadRunFolders(const fs::path& parent, std::string_view prefix) {
  std::error_code ec;
  fs::directory_iterator entries(
      parent, fs::directory_options::skip_permission_denied, ec);
  for (const fs::directory_iterator end; !ec && entries != end;
       entries.increment(ec)) {
    const fs::path& entry = entries->path();
    // Names of the program's own making only; what else is there is never
    // touched.
    if (IsRunFolderName(entry.filename().string(), prefix))
      RemoveRunFolderIfDead(entry);
  }
}

}  // namespace quillfern
