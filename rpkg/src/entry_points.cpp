// The functions that the package's R code calls. They check nothing that R
// has checked already and report every failure in the list they return;
// the R code turns it into a condition with a class.
#include <cpp11.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "batch/folder_listing.h"
#include "batch/output_clash.h"
#include "cases_table.h"
#include "drawing_session.h"
#include "report/after_run.h"
#include "report/html_report.h"
#include "report/provenance.h"
#include "report/run_json.h"
#include "review/folder_check.h"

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

// The provenance as R sees it; the case files as three columns.
cpp11::writable::list ProvenanceList(const RunProvenance& provenance) {
  cpp11::writable::strings names, versions, files, digests;
  cpp11::writable::doubles sizes;
  for (const auto& [name, version] : provenance.packageVersions) {
    names.push_back(cpp11::r_string(name));
    versions.push_back(cpp11::r_string(version));
  }
  for (const CaseFileDigest& file : provenance.caseFiles) {
    files.push_back(cpp11::r_string(file.path));
    sizes.push_back(file.read ? static_cast<double>(file.size) : NA_REAL);
    digests.push_back(file.read ? cpp11::r_string(file.sha256)
                                : cpp11::r_string(NA_STRING));
  }
  const auto orNa = [](const std::string& text) {
    return text.empty() ? cpp11::r_string(NA_STRING) : cpp11::r_string(text);
  };
  return cpp11::writable::list(
      {"quillfern_version"_nm = cpp11::r_string(provenance.quillfernVersion),
       "r_state"_nm = cpp11::r_string(provenance.rState),
       "r_version"_nm = orNa(provenance.rVersion), "package"_nm = names,
       "package_version"_nm = versions,
       "operating_system"_nm = cpp11::r_string(provenance.operatingSystem),
       "font"_nm = orNa(provenance.font),
       "started"_nm = cpp11::r_string(provenance.started),
       "ended"_nm = cpp11::r_string(provenance.ended),
       "command"_nm = cpp11::r_string(provenance.command),
       "case_file"_nm = files, "case_size"_nm = sizes,
       "case_sha256"_nm = digests});
}

}  // namespace

[[cpp11::register]] bool qf_encoding_known(std::string name) {
  return KnownEncoding(name);
}

// Empty when the outputs, named "names" in messages, may be written;
// otherwise why not: one is a case file of the run, or two are one file.
[[cpp11::register]] std::string qf_output_clash(std::string folder,
                                                bool recursive,
                                                cpp11::strings names,
                                                cpp11::strings paths) {
  std::vector<NamedOutput> outputs;
  for (R_xlen_t i = 0; i < paths.size(); ++i)
    outputs.push_back({std::string(names[i]), std::string(paths[i])});
  return FindOutputClash(folder, recursive, outputs);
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
[[cpp11::register]] int qf_case_files_below(std::string folder) {
  return static_cast<int>(CaseFilesInSubfolders(folder));
}

[[cpp11::register]] cpp11::list qf_draw(std::string folder, bool recursive,
                                        std::string encoding, int jobs,
                                        bool redraw, std::string script,
                                        std::string report, std::string rscript,
                                        SEXP progress, std::string command,
                                        std::string picture,
                                        std::string size) {
  RunProvenance provenance = BeginProvenance(command);
  // The script that R draws with goes on past a refused pedigree, as the
  // command line's does. "jobs" is both the threads that read the case
  // files and the R processes that draw, as the command line's --jobs is.
  const PackageRun run = Run(folder, recursive, encoding, jobs, true);
  BatchDrawOptions drawOptions;
  drawOptions.draw.rscript = rscript;
  drawOptions.jobs = run.jobs;
  drawOptions.redraw = redraw;
  // Checked by kvr_draw(): a word of PictureQualityWord, "fit" or "script".
  if (const auto quality = PictureQualityFromWord(picture))
    drawOptions.draw.picture.quality = *quality;
  drawOptions.draw.picture.fit = size != "script";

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
  AfterRunRequest request;
  request.reportPath = report;
  request.json = true;
  const AfterRun after = RecordRun(batch, &draw, request, &provenance);
  list.push_back("provenance"_nm = ProvenanceList(provenance));
  list.push_back("json"_nm = cpp11::r_string(after.json));
  if (!report.empty() && !after.reportWritten) {
    list.push_back("report_error"_nm = cpp11::r_string(after.reportError));
  }
  return list;
}

// Checks the pictures of the folder against what would draw them now with
// "rscript": draws nothing and changes nothing. Writes the script to
// "script" and the report to "report" unless it is empty.
[[cpp11::register]] cpp11::list qf_check(
    std::string folder, bool recursive, std::string encoding, int jobs,
    std::string script, std::string report, std::string rscript,
    std::string command, std::string picture, std::string size) {
  RunProvenance provenance = BeginProvenance(command);
  // The script a drawing run would draw, keep-going lines and all.
  const PackageRun run = Run(folder, recursive, encoding, jobs, true);
  CheckOptions options;
  options.rscript = rscript;
  // Checked by kvr_check(): a word of PictureQualityWord, "fit" or "script".
  if (const auto quality = PictureQualityFromWord(picture))
    options.picture.quality = *quality;
  options.picture.fit = size != "script";

  std::ostringstream unused;
  const BatchResult batch = RunPackageBatch(run, script, unused);
  if (batch.status != BatchStatus::kDone) return BatchList(batch);
  const FolderCheck check = CheckFolderPictures(batch, options);

  cpp11::writable::strings cases, folders, files, paths, states, reasons;
  for (const CheckedPicture& checked : check.pictures) {
    cases.push_back(checked.casePath.empty()
                        ? cpp11::r_string(NA_STRING)
                        : cpp11::r_string(checked.casePath));
    folders.push_back(cpp11::r_string(checked.folder));
    files.push_back(cpp11::r_string(checked.file));
    paths.push_back(
        cpp11::r_string(PicturePathInFolder(batch.folder, checked)));
    states.push_back(
        cpp11::r_string(std::string(PictureStateWord(checked.state))));
    reasons.push_back(checked.reason.empty() ? cpp11::r_string(NA_STRING)
                                             : cpp11::r_string(checked.reason));
  }
  cpp11::writable::list list = BatchList(batch);
  list.push_back(
      "check"_nm = cpp11::writable::list(
          {"file"_nm = cases, "folder"_nm = folders, "picture"_nm = files,
           "path"_nm = paths, "state"_nm = states, "reason"_nm = reasons}));
  list.push_back("summary"_nm = cpp11::r_string(FolderCheckSummary(check)));
  list.push_back("all_current"_nm = cpp11::as_sexp(check.AllCurrent()));
  list.push_back("package_found"_nm = cpp11::as_sexp(check.packageFound));
  list.push_back("check_message"_nm = cpp11::r_string(check.message));
  AfterRunRequest request;
  request.reportPath = report;
  request.json = true;
  request.check = &check;
  const AfterRun after = RecordRun(batch, nullptr, request, &provenance);
  list.push_back("provenance"_nm = ProvenanceList(provenance));
  list.push_back("json"_nm = cpp11::r_string(after.json));
  if (!report.empty() && !after.reportWritten) {
    list.push_back("report_error"_nm = cpp11::r_string(after.reportError));
  }
  return list;
}
