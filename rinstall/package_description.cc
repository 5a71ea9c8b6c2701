#include "rinstall/package_description.h"

#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "os/path_bytes.h"
#include "os/regular_file.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

// A DESCRIPTION file is a few hundred bytes; one larger than this is not
// read past it.
constexpr std::size_t kLongestDescription = std::size_t{1} << 16;
// A version longer than this is no version R would install.
constexpr std::size_t kLongestVersion = 64;

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// Reads "name"/DESCRIPTION from the first of "folders" that holds it.
std::optional<std::string> ReadDescription(const std::vector<fs::path>& folders,
                                           const std::string& name) {
  for (const fs::path& folder : folders) {
    const fs::path file = folder / name / "DESCRIPTION";
    // Never anything but a regular file: a FIFO would block the run.
    std::FILE* in = nullptr;
    if (OpenRegularFile(BytesFromPath(file), false, &in) !=
        OpenRegularResult::kOpened)
      continue;
    std::string text(kLongestDescription, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
    return text;
  }
  return std::nullopt;
}

// Whether "name" is a package name as R allows it: letters, digits and
// dots, starting with a letter. Nothing else can name a folder to look in.
bool IsPackageName(std::string_view name) {
  if (name.empty() || !((name[0] >= 'A' && name[0] <= 'Z') ||
                        (name[0] >= 'a' && name[0] <= 'z')))
    return false;
  for (const char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
          (c >= '0' && c <= '9') || c == '.'))
      return false;
  }
  return name.back() != '.';
}

// The packages a DESCRIPTION's Depends, Imports and LinkingTo name, R
// itself left out.
std::vector<std::string> NeededPackages(std::string_view text) {
  std::string needed;  // the fields' values, joined by commas
  for (const char* field : {"Depends", "Imports", "LinkingTo"})
    needed += DescriptionField(text, field) + ',';
  std::vector<std::string> names;
  std::string_view rest = needed;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view entry = rest.substr(0, comma);
    rest.remove_prefix(comma == std::string_view::npos ? rest.size()
                                                       : comma + 1);
    // "name (>= 1.0)"
    entry = Trimmed(entry.substr(0, entry.find('(')));
    if (entry != "R" && IsPackageName(entry)) names.emplace_back(entry);
  }
  return names;
}

}  // namespace

std::string DescriptionField(std::string_view text, std::string_view field) {
  std::string value;
  bool inField = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (inField) {
        value += ' ';
        value.append(Trimmed(line));
      }
      continue;
    }
    if (inField) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.substr(0, colon) != field)
      continue;
    inField = true;
    value.append(Trimmed(line.substr(colon + 1)));
  }
  return std::string(Trimmed(value));
}

std::string KestrovaVersion(const std::vector<fs::path>& folders) {
  try {
    // Each package once, in the order of their names: the text does not
    // depend on the order the packages name each other in.
    std::map<std::string, std::optional<std::string>> found;
    std::vector<std::string> toFind = {"Kestrova"};
    while (!toFind.empty()) {
      std::string name = std::move(toFind.back());
      toFind.pop_back();
      if (found.count(name) != 0) continue;
      std::optional<std::string> text = ReadDescription(folders, name);
      if (!text && name == "Kestrova") return {};
      if (text) {
        for (std::string& needed : NeededPackages(*text)) {
          if (found.count(needed) == 0) toFind.push_back(std::move(needed));
        }
      }
      found.emplace(std::move(name), std::move(text));
    }
    std::string version;
    for (const auto& [name, text] : found) {
      version += name;
      version += '\n';
      if (!text) {
        // R will not load Kestrova without it; installing it changes this.
        version += "missing\n";
        continue;
      }
      version += std::to_string(text->size());
      version += '\n';
      version += *text;
    }
    return version;
  } catch (const std::exception&) {
    return {};
  }
}

std::string KestrovaVersionNumber(std::string_view kestrovaVersion) {
  try {
    // "name\nsize\ntext" for each package, or "name\nmissing\n".
    std::string_view rest = kestrovaVersion;
    while (!rest.empty()) {
      const std::size_t nameEnd = rest.find('\n');
      if (nameEnd == std::string_view::npos) return {};
      const std::string_view name = rest.substr(0, nameEnd);
      rest.remove_prefix(nameEnd + 1);
      const std::size_t sizeEnd = rest.find('\n');
      if (sizeEnd == std::string_view::npos) return {};
      const std::string_view size = rest.substr(0, sizeEnd);
      rest.remove_prefix(sizeEnd + 1);
      if (size == "missing") continue;
      std::size_t length = 0;
      for (const char c : size) {
        if (c < '0' || c > '9' || length > kLongestDescription) return {};
        length = length * 10 + static_cast<std::size_t>(c - '0');
      }
      if (length > rest.size()) return {};
      if (name == "Kestrova") {
        std::string version =
            DescriptionField(rest.substr(0, length), "Version");
        if (version.size() > kLongestVersion) return {};
        return version;
      }
      rest.remove_prefix(length);
    }
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace quillfern
