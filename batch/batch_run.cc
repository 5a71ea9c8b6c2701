#include "batch/batch_run.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/sha256.h"
#include "batch/case_list_reader.h"
#include "batch/case_outcome.h"
#include "batch/case_paths.h"
#include "batch/folder_listing.h"
#include "batch/keep_going.h"
#include "batch/script_file.h"
#include "batch/script_text.h"
#include "batch/script_writer.h"
#include "casefile/text_encoding.h"
#include "convert/case_file.h"
#include "os/path_bytes.h"

namespace quillfern {

namespace {

constexpr char kSeparator =
    static_cast<char>(std::filesystem::path::preferred_separator);

constexpr const char* kNoFolderMessage = "Please select a directory";
constexpr const char* kInformationMessage =
    "This will create an R-script that may be executed to create pedigree "
    "pictures for all Kestrova files in the selected directory\n\n"
    "Use the source option in R to run the script or simply copy the "
    "contents to an R window";

std::string ScriptNotWritable(const std::string& scriptPath,
                              const std::string& reason) {
  if (scriptPath.empty())
    return "The command script cannot be written: " + reason;
  return "The command script \"" + scriptPath +
         "\" cannot be written: " + reason;
}

// The front end shows "message": the dialog in a box, the command line on
// its error stream.
BatchResult& Fail(BatchResult& result, BatchStatus status,
                  std::string message) {
  result.status = status;
  result.error = std::move(message);
  return result;
}

// Makes the names of a case's paths fit for the script, which carries text
// as UTF-8: a file name in another encoding is read like case text, but a
// folder is where R must go, and R reaches a folder only by a name it can
// read as UTF-8.
bool ScriptNames(const CaseEncoding& encoding, CasePaths* paths,
                 Rejection* rejection) {
  if (!IsValidUtf8(paths->caseFolder)) {
    *rejection = {RejectReason::kFolderNotUtf8, 0};
    return false;
  }
  std::string decoded;
  const std::optional<std::string_view> fileBase =
      DecodeCaseText(paths->fileBase, encoding, &decoded);
  if (!fileBase) {
    *rejection = {RejectReason::kCannotOpen, 0};
    return false;
  }
  paths->fileBase = std::string(*fileBase);
  return true;
}

// Digests a case file's bytes, a large one on a thread of its own while
// the case is checked, where more than one reading thread is allowed: on a
// huge case the digest costs about a fifth of the whole conversion.
class CaseDigest {
 public:
  explicit CaseDigest(bool apart) : apart_(apart) {}
  CaseDigest(const CaseDigest&) = delete;
  CaseDigest& operator=(const CaseDigest&) = delete;
  ~CaseDigest() { Join(); }

  // Starts on "bytes", which must stay unchanged until Finish() returns.
  void Start(std::string_view bytes) {
    bytes_ = bytes;
    if (!apart_ || bytes.size() < kApartFrom) return;
    try {
      thread_ = std::thread([this] { Digest(); });
    } catch (const std::system_error&) {
      // Digested by Finish() instead.
    }
  }

  // The hex digest of "bytes": the one Start() began, once it is done, or
  // made here.
  std::string Finish(std::string_view bytes) {
    Join();
    if (!done_ || bytes.data() != bytes_.data() ||
        bytes.size() != bytes_.size()) {
      bytes_ = bytes;
      Digest();
      if (!done_) throw std::bad_alloc();
    }
    return std::move(hex_);
  }

 private:
  // Smaller files are digested in less time than a thread takes to start.
  static constexpr std::size_t kApartFrom = std::size_t{1} << 20;

  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  void Digest() noexcept {
    done_ = false;
    try {
      Sha256 digest;
      digest.Add(bytes_);
      hex_ = digest.HexDigest();
      done_ = true;
    } catch (const std::exception&) {
      // Only memory can run out; Finish() says so.
    }
  }

