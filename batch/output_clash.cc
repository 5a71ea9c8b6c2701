#include "batch/output_clash.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <system_error>

#include "batch/folder_listing.h"
#include "os/path_bytes.h"
#include "os/regular_file.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

struct Where {
  std::optional<FileIdentity> identity;  // when a regular file is there
  // Something that is no regular file (a device such as /dev/null, which
  // two outputs may well share): nothing there can be lost.
  bool special = false;
  std::string normal;  // absolute and lexically normal
};

Where Locate(const std::string& path) {
  Where where;
  std::error_code ec;
  const fs::file_status status = fs::status(PathFromBytes(path), ec);
  FileIdentity identity;
  if (fs::exists(status)) {
    if (fs::is_regular_file(status) && IdentityOfFile(path, &identity))
      where.identity = identity;
    else
      where.special = true;
  }
  const fs::path absolute = fs::absolute(PathFromBytes(path), ec);
  where.normal =
      BytesFromPath(ec ? PathFromBytes(path) : absolute.lexically_normal());
  return where;
}

bool SameFile(const Where& a, const Where& b) {
  if (a.special || b.special) return false;
  if (a.identity && b.identity)
    return a.identity->device == b.identity->device &&
           a.identity->number == b.identity->number;
  return !a.identity && !b.identity && a.normal == b.normal;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string FindOutputClash(const std::string& folder, bool recursive,
                            const std::vector<NamedOutput>& outputs) {
  std::vector<Where> places;
  places.reserve(outputs.size());
  bool anyExists = false;
  for (const NamedOutput& output : outputs) {
    places.push_back(Locate(output.path));
    anyExists = anyExists || places.back().identity.has_value();
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (SameFile(places[i], places[j])) {
        return outputs[i].name + " " + Quoted(outputs[i].path) +
               " is the same file as " + outputs[j].name + " " +
               Quoted(outputs[j].path);
      }
    }
  }
  // An output that does not exist yet cannot be a case file of the run.
  if (!anyExists) return {};
  FolderListing listing;
  std::string error;
  // A folder that cannot be listed fails the run later, with its reason.
  if (!ListFolder(folder, recursive, &listing, &error)) return {};
  const fs::path base = PathFromBytes(folder);
  for (const std::string& line : listing.lines) {
    if (!IsCaseListEntry(line)) continue;
    const std::string casePath =
        recursive ? line : BytesFromPath(base / PathFromBytes(line));
    FileIdentity identity;
    if (!IdentityOfFile(casePath, &identity)) continue;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      if (places[i].identity && places[i].identity->device == identity.device &&
          places[i].identity->number == identity.number) {
        return outputs[i].name + " " + Quoted(outputs[i].path) +
               " is the case file " + Quoted(line) + " of this run";
      }
    }
  }
  return {};
}

}  // namespace quillfern
