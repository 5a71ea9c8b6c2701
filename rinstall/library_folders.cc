#include "rinstall/library_folders.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/fields.h"
#include "base/hex.h"
#include "os/path_bytes.h"
#include "os/regular_file.h"
#include "os/subprocess.h"
#include "rinstall/library_question.h"
#include "rinstall/r_start.h"
#include "rinstall/user_cache.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

// R's answer and the cache file are a few hundred bytes for each library.
constexpr std::size_t kLongestAnswer = std::size_t{1} << 20;
// Answers kept, for as many Rscripts, working folders or environments.
constexpr std::size_t kKeptAnswers = 8;
// The longest R is given to answer, against an R that hangs at its start.
constexpr auto kLongestWait = std::chrono::minutes(2);

constexpr std::string_view kCacheHeader = "quillfern R libraries 1\n";
constexpr std::string_view kAnswerMark = "@quillfern-library ";

// The bytes of a HexField(), or of R's bare hex digits; nullopt when it is
// not one.
std::optional<std::string> FieldBytes(std::string_view field) {
  return field.starts_with('x') ? FromHexField(field) : Unhex(field);
}

// What a file is now, as far as a change of it matters: "-" when it is
// missing, else its kind, time of change and size.
std::string FileState(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return "-";
  const auto changed = fs::last_write_time(path, ec);
  if (ec) return "?";
  std::string state = fs::is_directory(status) ? "d" : "f";
  state += std::to_string(changed.time_since_epoch().count());
  if (fs::is_regular_file(status)) {
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec) state += ":" + std::to_string(size);
  }
  return state;
}

// The longest startup file whose variables are looked for; R's own are a
// few kilobytes.
constexpr std::size_t kLongestStartupFile = std::size_t{1} << 16;

// The names of the variables that the text of an Renviron file refers to,
// as ${NAME}, ${NAME-default} or ${NAME:-default}, each once.
std::vector<std::string> ReferencedVariables(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t at = text.find("${"); at != std::string_view::npos;
       at = text.find("${", at + 2)) {
    std::size_t end = at + 2;
    while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') ||
                                 (text[end] >= 'a' && text[end] <= 'z') ||
                                 (text[end] >= '0' && text[end] <= '9') ||
                                 text[end] == '_' || text[end] == '.'))
      ++end;
    std::string name(text.substr(at + 2, end - at - 2));
    if (!name.empty() &&
        std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(std::move(name));
  }
  return names;
}

// The lines that say what the variables "file" refers to hold now, each
// "PREFIX NAME VALUE\n"; none when it is missing or no regular file.
std::string VariableLines(const fs::path& file, std::string_view prefix) {
  std::FILE* in = nullptr;
  if (OpenRegularFile(BytesFromPath(file), false, &in) !=
      OpenRegularResult::kOpened)
    return {};
  std::string text(kLongestStartupFile, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), in));
  std::fclose(in);
  std::string lines;
  for (const std::string& name : ReferencedVariables(text)) {
    const std::optional<std::string> value = EnvironmentValue(name.c_str());
    lines += std::string(prefix) + " " + HexField(name) + " " +
             (value ? HexField(*value) : "-") + "\n";
  }
  return lines;
}

// Where "path" leads now, links resolved, as a HexField(); "-" when it
// leads nowhere.
std::string Resolved(const fs::path& path) {
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  return ec ? "-" : HexField(BytesFromPath(target));
}

// The lines that say what R's answer depends on here and now, "\n" after
// each.
std::string KeyLines(const std::string& rscript,
                     const std::vector<std::string>& environment) {
  std::string key;
  std::error_code ec;
  fs::path program = fs::canonical(PathFromBytes(rscript), ec);
  if (ec) program = PathFromBytes(rscript);
  key += "key rscript " + HexField(BytesFromPath(program)) + " " +
         FileState(program) + "\n";
  const fs::path here = fs::current_path(ec);
  key += "key cwd " + HexField(ec ? std::string() : BytesFromPath(here)) + "\n";
  for (const char* name : RStartVariables()) {
    const std::optional<std::string> value = EnvironmentValue(name);
    key += std::string("key env ") + name + " " +
           (value ? HexField(*value) : "-") + "\n";
  }
  for (const std::string& change : environment)
    key += "key start " + HexField(change) + "\n";
  for (const fs::path& file : UserStartupFiles()) {
    key += "key file " + HexField(BytesFromPath(file)) + " " + FileState(file) +
           "\n";
    key += VariableLines(file, "key var");
  }
  return key;
}

struct Answer {
  std::vector<fs::path> libraries;
  std::string lines;  // as kept in the cache, after the key lines
};

