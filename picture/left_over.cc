#include "picture/left_over.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

#include "os/path_bytes.h"
#include "picture/picture_choice.h"
#include "picture/picture_fingerprint.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

bool EndsWithNoCase(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  return std::equal(
      end.begin(), end.end(), name.end() - end.size(), [](char a, char b) {
        const auto lower = [](char c) {
          return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(a) == lower(b);
      });
}

// The last name of a "/"-separated path.
std::string_view LastName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// One picture folder of the run, with the cases that draw into it.
struct Folder {
  std::string folder;
  std::set<std::string> names;  // the files its pictures are
  std::vector<const CaseOutcome*> cases;
};

// The case "file" lies beside, among those drawing into "folder".
std::string CaseBeside(const Folder& folder, const std::string& file) {
  // A DVI case's folder is its own.
  if (folder.cases.size() == 1 && folder.cases.front()->isDvi)
    return folder.cases.front()->path;
  // An ordinary case's pictures are named "<case> - <pedigree>.png"; the
  // longest such beginning wins ("Case 1 - B" over "Case 1").
  const CaseOutcome* best = nullptr;
  std::size_t bestLength = 0;
  for (const CaseOutcome* outcome : folder.cases) {
    const std::string_view name = LastName(outcome->path);
    if (name.size() < 4) continue;
    const std::string begin =
        std::string(name.substr(0, name.size() - 4)) + " - ";
    if (file.starts_with(begin) && begin.size() > bestLength) {
      best = outcome;
      bestLength = begin.size();
    }
  }
  if (best) return best->path;
  // Else the case file its stamp names, when it is one of these.
  if (!EndsWithNoCase(file, ".png")) return {};
  const PictureStamp stamp = ReadPictureStamp(
      BytesFromPath(PathFromBytes(folder.folder) / PathFromBytes(file)));
  if (!stamp.stamped || stamp.provenance.source.empty()) return {};
  for (const CaseOutcome* outcome : folder.cases) {
    if (LastName(outcome->path) == stamp.provenance.source)
      return outcome->path;
  }
  return {};
}

}  // namespace

std::vector<LeftOverPicture> LeftOverPictures(const BatchResult& batch) {
  std::vector<LeftOverPicture> leftOver;
  try {
    std::vector<Folder> folders;
    std::map<std::string, std::size_t> index;
    for (const CaseOutcome& outcome : batch.cases) {
      for (const ExpectedPicture& picture : outcome.pictures) {
        const auto [at, added] =
            index.try_emplace(picture.folder, folders.size());
        if (added) folders.push_back({picture.folder, {}, {}});
        Folder& folder = folders[at->second];
        if (folder.cases.empty() || folder.cases.back() != &outcome)
          folder.cases.push_back(&outcome);
        folder.names.insert(picture.file);
        folder.names.insert(VectorPicturePath(picture.file));
      }
    }
    for (const Folder& folder : folders) {
      std::error_code error;
      std::vector<std::string> files;
      for (fs::directory_iterator it(PathFromBytes(folder.folder), error), end;
           !error && it != end; it.increment(error)) {
        const std::string name = BytesFromPath(it->path().filename());
        if (!EndsWithNoCase(name, ".png") && !EndsWithNoCase(name, ".svg"))
          continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (!folder.names.contains(name)) files.push_back(name);
      }
      std::sort(files.begin(), files.end());
      const bool dvi = folder.cases.size() == 1 && folder.cases.front()->isDvi;
      for (std::string& file : files) {
        LeftOverPicture picture;
        picture.folder = folder.folder;
        picture.casePath = CaseBeside(folder, file);
        picture.file = std::move(file);
        picture.dvi = dvi;
        leftOver.push_back(std::move(picture));
      }
    }
  } catch (const std::exception&) {
    // Memory: what was found so far.
  }
  return leftOver;
}

std::string LeftOverText(const std::vector<LeftOverPicture>& leftOver) {
  std::string text;
  for (std::size_t i = 0; i < leftOver.size();) {
    std::size_t end = i;
    while (end < leftOver.size() && leftOver[end].folder == leftOver[i].folder)
      ++end;
    const std::size_t count = end - i;
    if (!text.empty()) text += "; ";
    text +=
        std::to_string(count) + (count == 1 ? " picture in " : " pictures in ");
    text += LastName(leftOver[i].folder);
    text += count == 1 ? " belongs to no " : " belong to no ";
    text += leftOver[i].dvi ? "family" : "pedigree";
    text += " of the case any more";
    i = end;
  }
  return text;
}

}  // namespace quillfern
