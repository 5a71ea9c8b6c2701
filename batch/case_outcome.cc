#include "batch/case_outcome.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "batch/case_paths.h"
#include "batch/folder_listing.h"
#include "batch/script_text.h"
#include "casefile/path_bytes.h"
#include "casefile/text_encoding.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// Every family block of a DVI case opens with this line.
constexpr std::string_view kFamilyStart = "# -----------------------\n";
// A DVI family's drawing lines: the png() call and, on the next line, the
// plot call that ends with the title.
constexpr std::string_view kPngStart = "png(\"";
constexpr std::string_view kPngEnd = "\", width=500, height=450)";
constexpr std::string_view kTitleStart = "title(\"";
constexpr std::string_view kTitleEnd = "\");";

// The hexadecimal number of at most "maxDigits" digits at "text[*i]", or
// nothing; "*i" is moved past the digits.
std::optional<char32_t> ReadHex(std::string_view text, std::size_t* i,
                                std::size_t maxDigits) {
  char32_t value = 0;
  std::size_t digits = 0;
  for (; digits < maxDigits && *i < text.size(); ++digits, ++*i) {
    const char c = text[*i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    value = value * 16 + static_cast<char32_t>(digit);
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// The text of an R string body as R reads it, in UTF-8: "\uXXXX" and
// "\U{XXXXX}" are the characters they name, and any other backslash keeps
// the next byte as it is.
std::string UnescapeR(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      if (text[i] == 'u' || text[i] == 'U') {
        const bool wide = text[i] == 'U';
        std::size_t next = i + 1;
        const bool braced = next < text.size() && text[next] == '{';
        if (braced) ++next;
        const std::optional<char32_t> codePoint =
            ReadHex(text, &next, wide ? 8 : 4);
        if (codePoint &&
            (!braced || (next < text.size() && text[next] == '}'))) {
          AppendUtf8(*codePoint, plain);
          i = braced ? next : next - 1;
          continue;
        }
      }
    }
    plain += text[i];
  }
  return plain;
}

// The pictures that the statements of a DVI case draw, in order, and the
// number of families. Each family's block has one png() line, followed by
// the plot line that titles the picture; the numbers and names before the
// title hold no double quote unescaped, so the first "title(\"" is the one.
void ReadDviPictures(std::string_view statements, const std::string& folder,
                     CaseOutcome& outcome) {
  std::size_t lineStart = 0;
  ExpectedPicture* last = nullptr;
  while (lineStart < statements.size()) {
    std::size_t lineFeed = statements.find('\n', lineStart);
    if (lineFeed == std::string_view::npos) lineFeed = statements.size();
    const std::string_view line =
        statements.substr(lineStart, lineFeed - lineStart);
    if (statements.substr(lineStart).starts_with(kFamilyStart)) {
      ++outcome.pedigreeCount;
      last = nullptr;
    } else if (line.starts_with(kPngStart) && line.ends_with(kPngEnd)) {
      ExpectedPicture picture;
      picture.folder = folder;
      picture.file = UnescapeR(line.substr(
          kPngStart.size(), line.size() - kPngStart.size() - kPngEnd.size()));
      outcome.pictures.push_back(std::move(picture));
      last = &outcome.pictures.back();
    } else if (last && line.ends_with(kTitleEnd)) {
      const std::size_t title = line.find(kTitleStart);
      if (title != std::string_view::npos) {
        const std::size_t start = title + kTitleStart.size();
        if (start + kTitleEnd.size() <= line.size()) {
          last->title = UnescapeR(
              line.substr(start, line.size() - kTitleEnd.size() - start));
        }
      }
      last = nullptr;
    }
    lineStart = lineFeed + 1;
  }
}

// "entry" relative to "folderPath", with "/" between names; "entry" itself
// when it does not lie below the folder.
std::string RelativePath(const std::string& folderPath,
                         const std::string& entry, bool includeSubdirectories) {
  if (!includeSubdirectories) return entry;
  std::error_code ec;
  std::string folder = folderPath;
  while (folder.size() > 1 && folder.back() == kSeparator) folder.pop_back();
  const fs::path base = fs::absolute(PathFromBytes(folder), ec);
  if (ec) return entry;
  const fs::path relative =
      PathFromBytes(entry).lexically_relative(base.lexically_normal());
  if (relative.empty() || *relative.begin() == "..") return entry;
  std::string path;
  for (const fs::path& name : relative) {
    if (!path.empty()) path += '/';
    path += BytesFromPath(name);
  }
  return path;
}

}  // namespace

CaseOutcome MakeCaseOutcome(const std::string& folderPath,
                            const std::string& entry,
                            bool includeSubdirectories, bool converted,
                            bool isDvi, const Rejection& rejection,
                            const CasePaths& paths, std::string_view statements,
                            const std::vector<std::string>& pedigreeNames) {
  CaseOutcome outcome;
  outcome.path = RelativePath(folderPath, entry, includeSubdirectories);
  outcome.converted = converted;
  outcome.rejection = rejection;
  if (!converted) {
    if (outcome.path == kListingFileName) {
      const fs::path file = includeSubdirectories ? PathFromBytes(entry)
                                                  : PathFromBytes(folderPath) /
                                                        PathFromBytes(entry);
      std::error_code ec;
      outcome.listingFile =
          fs::symlink_status(file, ec).type() == fs::file_type::not_found;
    }
    return outcome;
  }
  outcome.isDvi = isDvi;
  const std::string folder = PictureFolder(paths, isDvi);
  if (isDvi) {
    ReadDviPictures(statements, folder, outcome);
    return outcome;
  }
  outcome.pedigreeCount = pedigreeNames.size();
  outcome.pictures.reserve(pedigreeNames.size());
  for (const std::string& name : pedigreeNames) {
    ExpectedPicture picture;
    picture.folder = folder;
    picture.title = PedigreePictureTitle(name);
    picture.file = PedigreePictureFile(paths.fileBase, picture.title);
    outcome.pictures.push_back(std::move(picture));
  }
  return outcome;
}

}  // namespace quillfern