// Whether the rest of a kept answer (after its key) still holds: R's own
// startup files and the variables they refer to unchanged, its libraries
// there, the folders missing then still missing, and those its variables
// name leading where they led. Its libraries go to "*libraries".
bool StillHolds(std::string_view rest, std::vector<fs::path>* libraries) {
  libraries->clear();
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < 2) return false;
    const std::optional<std::string> bytes = FieldBytes(fields[1]);
    if (!bytes) return false;
    const fs::path path = PathFromBytes(*bytes);
    std::error_code ec;
    if (fields[0] == "site" && fields.size() == 3) {
      if (FileState(path) != fields[2]) return false;
    } else if (fields[0] == "var" && fields.size() == 3) {
      const std::optional<std::string> value = EnvironmentValue(bytes->c_str());
      if ((value ? HexField(*value) : "-") != fields[2]) return false;
    } else if (fields[0] == "written" && fields.size() == 3) {
      if (Resolved(path) != fields[2]) return false;
    } else if (fields[0] == "lib") {
      if (!fs::is_directory(path, ec)) return false;
      libraries->push_back(path);
    } else if (fields[0] == "absent") {
      if (fs::exists(path, ec) || ec) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The kept answers in "text", each as its key lines and the rest.
std::vector<std::pair<std::string, std::string>> KeptAnswers(
    std::string_view text) {
  std::vector<std::pair<std::string, std::string>> answers;
  if (!text.starts_with(kCacheHeader)) return answers;
  text.remove_prefix(kCacheHeader.size());
  std::string key, rest;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // cut short: not whole
    const std::string_view line = text.substr(0, end + 1);
    text.remove_prefix(end + 1);
    if (line == "end\n") {
      answers.emplace_back(std::move(key), std::move(rest));
      key.clear();
      rest.clear();
    } else if (line.starts_with("key ")) {
      key += line;
    } else {
      rest += line;
    }
  }
  return answers;
}

// R's answer, or nullopt when R cannot give one.
std::optional<Answer> AskR(const std::string& rscript,
                           const std::vector<std::string>& environment,
                           const std::atomic<bool>* cancel) {
  Subprocess r;
  r.SetEnvironment(environment);
  std::string error;
  if (!r.Start(rscript, {"-e", LibraryQuestion()}, &error)) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  std::string out, err;
  for (;;) {
    const bool open = r.Read(100, &out, &err);
    err.clear();
    if (!open && !r.Running()) break;
    if ((cancel && *cancel) || out.size() > kLongestAnswer ||
        std::chrono::steady_clock::now() > deadline) {
      r.Kill();
      r.Wait();
      return std::nullopt;
    }
  }
  if (r.Wait() != 0) return std::nullopt;

  // Lines of the user's profile may come before, and even between, R's.
  Answer answer;
  bool ended = false;
  std::string_view rest = out;
  while (!rest.empty() && !ended) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with(kAnswerMark)) continue;
    const std::vector<std::string_view> fields =
        SplitFields(line.substr(kAnswerMark.size()));
    if (fields.size() == 1 && fields[0] == "end") {
      ended = true;
      continue;
    }
    if (fields.size() != 2) return std::nullopt;
    const std::optional<std::string> bytes = FieldBytes(fields[1]);
    if (!bytes || bytes->empty()) return std::nullopt;
    const fs::path path = PathFromBytes(*bytes);
    if (fields[0] == "home") {
      for (const char* name : {"Renviron", "Renviron.site", "Rprofile.site"}) {
        const fs::path file = path / "etc" / name;
        answer.lines += "site " + HexField(BytesFromPath(file)) + " " +
                        FileState(file) + "\n";
        answer.lines += VariableLines(file, "var");
      }
    } else if (fields[0] == "lib") {
      answer.libraries.push_back(path);
      answer.lines += "lib " + HexField(*bytes) + "\n";
    } else if (fields[0] == "absent") {
      answer.lines += "absent " + HexField(*bytes) + "\n";
    } else if (fields[0] == "written") {
      answer.lines +=
          "written " + HexField(*bytes) + " " + Resolved(path) + "\n";
    } else {
      return std::nullopt;
    }
  }
  if (!ended) return std::nullopt;
  return answer;
}

std::vector<fs::path> FindLibraries(const std::string& rscript,
                                    const std::vector<std::string>& environment,
                                    const std::atomic<bool>* cancel) {
  const std::string key = KeyLines(rscript, environment);
  const fs::path cache = LibraryCacheFile();
  std::vector<std::pair<std::string, std::string>> kept;
  if (!cache.empty()) {
    if (const std::optional<std::string> text =
            ReadOwnFile(cache, kLongestAnswer))
      kept = KeptAnswers(*text);
  }
  for (const auto& [keptKey, rest] : kept) {
    std::vector<fs::path> libraries;
    if (keptKey == key && StillHolds(rest, &libraries)) return libraries;
  }

  std::optional<Answer> answer = AskR(rscript, environment, cancel);
  if (!answer) return {};
  if (!cache.empty()) {
    // The newest answer first, then those kept now, which runs that asked
    // R at the same time may have added; one for each key. A cache that
    // cannot be written only costs a start of R next time.
    UpdateOwnFile(cache, kLongestAnswer,
                  [&](const std::optional<std::string>& now) {
                    std::string text(kCacheHeader);
                    text += key + answer->lines + "end\n";
                    std::size_t count = 1;
                    for (const auto& [keptKey, rest] :
                         KeptAnswers(now ? *now : std::string())) {
                      if (keptKey == key || count == kKeptAnswers) continue;
                      text += keptKey + rest + "end\n";
                      ++count;
                    }
                    return text;
                  });
  }
  return std::move(answer->libraries);
}

}  // namespace

std::vector<fs::path> RLibraryFolders(const RStart& start,
                                      const std::atomic<bool>* cancel) {
  try {
    return FindLibraries(start.rscript, start.environment, cancel);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace quillfern
