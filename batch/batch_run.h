// The batch run: from a folder of case files to the finished command script.
#ifndef QUILLFERN_BATCH_BATCH_RUN_H_
#define QUILLFERN_BATCH_BATCH_RUN_H_

#include <string>

#include "batch/platform_operations.h"

namespace quillfern {

struct BatchOptions {
  // Adds R lines after the script header so that a pedigree the R package
  // refuses is reported and the script goes on with the next picture.
  bool keepGoing = false;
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
  int total = 0;      // entries of the case list
  int converted = 0;  // entries that converted
  std::string scriptPath;
  std::string error;  // the message shown for the two failure statuses
};

// The "Create file" command: checks the folder text, shows the information
// message, asks for the save path, lists the folder, converts every case
// file and writes the command script, then opens it. Reaches the user and
// the system only through "platform". Never throws.
BatchResult RunBatch(const std::string& folderPath, bool includeSubdirectories,
                     PlatformOperations& platform,
                     const BatchOptions& options = {});

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_BATCH_RUN_H_
