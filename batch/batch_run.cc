#include "batch/batch_run.h"

namespace quillfern {

// Placeholder until the batch run is built.
BatchResult RunBatch(const std::string& folderPath, bool, PlatformOperations& platform,
                     const BatchOptions&) {
  BatchResult result;
  if (folderPath.empty()) {
    platform.ShowMessage("Please select a directory");
    result.status = BatchStatus::kNoFolder;
  }
  return result;
}

}  // namespace quillfern
