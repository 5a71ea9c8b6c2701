// The parts of a batch run's script that the R processes run: the
// script's header, each case's section and its closing lines, copied from
// the written script into a folder of the run, and the digests of what
// draws each case's pictures.
#ifndef QUILLFERN_DRAWING_SCRIPT_PARTS_H_
#define QUILLFERN_DRAWING_SCRIPT_PARTS_H_

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "drawing/batch_plan.h"
#include "os/run_folder.h"

namespace quillfern {

// The folder of the files the processes run, new in the system's
// temporary folder and removed with them.
class PartFolder {
 public:
  PartFolder() = default;
  PartFolder(const PartFolder&) = delete;
  PartFolder& operator=(const PartFolder&) = delete;

  bool Make();
  // The names are of the form the driver accepts: letters, digits, "-"
  // and "_", then ".R".
  static std::string CaseFile(std::size_t n) {
    return "case-" + std::to_string(n + 1) + ".R";
  }
  static constexpr const char* kHeader = "header.R";
  static constexpr const char* kTail = "tail.R";
  std::filesystem::path File(const std::string& name) const {
    return folder_.File(name);
  }

 private:
  TemporaryRunFolder folder_;
};

// The digest of what draws a case's pictures; empty when the script does
// not hold it.
std::string DrawingDigest(std::ifstream& script, const CaseOutcome& outcome);

// The framing every picture depends on: the script's header with any
// keep-going lines, and the keep-going lines the drawing run loads itself.
bool ReadFraming(std::ifstream& script, const BatchResult& batch,
                 std::string* framing);

// Writes the files the processes run: the header, the section of every
// case to draw (naming each case's file in it) and the closing lines;
// false when it cannot.
bool WriteRunFiles(std::ifstream& script, const BatchResult& batch,
                   std::vector<CaseWork*>& toDraw, const PartFolder& folder);

}  // namespace quillfern

#endif  // QUILLFERN_DRAWING_SCRIPT_PARTS_H_
