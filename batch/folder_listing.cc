#include "batch/folder_listing.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "os/path_bytes.h"

namespace quillfern {

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// Changes a to z alone and leaves bytes from 0x80 up as they are, so the order does not depend on
// the locale.
unsigned char UpperAscii(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
}

struct FolderEntries {
  std::vector<std::string> files;
  std::vector<std::string> folders;  // only real folders: links are not entered
};

// Appends to "entries". After an error midway the names read so far are still in there, so a
// caller must discard them when this returns false.
bool ReadFolder(const std::string& folder, bool wantFolders,
                FolderEntries* entries, std::error_code* error) {
  std::error_code ec;
  fs::directory_iterator it(PathFromBytes(folder), ec);
  const fs::directory_iterator end;
  while (!ec && it != end) {
    const fs::directory_entry& entry = *it;
    // A link counts as what it points to; a broken link is not a folder.
    std::error_code statusError;
    // A status error gives false, so an entry that cannot be examined is listed as a file.
    const bool isFolder = entry.is_directory(statusError);
    if (!isFolder) {
      entries->files.push_back(BytesFromPath(entry.path().filename()));
    } else if (wantFolders) {
      std::error_code linkError;
      // A link to a folder ends up in neither list, which keeps link loops out of the walk.
      if (!entry.is_symlink(linkError) && !linkError)
        entries->folders.push_back(BytesFromPath(entry.path().filename()));
    }
    // The plain ++ would throw on a read error; this form sets "ec", which ends the loop.
    it.increment(ec);
  }
  *error = ec;
  return !ec;
}

void Sort(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) {
              return ListingOrderLess(a, b);
            });
}

// The listing file used to name itself; it keeps its place without being
// made. A real file of that name is already listed and is not doubled.
void AddListingFile(std::vector<std::string>& names) {
  if (std::find(names.begin(), names.end(), kListingFileName) == names.end())
    names.emplace_back(kListingFileName);
}

// A root already ends in the separator, so "/" and "a.kvr" give "/a.kvr", not "//a.kvr".
std::string Join(const std::string& folder, const std::string& name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  if (path.empty() || path.back() != kSeparator) path += kSeparator;
  path += name;
  return path;
}

// Absolute and lexically normal, without a trailing separator unless the
// path is a root.
bool FullFolderPath(const std::string& folderPath, std::string* full,
                    std::error_code* error) {
  const fs::path absolute = fs::absolute(PathFromBytes(folderPath), *error);
  if (*error) return false;
  const fs::path normal = absolute.lexically_normal();
  *full = BytesFromPath(normal);
  // The root's length is the lower limit: "/a/b/" is cut to "/a/b", but "/" stays whole.
  const std::size_t rootLength = BytesFromPath(normal.root_path()).size();
  while (full->size() > rootLength && full->back() == kSeparator)
    full->pop_back();
  return true;
}

// Returns false so that callers can set the message and leave in one statement.
bool Fail(const std::string& folderPath, const std::string& reason,
          std::string* error) {
  *error = "The folder \"" + folderPath + "\" cannot be listed: " + reason;
  return false;
}

}  // namespace

bool ListingOrderLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char ua = UpperAscii(a[i]);
    const unsigned char ub = UpperAscii(b[i]);
    if (ua != ub) return ua < ub;
  }
  // Length decides before the raw bytes do, so "b" comes before "B.kvr" although "B" is the
  // smaller byte. Only names equal but for case reach the last line.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // raw bytes, compared unsigned
}

bool IsCaseListEntry(std::string_view line) {
  return line.size() > 4 && (line.ends_with(".kvr") || line.ends_with(".txt"));
}

bool ListFolder(const std::string& folderPath, bool includeSubdirectories,
                FolderListing* listing, std::string* error) {
  listing->lines.clear();
  listing->skippedFolders.clear();
  // String and path work can still throw despite the error_code overloads; the handler drops the
  // partial lines and reports an ordinary failure.
  try {
    std::error_code ec;
    if (!includeSubdirectories) {
      FolderEntries entries;
      if (!ReadFolder(folderPath, false, &entries, &ec))
        return Fail(folderPath, ec.message(), error);
      AddListingFile(entries.files);
      Sort(entries.files);
      listing->lines = std::move(entries.files);
      return true;
    }

    std::string root;
    if (!FullFolderPath(folderPath, &root, &ec))
      return Fail(folderPath, ec.message(), error);
    // Depth first without recursion, so deep trees cannot exhaust the stack:
    // subfolders are pushed in reverse so the first is taken next.
    std::vector<std::string> pending{root};
    bool isRoot = true;
    while (!pending.empty()) {
      const std::string folder = std::move(pending.back());
      pending.pop_back();
      FolderEntries entries;
      if (!ReadFolder(folder, true, &entries, &ec)) {
        if (isRoot) return Fail(folderPath, ec.message(), error);
        // Names read before the error go away with "entries", so a skipped folder adds no lines.
        listing->skippedFolders.push_back(folder);
        continue;
      }
      // Has to come before the sort, which puts the added name in its place.
      if (isRoot) AddListingFile(entries.files);
      isRoot = false;
      Sort(entries.files);
      Sort(entries.folders);
      for (const std::string& name : entries.files)
        listing->lines.push_back(Join(folder, name));
      // With subfolders A, b and C the stack holds C, b, A. A is taken next, and its own
      // subfolders land above b, so its whole tree is listed before b.
      for (auto it = entries.folders.rbegin(); it != entries.folders.rend();
           ++it) {
        pending.push_back(Join(folder, *it));
      }
    }
    return true;
  } catch (const std::exception& e) {
    listing->lines.clear();
    return Fail(folderPath, e.what(), error);
  }
}

std::size_t CaseFilesInSubfolders(const std::string& folderPath) {
  // Both listings hold the listing file's own entry once, so it cancels.
  const auto count = [&folderPath](bool includeSubdirectories) {
    FolderListing listing;
    std::string error;
    std::size_t cases = 0;
    if (!ListFolder(folderPath, includeSubdirectories, &listing, &error))
      return cases;
    for (const std::string& line : listing.lines) {
      if (IsCaseListEntry(line)) ++cases;
    }
    return cases;
  };
  const std::size_t all = count(true);
  const std::size_t top = count(false);
  // The folder may change between the two listings; without the test, a smaller first count would
  // wrap around to a huge number.
  return all > top ? all - top : 0;
}

}  // namespace quillfern
