#include "cases_table.h"

#include <filesystem>
#include <optional>
#include <streambuf>
#include <system_error>
#include <utility>

#include "batch/platform_operations.h"
#include "os/path_bytes.h"
#include "casefile/rejection.h"
#include "casefile/text_encoding.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;
using namespace cpp11::literals;

// R users are at their console, not at a dialog: nothing is shown, the
// script goes where it was asked to, and nothing is opened.
class PackagePlatform final : public PlatformOperations {
 public:
  explicit PackagePlatform(std::string scriptPath)
      : scriptPath_(std::move(scriptPath)) {}
  void ShowMessage(const std::string&, MessageSeverity) override {}
  std::optional<std::string> AskSavePath() override { return scriptPath_; }
  bool OpenDocument(const std::string&) override { return true; }

 private:
  std::string scriptPath_;
};

// The folder as the command line gives it to the batch run: absolute (the
// script changes R's working directory from case to case) and lexically
// normal, with no separator at its end but at a root.
std::string ScriptFolder(const std::string& folder) {
  // With an error_code, fs::absolute reports a file system error here instead of throwing, and the
  // folder is used as given.
  std::error_code ec;
  fs::path path = fs::absolute(PathFromBytes(folder), ec);
  if (ec) return folder;
  path = path.lexically_normal();
  // Normalising keeps a final separator: "/data/cases/" has no filename, and parent_path makes it
  // "/data/cases". A root such as "/" has no relative path and stays whole.
  if (path.has_relative_path() && !path.has_filename())
    path = path.parent_path();
  return BytesFromPath(path);
}

const char* Status(BatchStatus status) {
  switch (status) {
    case BatchStatus::kDone:
      return "done";
    case BatchStatus::kFolderNotListable:
    case BatchStatus::kNoFolder:
      return "folder";
    case BatchStatus::kCancelled:
    case BatchStatus::kScriptNotWritable:
      return "script";
  }
  return "script";
}

cpp11::r_string NaOr(const std::string& text, bool present) {
  return present ? cpp11::r_string(text) : cpp11::na<cpp11::r_string>();
}

}  // namespace

bool KnownEncoding(const std::string& name) {
  return CaseEncoding::Named(name).has_value();
}

BatchResult RunPackageBatch(const PackageRun& run,
                            const std::string& scriptPath, std::ostream& script,
                            BatchOptions options) {
  // The options are a copy, so the caller's object is not changed; fields not set in this function
  // pass through to RunBatch.
  options.keepGoing = run.keepGoing;
  options.openScript = false;
  options.jobs = run.jobs;
  if (!run.encoding.empty()) {
    if (std::optional<CaseEncoding> named = CaseEncoding::Named(run.encoding))
      options.caseEncoding = *named;
  }
  if (scriptPath.empty()) options.scriptStream = &script;
  PackagePlatform platform(scriptPath);
  return RunBatch(ScriptFolder(run.folder), run.recursive, platform, options);
}

cpp11::writable::list BatchList(const BatchResult& batch) {
  cpp11::writable::strings file, kind, status, reason;
  cpp11::writable::integers line, pedigrees;
  cpp11::writable::list pictures;
  for (const CaseOutcome& outcome : batch.cases) {
    // Skipped before the first push_back, because the columns must stay equally long: the same
    // index means the same file in each of them.
    if (outcome.listingFile) continue;
    file.push_back(cpp11::r_string(outcome.path));
    kind.push_back(NaOr(outcome.isDvi ? "DVI" : "ordinary", outcome.converted));
    status.push_back(outcome.converted ? "converted" : "rejected");
    reason.push_back(
        NaOr(RejectReasonText(outcome.rejection.reason), !outcome.converted));
    line.push_back(!outcome.converted && outcome.rejection.line > 0
                       ? outcome.rejection.line
                       : NA_INTEGER);
    pedigrees.push_back(static_cast<int>(outcome.pedigreeCount));
    cpp11::writable::strings paths;
    for (const ExpectedPicture& picture : outcome.pictures) {
      std::string path = picture.folder;
      // "/cases/plots" needs the slash and "/cases/plots/" does not. An empty folder leaves the
      // bare file name, which an added slash would turn into a path at the root.
      if (!path.empty() && path.back() != '/') path += '/';
      paths.push_back(cpp11::r_string(path + picture.file));
    }
    // Added even when empty, so a file without pictures keeps its place with a character vector of
    // length zero.
    pictures.push_back(paths);
  }
  cpp11::writable::strings skipped;
  for (const std::string& folder : batch.skippedFolders)
    skipped.push_back(cpp11::r_string(folder));
  cpp11::writable::list cases({"file"_nm = file, "kind"_nm = kind,
                               "status"_nm = status, "reason"_nm = reason,
                               "line"_nm = line, "pedigrees"_nm = pedigrees,
                               "pictures"_nm = pictures});
  return cpp11::writable::list({"status"_nm = Status(batch.status),
                                "error"_nm = cpp11::r_string(batch.error),
                                "skipped"_nm = skipped, "cases"_nm = cases});
}

}  // namespace quillfern
