// Whether the files a run is asked to write would destroy what it reads or
// each other: an output that is one of the run's case files, or the same
// file as another output. Looked at before anything is written.
#ifndef QUILLFERN_BATCH_OUTPUT_CLASH_H_
#define QUILLFERN_BATCH_OUTPUT_CLASH_H_

#include <string>
#include <vector>

namespace quillfern {

struct NamedOutput {
  std::string name;  // how the user named it: "--output", "report", ...
  std::string path;  // bytes as in os/path_bytes.h
};

// Empty when every output in "outputs" may be written; otherwise what is
// wrong, for a message: the first output that is a case file the run over
// "folder" (with "recursive") lists, or that is the same file as an
// output before it. Files are told apart by what they are (a link, another
// spelling or a hard link to a case file is that case file), and outputs
// that do not exist yet by their absolute, lexically normal paths. Only
// looks; never throws.
std::string FindOutputClash(const std::string& folder, bool recursive,
                            const std::vector<NamedOutput>& outputs);

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_OUTPUT_CLASH_H_
