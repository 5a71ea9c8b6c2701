// The listing of a folder that a batch run works through: every entry that
// is not a folder, in a fixed order, with the listing file's own name among
// them. Made in-process; nothing is written into the folder.
#ifndef QUILLFERN_BATCH_FOLDER_LISTING_H_
#define QUILLFERN_BATCH_FOLDER_LISTING_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillfern {

// The name the listing file had when the listing was a file in the folder.
// It stays in the listing (as a bare name or a full path in the chosen
// folder) so that totals and numbers in the script do not change; it is
// rejected like any other entry unless a case file of that name is there.
inline constexpr std::string_view kListingFileName = "fileNames.txt";

struct FolderListing {
  // Bare names when subfolders are excluded; otherwise full paths made of the
  // absolute, lexically normal folder path and the names, joined with the
  // platform's separator.
  std::vector<std::string> lines;
  // Subfolders that could not be read; their files are missing from "lines".
  std::vector<std::string> skippedFolders;
};

// Lists "folderPath" (used as given; relative paths resolve against the
// working directory). Entries that are not folders are listed, symbolic
// links followed to decide, hidden files included; nothing is opened, so a
// FIFO cannot block. Within a folder names are ordered with ASCII letters
// compared as capitals, ties broken by the raw bytes. With
// "includeSubdirectories" a folder's own entries come before those of its
// subfolders, which follow depth first in the same order; linked folders are
// not entered. Returns false with "*error" set when "folderPath" itself
// cannot be read. Never throws.
bool ListFolder(const std::string& folderPath, bool includeSubdirectories,
                FolderListing* listing, std::string* error);

// The listing order of two names.
bool ListingOrderLess(std::string_view a, std::string_view b);

// Whether a listing line names a case file: longer than four characters and
// ending in exactly ".kvr" or ".txt" (case-sensitive).
bool IsCaseListEntry(std::string_view line);

// How many case files (entries that IsCaseListEntry keeps) lie in the
// subfolders of "folderPath", at any depth, as a run that includes
// subfolders would list them: what to tell someone whose run without them
// found none. 0 when the folder cannot be read. Never throws.
std::size_t CaseFilesInSubfolders(const std::string& folderPath);

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_FOLDER_LISTING_H_
