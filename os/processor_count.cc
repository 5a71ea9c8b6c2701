#include "os/processor_count.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fields.h"
#include "os/path_bytes.h"
#include "os/regular_file.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

// More than any machine has; a quota beyond it is no limit worth keeping.
constexpr unsigned long long kMostProcessors = 4096;
// The mount table of a machine with very many mounts still fits.
constexpr std::size_t kLongestTable = std::size_t{16} << 20;
constexpr std::size_t kLongestValue = 4096;

std::string_view Trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// A whole number of at most 18 digits; nullopt when it is not one.
std::optional<unsigned long long> Number(std::string_view text) {
  unsigned long long value = 0;
  if (text.empty() || text.size() > 18) return std::nullopt;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// A path of the mount table, whose blanks and backslashes come as octal
// escapes ("\040").
std::string Unescaped(std::string_view field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        field.substr(i + 1, 3).find_first_not_of("01234567") ==
            std::string_view::npos) {
      path +=
          static_cast<char>((field[i + 1] - '0') * 64 +
                            (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

// Processors' worth of "quota" per "period", rounded up; 0 for none.
unsigned Processors(unsigned long long quota, unsigned long long period) {
  if (quota == 0 || period == 0) return 0;
  const unsigned long long whole = quota / period + (quota % period != 0);
  return static_cast<unsigned>(whole > kMostProcessors ? kMostProcessors
                                                       : whole);
}

std::optional<std::string> Read(const fs::path& file) {
  return ReadRegularFile(BytesFromPath(file), kLongestValue);
}

// The quota set on one group's folder; 0 when none.
unsigned FolderQuota(const fs::path& folder, bool version2) {
  if (version2) {
    // "max 100000", or "150000 100000" for one and a half processors.
    const std::optional<std::string> max = Read(folder / "cpu.max");
    if (!max) return 0;
    const std::vector<std::string_view> fields =
        SplitFields(Trimmed(*max), ' ');
    if (fields.size() != 2) return 0;
    const auto quota = Number(fields[0]);
    const auto period = Number(fields[1]);
    return quota && period ? Processors(*quota, *period) : 0;
  }
  // A quota of -1 is none.
  const std::optional<std::string> quota = Read(folder / "cpu.cfs_quota_us");
  const std::optional<std::string> period = Read(folder / "cpu.cfs_period_us");
  if (!quota || !period) return 0;
  const auto q = Number(Trimmed(*quota));
  const auto p = Number(Trimmed(*period));
  return q && p ? Processors(*q, *p) : 0;
}

// One mount of a control group hierarchy: the group its top folder is
// (as /proc/self/cgroup names groups), and where it is mounted.
struct Mount {
  std::string root;
  std::string point;
  bool version2 = false;
};

std::vector<Mount> CgroupMounts(const fs::path& root) {
  std::vector<Mount> mounts;
  const std::optional<std::string> table = ReadRegularFile(
      BytesFromPath(root / "proc/self/mountinfo"), kLongestTable);
  if (!table) {
    // Where systems mount them, for a system that shows no table.
    mounts.push_back({"/", "/sys/fs/cgroup", true});
    mounts.push_back({"/", "/sys/fs/cgroup/cpu", false});
    return mounts;
  }
  // "36 25 0:31 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:13 -
  // cgroup cgroup rw,cpu,cpuacct": root and mount point, then after "-"
  // the type and, last, the options that name the controllers.
  for (const std::string_view line : SplitFields(*table, '\n')) {
    const std::vector<std::string_view> fields = SplitFields(line, ' ');
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 3 >= fields.size()) continue;
    const std::string_view type = fields[dash + 1];
    bool cpu = false;
    for (const std::string_view option : SplitFields(fields[dash + 3], ','))
      cpu = cpu || option == "cpu";
    if (type == "cgroup2" || (type == "cgroup" && cpu))
      mounts.push_back(
          {Unescaped(fields[3]), Unescaped(fields[4]), type == "cgroup2"});
  }
  return mounts;
}

}  // namespace

unsigned CgroupCpuQuota(const fs::path& root) {
  const std::optional<std::string> membership =
      ReadRegularFile(BytesFromPath(root / "proc/self/cgroup"), kLongestTable);
  if (!membership) return 0;
  // "0::/user.slice/job" for version 2; "4:cpu,cpuacct:/job" for the
  // version 1 hierarchy of the cpu controller.
  std::optional<std::string> group2;
  std::optional<std::string> group1;
  for (const std::string_view line : SplitFields(*membership, '\n')) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
      continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers =
        line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    if (id == "0" && controllers.empty()) group2 = path;
    for (const std::string_view controller : SplitFields(controllers, ','))
      if (controller == "cpu") group1 = path;
  }

  unsigned tightest = 0;
  for (const Mount& mount : CgroupMounts(root)) {
    const std::optional<std::string>& group = mount.version2 ? group2 : group1;
    if (!group || !group->starts_with('/')) continue;
    // The group's folder below the mount. A group outside the mount's top
    // (a container that sees the host's names) is the top itself.
    std::string below;
    if (mount.root == "/") {
      below = *group;
    } else if (*group == mount.root || group->starts_with(mount.root + "/")) {
      below = group->substr(mount.root.size());
    }
    // The group, then each group above it up to the mount's top.
    for (;;) {
      const fs::path folder = root /
                              PathFromBytes(mount.point).relative_path() /
                              PathFromBytes(below).relative_path();
      const unsigned quota = FolderQuota(folder, mount.version2);
      if (quota > 0 && (tightest == 0 || quota < tightest)) tightest = quota;
      while (!below.empty() && below.back() == '/') below.pop_back();
      if (below.empty()) break;
      below.erase(below.rfind('/'));
    }
  }
  return tightest;
}

}  // namespace quillfern
