// The functions that the package's R code calls. They check nothing that R
// has checked already and report every failure in the list they return;
// the R code turns it into a condition with a class.
#include <cpp11.hpp>
#include <sstream>
#include <streambuf>
#include <string>

#include "cases_table.h"
#include "drawing_session.h"
#include "report/html_report.h"

using namespace quillfern;
using namespace cpp11::literals;

namespace {

// Swallows the script when only the table is wanted.
class NullBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    return count;
  }
};

PackageRun Run(const std::string& folder, bool recursive,
               const std::string& encoding, int jobs, bool keepGoing) {
  PackageRun run;
  run.folder = folder;
  run.recursive = recursive;
  run.encoding = encoding;
  run.jobs = jobs > 0 ? static_cast<unsigned>(jobs) : 0;
  run.keepGoing = keepGoing;
  return run;
}

}  // namespace

[[cpp11::register]] bool qf_encoding_known(std::string name) {
  return KnownEncoding(name);
}

[[cpp11::register]] cpp11::list qf_cases(std::string folder, bool recursive,
                                         std::string encoding, int jobs) {
  NullBuffer nothing;
  std::ostream script(&nothing);
  return BatchList(RunPackageBatch(
      Run(folder, recursive, encoding, jobs, false), "", script));
}

[[cpp11::register]] cpp11::list qf_script(std::string folder, std::string file,
                                          bool recursive, bool keep_going,
                                          std::string encoding, int jobs) {
  std::ostringstream script;
  const BatchResult batch = RunPackageBatch(
      Run(folder, recursive, encoding, jobs, keep_going), file, script);
  cpp11::writable::list list = BatchList(batch);
  if (file.empty()) list.push_back("script"_nm = cpp11::r_string(script.str()));
  return list;
}

// Writes the script to "script", draws it with "rscript" and writes the
// report to "report" unless it is empty. "progress" is an R function of
// (done, expected, current, left), or NULL.
[[cpp11::register]] cpp11::list qf_draw(std::string folder, bool recursive,
                                        std::string encoding, int jobs,
                                        bool redraw, std::string script,
                                        std::string report, std::string rscript,
                                        SEXP progress) {
  // The script that R draws with goes on past a refused pedigree, as the
  // command line's does. "jobs" is both the threads that read the case
  // files and the R processes that draw, as the command line's --jobs is.
  const PackageRun run = Run(folder, recursive, encoding, jobs, true);
  BatchDrawOptions drawOptions;
  drawOptions.draw.rscript = rscript;
  drawOptions.jobs = run.jobs;
  drawOptions.redraw = redraw;

  std::ostringstream unused;
  const BatchResult batch = RunPackageBatch(run, script, unused);
  if (batch.status != BatchStatus::kDone) return BatchList(batch);

  std::function<void(const DrawProgress&)> onProgress;
  if (progress != R_NilValue) {
    const cpp11::function show(progress);
    onProgress = [show](const DrawProgress& p) {
      show(p.done, p.expected, cpp11::r_string(p.current),
           cpp11::r_string(TimeLeftText(p.secondsLeft)));
    };
  }
  const DrawResult draw = DrawFromSession(batch, drawOptions, onProgress);

  cpp11::writable::list list = DrawList(batch, draw);
  std::string reportError;
  if (!report.empty() && !WriteReport(report, batch, &draw, &reportError)) {
    list.push_back("report_error"_nm = cpp11::r_string(reportError));
  }
  return list;
}
