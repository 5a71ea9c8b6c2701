// The batch run: from a folder of case files to the finished command script.
#ifndef QUILLFERN_BATCH_BATCH_RUN_H_
#define QUILLFERN_BATCH_BATCH_RUN_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/platform_operations.h"
#include "casefile/rejection.h"
#include "casefile/text_encoding.h"
#include "ordinary/pedigree_statements.h"

namespace quillfern {

// What became of one entry of the case list.
struct EntryReport {
  std::size_t number = 0;  // position in the case list, from 1
  std::size_t total = 0;   // entries of the case list
  // The same among the user's files, the listing's own entry left out:
  // what a person counts in the folder. 0 for the listing's entry.
  std::size_t fileNumber = 0;
  std::size_t fileTotal = 0;
  std::string_view entry;  // the listing line: a bare name or a full path
  bool converted = false;
  bool isDvi = false;
  // Pedigrees of an ordinary case, reference families of a DVI case.
  std::size_t pedigreeCount = 0;
  Rejection rejection;  // why it did not convert
  // The listing file's own entry, which names no file of the user's.
  bool listingFile = false;
};

// A picture that the script draws.
struct ExpectedPicture {
  std::string folder;  // the picture folder, as the script names it to R
  std::string file;    // the file name the script passes to png()
  std::string title;   // the title drawn on it
  // A DVI family whose links name its missing person both a father and a
  // mother: the missing person is drawn female, as the case file reads.
  bool missingPersonLinksDisagree = false;
};

// What became of one entry of the case list, kept for the report.
struct CaseOutcome {
  std::string path;  // relative to the chosen folder, "/" between names
  // The listing's own "fileNames.txt" entry: it keeps its place in the
  // numbering but names no file of the user's (unless one exists).
  bool listingFile = false;
  bool converted = false;
  bool isDvi = false;
  std::size_t pedigreeCount = 0;  // pedigrees, or families of a DVI case
  Rejection rejection;
  std::vector<ExpectedPicture> pictures;  // in the script's order
  // Where the case's section lies in the written script, as byte offsets
  // [sectionBegin, sectionEnd); all 0 for a case that was not written.
  // From drawingBegin on, after the line that names the case's folder, the
  // section holds what draws its pictures.
  std::size_t sectionBegin = 0;
  std::size_t drawingBegin = 0;
  std::size_t sectionEnd = 0;
  // The case file's bytes as conversion read them: what its statements,
  // and so its pictures, came from, whatever became of the file since. The
  // provenance and every picture's stamp name these. "digested" is false
  // when conversion did not read the whole file (it could not be opened, or
  // did not start like a case file) or the run never read it.
  bool digested = false;
  std::uintmax_t size = 0;
  std::string sha256;  // 64 lower-case hexadecimal digits
};

struct BatchOptions {
  // Adds R lines after the script header so that a pedigree the R package
  // refuses is reported and the script goes on with the next picture.
  bool keepGoing = false;

  // When set, the script is written to this stream as the run goes: no save
  // path is asked for and nothing is opened at the end. The stream must
  // stay open for the run.
  std::ostream* scriptStream = nullptr;

  // False: the finished script is not handed to be opened (a drawing run
  // opens its report instead).
  bool openScript = true;

  // The encoding of case files (and, where the system gives names as bytes,
  // of case file names) that are not valid UTF-8.
  CaseEncoding caseEncoding;

  // The most bytes of statements one case may have; a case that would have
  // more is rejected as too large before any of it is written.
  std::size_t maxCaseOutput = kMaxStatementsSize;

  // Worker threads that read and check the case files ahead of the script
  // writing; 0 is one per processor core, 1 reads them on the calling
  // thread. The script is the same whatever the number.
  unsigned jobs = 0;

  // Called once per entry of the case list, in order, after its conversion,
  // on the thread that called RunBatch.
  std::function<void(const EntryReport&)> onEntry;

  // The message shown before the save prompt. Empty: the one for a script
  // that the user runs in R, which says how to do that.
  std::string information;
};

enum class BatchStatus {
  kDone,               // the script was written (and handed to be opened)
  kNoFolder,           // the folder text was empty
  kCancelled,          // the save prompt was cancelled
  kFolderNotListable,  // nothing was written
  kScriptNotWritable,  // nothing was written or opened
};

struct BatchResult {
  BatchStatus status = BatchStatus::kDone;
  int total = 0;           // entries of the case list
  int converted = 0;       // entries that converted
  std::string scriptPath;  // empty when the script went to a stream
  std::string folder;      // the folder as RunBatch was given it
  bool includeSubdirectories = false;  // as RunBatch was given it
  // For the two failure statuses, a message naming the folder or the script
  // path; the front end shows it (RunBatch does not).
  std::string error;
  // Subfolders that could not be read; their case files were left out.
  std::vector<std::string> skippedFolders;
  // Every entry of the case list, in order.
  std::vector<CaseOutcome> cases;
  // The script's framing, as byte offsets: the header (with the keep-going
  // lines, when written) is [0, headerEnd), the closing lines
  // [tailBegin, end of the script).
  std::size_t headerEnd = 0;
  std::size_t tailBegin = 0;
  // The script was handed to the system to be opened and the system had no
  // program for it.
  bool scriptNotOpened = false;
  // When the run itself began: after the information message and the save
  // prompt, however long a person took over them. Unset (the clock's
  // epoch) for a run that ended before.
  std::chrono::system_clock::time_point started;
};

// The "Create file" command: checks the folder text, shows the information
// message, asks for the save path, lists the folder, converts every case
// file and writes the command script, then opens it. Reaches the user and
// the system only through "platform". A folder that cannot be listed or a
// script that cannot be written ends the run with "error" set, nothing
// opened and any existing script left as it was. Never throws.
BatchResult RunBatch(const std::string& folderPath, bool includeSubdirectories,
                     PlatformOperations& platform,
                     const BatchOptions& options = {});

// The user's files among the entries of the case list: "total" without the
// listing's own entry. Every summary of a run counts these.
int CaseFileCount(const BatchResult& batch);

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_BATCH_RUN_H_
