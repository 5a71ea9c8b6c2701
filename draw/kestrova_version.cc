#include "draw/kestrova_version.h"

#include <cstdio>
#include <exception>
#include <set>
#include <system_error>

#include "casefile/path_bytes.h"

namespace quillfern {

namespace fs = std::filesystem;

std::string KestrovaVersion(const std::vector<fs::path>& folders) {
  // A DESCRIPTION file is a few hundred bytes; one larger than this is not
  // read past it.
  constexpr std::size_t kLongest = std::size_t{1} << 16;
  try {
    std::string version;
    std::set<fs::path> seen;
    for (const fs::path& folder : folders) {
      std::error_code ec;
      const fs::path file =
          fs::weakly_canonical(folder / "Kestrova" / "DESCRIPTION", ec);
      if (ec || !seen.insert(file).second) continue;
      std::FILE* in = OpenFile(BytesFromPath(file), "rb");
      if (!in) continue;
      std::string text(kLongest, '\0');
      text.resize(std::fread(text.data(), 1, text.size(), in));
      std::fclose(in);
      version += BytesFromPath(file);
      version += '\n';
      version += std::to_string(text.size());
      version += '\n';
      version += text;
    }
    return version;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace quillfern
