// The batch run as the R package runs it, and its outcome as the columns of
// the cases table that R users filter, join and plot.
#ifndef QUILLFERN_RPKG_CASES_TABLE_H_
#define QUILLFERN_RPKG_CASES_TABLE_H_

#include <cpp11.hpp>
#include <ostream>
#include <string>

#include "batch/batch_run.h"

namespace quillfern {

struct PackageRun {
  std::string folder;  // as the user gave it, in UTF-8
  bool recursive = false;
  std::string encoding;  // empty: the automatic choice
  unsigned jobs = 0;     // reading threads; 0 is one per processor core
  bool keepGoing = false;
};

// Whether "name" is an encoding that case files can be read in.
bool KnownEncoding(const std::string& name);

// Runs the batch on "run", writing the script to "scriptPath" or, when it
// is empty, to "script". The folder is made absolute as the command line
// makes it, so that the script is the command line's byte for byte. Nothing
// is shown or opened. Never throws.
BatchResult RunPackageBatch(const PackageRun& run,
                            const std::string& scriptPath, std::ostream& script,
                            BatchOptions options = {});

// "status" ("done", "folder" when the folder could not be listed, "script"
// when the script could not be written), "error", "skipped" (subfolders
// left out) and "cases": the table's columns, one row per listed file (the
// listing's own entry is no file of the user's and is left out).
cpp11::writable::list BatchList(const BatchResult& batch);

}  // namespace quillfern

#endif  // QUILLFERN_RPKG_CASES_TABLE_H_
