#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>
#include <system_error>

#include "batch/batch_run.h"
#include "casefile/path_bytes.h"
#include "casefile/rejection.h"
#include "casefile/text_encoding.h"
#include "cli/cli_platform.h"

namespace quillfern {

namespace {

constexpr const char* kProgram = "quillfern-cli";
constexpr const char* kVersion = "quillfern-cli 1.0";

struct Arguments {
  std::string folder;
  std::string output;
  bool recursive = false;
  bool verbose = false;
  bool keepGoing = false;
  std::string caseEncoding;
};

// The script names each case's folder for R, which changes its working
// directory from case to case, so the folder must be absolute; a folder
// picker would give it so too.
std::string AbsoluteFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path absolute = fs::absolute(PathFromBytes(folder), ec);
  if (ec) return folder;
  const fs::path normal = absolute.lexically_normal();
  std::string text = BytesFromPath(normal);
  const std::size_t rootLength = BytesFromPath(normal.root_path()).size();
  while (text.size() > rootLength &&
         text.back() == static_cast<char>(fs::path::preferred_separator)) {
    text.pop_back();
  }
  return text;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void ReportEntry(const EntryReport& entry, std::ostream& report) {
  // The listing file's entry only holds a place in the script's numbering;
  // there is no such file to report on.
  if (entry.listingFile) return;
  report << '[' << entry.number << '/' << entry.total << "] " << entry.entry
         << ": ";
  if (!entry.converted) {
    report << "rejected, " << DescribeRejection(entry.rejection) << '\n';
  } else if (entry.isDvi) {
    report << "converted, DVI case, "
           << Counted(entry.pedigreeCount, "family", "families") << '\n';
  } else {
    report << "converted, ordinary case, "
           << Counted(entry.pedigreeCount, "pedigree", "pedigrees") << '\n';
  }
}

int Run(const Arguments& arguments, std::ostream& out, std::ostream& report) {
  CliPlatform platform(arguments.output);
  BatchOptions options;
  options.keepGoing = arguments.keepGoing;
  if (!arguments.caseEncoding.empty())
    options.caseEncoding = *CaseEncoding::Named(arguments.caseEncoding);
  if (arguments.output.empty()) options.scriptStream = &out;
  if (arguments.verbose) {
    options.onEntry = [&report](const EntryReport& entry) {
      ReportEntry(entry, report);
    };
  }

  const BatchResult result = RunBatch(AbsoluteFolder(arguments.folder),
                                      arguments.recursive, platform, options);

  for (const std::string& folder : result.skippedFolders) {
    report << kProgram << ": warning: the folder \"" << folder
           << "\" could not be read; its case files are left out\n";
  }
  const std::string converted = std::to_string(result.converted) + " of " +
                                std::to_string(result.total) +
                                " files converted";
  if (result.status != BatchStatus::kDone) {
    if (!result.error.empty())
      report << kProgram << ": " << result.error << '\n';
    report << converted << ", no command script written\n";
    return kExitRunFailed;
  }
  report << converted << ", command script written to "
         << (arguments.output.empty() ? "standard output"
                                      : "\"" + arguments.output + "\"")
         << '\n';
  return kExitDone;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::ostream& out,
                   std::ostream& report) {
  Arguments arguments;
  CLI::App app(
      "Turns a folder of Kestrova case files into one R script that, run in "
      "R with the Kestrova package, draws every pedigree into a PNG picture.",
      kProgram);
  app.set_version_flag("--version", kVersion);
  app.add_flag("-r,--recursive", arguments.recursive,
               "Include the case files of all subfolders");
  app.add_option("-o,--output", arguments.output,
                 "Write the command script to FILE (replaced when complete) "
                 "instead of standard output")
      ->option_text("FILE");
  app.add_flag("--verbose", arguments.verbose,
               "Report every listed file on standard error: converted (with "
               "its pedigree or family count) or rejected, and why");
  app.add_flag("--keep-going", arguments.keepGoing,
               "Add R lines so that a pedigree the R package refuses is "
               "reported and the script goes on");
  app.add_option("--case-encoding", arguments.caseEncoding,
                 "Read case files that are not valid UTF-8 in encoding NAME "
                 "(for example CP1250 or ISO-8859-2) instead of "
                 "Windows-1252")
      ->option_text("NAME")
      ->check(
          [](const std::string& name) {
            return CaseEncoding::Named(name)
                       ? std::string()
                       : "unknown encoding \"" + name + "\"";
          },
          "");
  app.add_option("FOLDER", arguments.folder, "The folder of case files")
      ->required();
  app.footer(
      "Exit status: 0 when the script was written, 1 when the folder could "
      "not be listed or the script could not be written, 2 for bad "
      "arguments.");

  try {
    app.parse(argc, argv);
    if (arguments.folder.empty())
      throw CLI::ValidationError("FOLDER", "must not be empty");
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, report) == 0 ? kExitDone : kExitUsage;
  }
  return Run(arguments, out, report);
}

}  // namespace quillfern