  const bool apart_;
  std::string_view bytes_;
  std::thread thread_;
  std::string hex_;
  bool done_ = false;
};

// The loop over the case list. Each case is read and checked in full
// (on worker threads, ahead of this loop) before anything of it is written,
// so a rejected case writes nothing; everything else happens here, on the
// calling thread, in listing order.
void ConvertCaseList(const std::vector<std::string>& caseList,
                     const std::string& folderPath, bool includeSubdirectories,
                     const BatchOptions& options, ScriptWriter& out,
                     BatchResult& result) {
  const std::size_t total = caseList.size();
  const unsigned jobs =
      options.jobs == 0 ? CaseListReader::DefaultJobs() : options.jobs;
  const auto read = [&](std::size_t i, CaseScratch& scratch,
                        CaseReadResult* read) {
    const std::string& entry = caseList[i];
    // Bare names are opened in the chosen folder without changing the
    // process's working directory, which belongs to the host program.
    const std::string caseFilePath =
        includeSubdirectories
            ? entry
            : BytesFromPath(PathFromBytes(folderPath) / PathFromBytes(entry));
    if (!read->content) read->content = std::make_unique<CaseContent>();
    // Digested from the very bytes converted, while they are checked.
    CaseDigest digest(jobs > 1);
    read->converted =
        ReadCaseFile(caseFilePath, options.maxCaseOutput, options.caseEncoding,
                     scratch, read->content.get(), &read->rejection,
                     [&digest, &scratch] { digest.Start(scratch.bytes); });
    read->digested = scratch.read;
    if (scratch.read) {
      read->size = scratch.bytes.size();
      read->sha256 = digest.Finish(scratch.bytes);
    }
    scratch.ReleaseLarge();
    if (!read->converted) read->content.reset();
  };
  CaseListReader reader(total, jobs, read);
  std::size_t fileTotal = total;
  if (options.onEntry) {
    for (const std::string& entry : caseList)
      if (IsListingFileEntry(folderPath, entry, includeSubdirectories))
        --fileTotal;
  }
  std::size_t fileNumber = 0;
  for (std::size_t i = 0; i < total; ++i) {
    const std::string& entry = caseList[i];
    CaseReadResult read = reader.TakeNext();
    bool converted = read.converted;
    Rejection rejection = read.rejection;
    CasePaths paths;
    if (converted) {
      paths =
          SplitCasePath(folderPath, entry, includeSubdirectories, kSeparator);
      converted = ScriptNames(options.caseEncoding, &paths, &rejection);
    }
    CaseOutcome outcome =
        MakeCaseOutcome(folderPath, entry, includeSubdirectories, rejection,
                        paths, converted ? read.content.get() : nullptr);
    outcome.digested = read.digested;
    outcome.size = read.size;
    outcome.sha256 = std::move(read.sha256);
    if (converted) {
      ++result.converted;
      outcome.sectionBegin = out.position();
      WriteCaseSection(out, i + 1, total, paths, *read.content,
                       &outcome.drawingBegin);
      outcome.sectionEnd = out.position();
    }
    if (options.onEntry) {
      EntryReport report;
      report.number = i + 1;
      report.total = total;
      report.entry = entry;
      report.converted = converted;
      report.isDvi = outcome.isDvi;
      report.pedigreeCount = outcome.pedigreeCount;
      report.rejection = rejection;
      report.listingFile = outcome.listingFile;
      if (!outcome.listingFile) {
        report.fileNumber = ++fileNumber;
        report.fileTotal = fileTotal;
      }
      options.onEntry(report);
    }
    result.cases.push_back(std::move(outcome));
    reader.GiveBack(std::move(read.content));
  }
}

BatchResult Run(const std::string& folderPath, bool includeSubdirectories,
                PlatformOperations& platform, const BatchOptions& options) {
  BatchResult result;
  if (folderPath.empty()) {
    platform.ShowMessage(kNoFolderMessage, MessageSeverity::kWarning);
    result.status = BatchStatus::kNoFolder;
    return result;
  }
  platform.ShowMessage(
      options.information.empty() ? kInformationMessage : options.information,
      MessageSeverity::kInformation);

  if (!options.scriptStream) {
    std::optional<std::string> scriptPath = platform.AskSavePath();
    if (!scriptPath) {
      result.status = BatchStatus::kCancelled;
      return result;
    }
    result.scriptPath = std::move(*scriptPath);
  }
  result.started = std::chrono::system_clock::now();
  result.folder = folderPath;
  result.includeSubdirectories = includeSubdirectories;

  // The folder is listed before the script is touched, so that a folder
  // that cannot be read leaves an existing script as it was.
  FolderListing listing;
  std::string error;
  if (!ListFolder(folderPath, includeSubdirectories, &listing, &error))
    return Fail(result, BatchStatus::kFolderNotListable, error);
  result.skippedFolders = std::move(listing.skippedFolders);

  std::vector<std::string> caseList;
  for (std::string& line : listing.lines) {
    if (IsCaseListEntry(line)) caseList.push_back(std::move(line));
  }
  listing.lines.clear();
  result.total = static_cast<int>(caseList.size());
  result.cases.reserve(caseList.size());

  ScriptFile scriptFile;
  std::optional<ScriptWriter> writer;
  if (options.scriptStream) {
    writer.emplace(*options.scriptStream);
  } else {
    if (!scriptFile.Open(result.scriptPath, &error)) {
      // No case is read, but the entries are known, and with them which
      // one is the listing's own: the count of the user's files holds.
      for (const std::string& entry : caseList) {
        result.cases.push_back(MakeCaseOutcome(
            folderPath, entry, includeSubdirectories, {}, {}, nullptr));
      }
      return Fail(result, BatchStatus::kScriptNotWritable,
                  ScriptNotWritable(result.scriptPath, error));
    }
    writer.emplace(scriptFile.file());
  }

  WriteScriptHeader(*writer);
  if (options.keepGoing) writer->Write(KeepGoingLines());
  result.headerEnd = writer->position();
  ConvertCaseList(caseList, folderPath, includeSubdirectories, options, *writer,
                  result);
  result.tailBegin = writer->position();
  if (options.keepGoing) writer->Write(KeepGoingEndLines());

  if (!writer->Flush()) {
    return Fail(
        result, BatchStatus::kScriptNotWritable,
        ScriptNotWritable(result.scriptPath, writer->error().message()));
  }
  if (!options.scriptStream) {
    if (!scriptFile.Commit(&error)) {
      return Fail(result, BatchStatus::kScriptNotWritable,
                  ScriptNotWritable(result.scriptPath, error));
    }
    if (options.openScript)
      result.scriptNotOpened = !platform.OpenDocument(result.scriptPath);
  }
  return result;
}

}  // namespace

BatchResult RunBatch(const std::string& folderPath, bool includeSubdirectories,
                     PlatformOperations& platform,
                     const BatchOptions& options) {
  try {
    return Run(folderPath, includeSubdirectories, platform, options);
  } catch (const std::exception& e) {
    // Only memory can run out here; the temporary script is gone by now.
    BatchResult result;
    Fail(result, BatchStatus::kScriptNotWritable,
         ScriptNotWritable("", e.what()));
    return result;
  }
}

int CaseFileCount(const BatchResult& batch) {
  int files = batch.total;
  for (const CaseOutcome& entry : batch.cases) {
    if (entry.listingFile) --files;
  }
  return files < 0 ? 0 : files;
}

}  // namespace quillfern
