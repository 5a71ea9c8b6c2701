#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/quillfern_version.h"
#include "batch/batch_run.h"
#include "batch/folder_listing.h"
#include "batch/output_clash.h"
#include "batch/script_file.h"
#include "casefile/rejection.h"
#include "casefile/text_encoding.h"
#include "cli/cli_platform.h"
#include "cli/interrupt.h"
#include "cli/progress_printer.h"
#include "drawing/batch_drawing.h"
#include "driver/drawing_run.h"
#include "os/path_bytes.h"
#include "os/run_folder.h"
#include "report/after_run.h"
#include "report/html_report.h"
#include "report/provenance.h"
#include "report/run_json.h"
#include "report/run_summary.h"
#include "review/folder_check.h"

namespace quillfern {

namespace {

constexpr const char* kProgram = "quillfern-cli";
// The largest limit that can still be counted in bytes.
constexpr std::size_t kMaxCaseOutputMib =
    std::numeric_limits<std::size_t>::max() >> 20;

struct Arguments {
  std::string folder;
  std::string output;
  std::string report;
  std::string rscript;
  std::string json;
  bool recursive = false;
  bool verbose = false;
  bool quiet = false;
  bool keepGoing = false;
  std::size_t maxCaseOutputMib = kMaxStatementsSize >> 20;
  unsigned jobs = 0;
  bool draw = false;
  bool check = false;
  bool redraw = false;
  std::string picture;  // empty: "screen"
  std::string size;     // empty: "fit"
  std::string caseEncoding;
  // The command line as given, for the run's provenance.
  std::string command;
};

// Swallows what --quiet leaves out.
class NullBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    return count;
  }
};

// Set by InterruptDrawing(), perhaps from a signal handler. R runs in a
// process group (or job) of its own and does not hear the terminal's
// signals itself: the run ends it.
std::atomic<bool> interrupted{false};
// A signal handler may only touch atomics that are lock-free: with a lock inside, a signal that
// arrives while the lock is held could wait for itself forever.
static_assert(std::atomic<bool>::is_always_lock_free);

// The script names each case's folder for R, which changes its working
// directory from case to case, so the folder must be absolute; a folder
// picker would give it so too.
std::string AbsoluteFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path absolute = fs::absolute(PathFromBytes(folder), ec);
  // Without an absolute form the folder is passed on as given, and it is left to the batch run to
  // deal with it.
  if (ec) return folder;
  const fs::path normal = absolute.lexically_normal();
  std::string text = BytesFromPath(normal);
  // Separators at the end are cut, but not into the root: "/data/cases/" becomes "/data/cases",
  // while "/" has a root length of 1 and stays. On Windows "C:\" stays too, since "C:" alone means
  // the current folder of that drive.
  const std::size_t rootLength = BytesFromPath(normal.root_path()).size();
  while (text.size() > rootLength &&
         text.back() == static_cast<char>(fs::path::preferred_separator)) {
    text.pop_back();
  }
  return text;
}

// Only a count of one takes the singular, so zero gives "0 pictures".
std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void ReportEntry(const EntryReport& entry, std::ostream& report) {
  // The listing file's entry only holds a place in the script's numbering;
  // there is no such file to report on.
  if (entry.listingFile) return;
  report << '[' << entry.fileNumber << '/' << entry.fileTotal << "] "
         << Printable(entry.entry) << ": ";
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

// Counts the pictures with persons the package does not draw; "verbose"
// names them, picture by picture, with the placeholders the package adds.
void ReportAccounts(const DrawResult& draw, bool verbose,
                    std::ostream& report) {
  const PictureAccountCounts counts = CountPictureAccounts(draw);
  if (counts.drawnApart > 0) {
    report << Counted(counts.drawnApart, "picture", "pictures")
           << " with persons drawn apart (no parent or child in the "
              "pedigree)\n";
  }
  if (counts.leftOut > 0) {
    report << Counted(counts.leftOut, "picture", "pictures")
           << " with persons left out (no parent or child in the pedigree), "
              "named in the report\n";
  }
  if (!verbose) return;
  const auto names = [](const std::vector<std::string>& list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i)
      text += (i > 0 ? ", " : "") + Printable(list[i]);
    return text;
  };
  for (const PictureOutcome& picture : draw.pictures) {
    std::vector<std::string> parts;
    if (!picture.drawnApart.empty())
      parts.push_back("drawn apart: " + names(picture.drawnApart));
    if (!picture.leftOut.empty())
      parts.push_back("left out: " + names(picture.leftOut));
    if (picture.noMissingPerson)
      parts.push_back("missing person not drawn: " +
                      std::string(PictureOutcome::kNoMissingPersonText));
    if (!picture.placeholders.empty()) {
      std::string added = "added by the package: ";
      for (std::size_t i = 0; i < picture.placeholders.size(); ++i) {
        const PlaceholderParent& placeholder = picture.placeholders[i];
        added += (i > 0 ? ", " : "") + Printable(placeholder.label) +
                 (placeholder.father ? " (placeholder father of "
                                     : " (placeholder mother of ") +
                 Printable(placeholder.child) + ")";
      }
      parts.push_back(std::move(added));
    }
    if (picture.cutLabels > 0 || picture.overlappingLabels > 0) {
      parts.push_back("labels cut or overlapping: " +
                      (picture.illegible.empty()
                           ? std::to_string(picture.cutLabels) + " cut, " +
                                 std::to_string(picture.overlappingLabels) +
                                 " overlapping"
                           : names(picture.illegible)));
    }
    if (parts.empty()) continue;
    report << "  " << Printable(picture.file) << ": ";
    for (std::size_t i = 0; i < parts.size(); ++i)
      report << (i > 0 ? "; " : "") << parts[i];
    report << '\n';
  }
}

// Names the pictures left over in the run's picture folders, which are
// kept: only the lab knows whether an old picture is still wanted.
void ReportLeftOver(const std::string& folder,
                    const std::vector<LeftOverPicture>& leftOver,
                    std::ostream& report) {
  if (leftOver.empty()) return;
  report << LeftOverText(leftOver) << " (kept):\n";
  for (const LeftOverPicture& left : leftOver) {
    CheckedPicture picture;
    picture.folder = left.folder;
    picture.file = left.file;
    report << "  " << Printable(PicturePathInFolder(folder, picture)) << '\n';
  }
}

PictureChoice Picture(const Arguments& arguments) {
  PictureChoice choice;
  if (const auto quality = PictureQualityFromWord(arguments.picture))
    choice.quality = *quality;
  // The option accepts just "fit" and "script", so anything but "script", the empty default
  // included, means fit.
  choice.fit = arguments.size != "script";
  return choice;
}

// Runs R on the written script; returns the exit code for its outcome.
int Draw(const Arguments& arguments, const BatchResult& batch,
         std::ostream& report, bool reportIsTerminal, int columns,
         DrawResult* draw) {
  int expected = 0;
  for (const CaseOutcome& outcome : batch.cases)
    expected += static_cast<int>(outcome.pictures.size());
  // Quiet: no progress at all, only what the run ends with.
  NullBuffer nothing;
  std::ostream silent(&nothing);
  ProgressPrinter printer(batch, arguments.quiet ? silent : report,
                          reportIsTerminal && !arguments.quiet, columns);
  BatchDrawOptions options;
  options.draw.rscript = arguments.rscript;
  options.jobs = arguments.jobs;
  options.redraw = arguments.redraw;
  options.draw.picture = Picture(arguments);
  *draw = DrawBatchPictures(
      batch, options,
      [&printer](const DrawProgress& progress) { printer(progress); },
      interrupted);
  printer.Finish();

  std::size_t drawn = 0;
  std::size_t refused = 0;
  std::size_t unchanged = 0;
  std::size_t illegible = 0;
  for (const PictureOutcome& picture : draw->pictures) {
    if (picture.drawn) ++drawn;
    if (picture.refused) ++refused;
    if (picture.unchanged) ++unchanged;
    if (picture.cutLabels > 0 || picture.overlappingLabels > 0) ++illegible;
  }
  if (draw->status != DrawStatus::kRMissing &&
      draw->status != DrawStatus::kPackageMissing) {
    if (const std::string allCurrent = AllCurrentText(*draw);
        !allCurrent.empty()) {
      report << allCurrent;
    } else {
      report << drawn << " of " << Counted(expected, "picture", "pictures")
             << " drawn";
      if (unchanged > 0) report << " (" << unchanged << " unchanged)";
    }
    if (refused > 0) {
      report << ", " << Counted(refused, "pedigree", "pedigrees")
             << " refused by the Kestrova package and drawn the keep-going "
                "way";
    }
    if (illegible > 0) {
      report << ", " << Counted(illegible, "picture", "pictures")
             << " with labels cut by the edge or overlapping";
    }
    report << '\n';
    if (!arguments.quiet) ReportAccounts(*draw, arguments.verbose, report);
    ReportLeftOver(batch.folder, draw->leftOver, report);
  }
  switch (draw->status) {
    case DrawStatus::kDone:
      return kExitDone;
    case DrawStatus::kRMissing:
    case DrawStatus::kPackageMissing:
      report << kProgram << ": " << Printable(draw->message) << '\n';
      return kExitRMissing;
    case DrawStatus::kRFailed:
    case DrawStatus::kCancelled:
      report << kProgram << ": " << Printable(draw->message) << '\n';
      return kExitRFailed;
  }
  return kExitRFailed;
}

// Checks every picture of the written script, as sha256sum --check
// prints: one line per picture on "lines", the summary on "report".
// Returns the exit code.
int Check(const Arguments& arguments, const BatchResult& batch,
          std::ostream& lines, std::ostream& report, FolderCheck* check) {
  CheckOptions options;
  options.rscript = arguments.rscript;
  options.picture = Picture(arguments);
  *check = CheckFolderPictures(batch, options, &interrupted);
  for (const CheckedPicture& picture : check->pictures) {
    // As sha256sum --check --quiet: only what is not as it should be.
    if (arguments.quiet && picture.state == PictureState::kCurrent) continue;
    lines << Printable(PicturePathInFolder(batch.folder, picture)) << ": "
          << PictureStateWord(picture.state);
    if (!picture.reason.empty())
      lines << " (" << Printable(picture.reason) << ')';
    lines << '\n';
  }
  lines << std::flush;
  report << FolderCheckSummary(*check) << '\n';
  if (!check->packageFound) {
    report << kProgram << ": " << Printable(check->message) << '\n';
    return kExitRMissing;
  }
  return check->AllCurrent() ? kExitDone : kExitNotCurrent;
}

// A command line as a person would type it again: arguments with blanks,
// quotes or other special characters in single quotes.
std::string CommandText(int argc, const char* const* argv) {
  // Starts with the fixed program name instead of argv[0], which keeps the path the program was
  // started by out of the text. The loop begins after argv[0] for the same reason.
  std::string text = kProgram;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    text += ' ';
    // An empty argument is not plain: it must appear as '' or it would vanish from the line.
    // Anything outside the list, such as a blank or a byte of a non-ASCII letter, also leads to
    // quotes.
    const bool plain =
        !argument.empty() &&
        argument.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
            "-_./:=,+@%") == std::string_view::npos;
    if (plain) {
      text += argument;
      continue;
    }
    text += '\'';
    for (const char c : argument) {
      // A POSIX shell allows no single quote inside single quotes, so the quotes are closed, an
      // escaped one is added and they are opened again: it's becomes 'it'\''s'.
      if (c == '\'')
        text += "'\\''";
      else
        text += c;
    }
    text += '\'';
  }
  return text;
}

// Writes the run's JSON document to "path", or to "out" for "-".
bool WriteJson(const std::string& path, const std::string& json,
               std::ostream& out, std::string* error) {
  if (json.empty()) {
    *error = "out of memory";
    return false;
  }
  if (path == "-") {
    out << json << std::flush;
    if (out) return true;
    *error = "standard output refused it";
    return false;
  }
  ScriptFile file;
  return file.Open(path, error) && file.Write(json, error) &&
         file.Commit(error);
}

int Run(const Arguments& arguments, std::ostream& out, std::ostream& report,
        bool reportIsTerminal, int columns) {
  RunProvenance provenance = BeginProvenance(arguments.command);
  // Options that only the drawing uses do nothing without it; say so
  // rather than let someone believe they took effect.
  if (!arguments.draw) {
    for (const auto& [given, name] :
         {std::pair{arguments.redraw, "--redraw"},
          std::pair{!arguments.rscript.empty() && !arguments.check,
                    "--rscript"},
          std::pair{!arguments.picture.empty() && !arguments.check,
                    "--picture"},
          std::pair{!arguments.size.empty() && !arguments.check, "--size"}}) {
      if (given) {
        report << kProgram << ": warning: " << name
               << " does nothing without --draw\n";
      }
    }
  }
  // A drawing's script and report go by default where the lab keeps the
  // case, beside its pictures, as the dialogs propose: a temporary folder
  // would lose them at the next start of the machine.
  std::string scriptPath = arguments.output;
  if (arguments.draw && scriptPath.empty()) {
    scriptPath = BytesFromPath(PathFromBytes(AbsoluteFolder(arguments.folder)) /
                               "Rcommands.R");
  }
  // An output that would replace a case file of the run, or another
  // output, is refused before anything is written.
  std::vector<NamedOutput> outputs;
  if (!arguments.output.empty())
    outputs.push_back({"--output", arguments.output});
  else if (!scriptPath.empty())
    outputs.push_back({"the script", scriptPath});
  if (!arguments.report.empty())
    outputs.push_back({"--report", arguments.report});
  else if (arguments.draw)
    outputs.push_back({"the report", ReportPathFor(scriptPath)});
  if (!arguments.json.empty() && arguments.json != "-")
    outputs.push_back({"--json", arguments.json});
  if (const std::string clash = FindOutputClash(
          AbsoluteFolder(arguments.folder), arguments.recursive, outputs);
      !clash.empty()) {
    report << kProgram << ": " << Printable(clash) << "; nothing was written\n";
    return kExitUsage;
  }
  // A check changes nothing in the lab's folders: its script, unless
  // placed, goes to a folder of its own that goes with the run.
  TemporaryRunFolder checkFolder;
  if (arguments.check && scriptPath.empty()) {
    std::string error;
    if (!checkFolder.Make("quillfern-check-", &error)) {
      report << kProgram
             << ": no folder for the command script can be made in the "
                "temporary folder: "
             << error << '\n';
      return kExitRunFailed;
    }
    scriptPath = BytesFromPath(checkFolder.path() / "Rcommands.R");
  }
  CliPlatform platform(scriptPath);
  BatchOptions options;
  // The script that R draws with is the one left for the user: it goes on
  // past a refused pedigree just the same.
  options.keepGoing = arguments.keepGoing || arguments.draw || arguments.check;
  options.maxCaseOutput = arguments.maxCaseOutputMib << 20;
  options.jobs = arguments.jobs;
  if (!arguments.caseEncoding.empty())
    options.caseEncoding = *CaseEncoding::Named(arguments.caseEncoding);
  if (scriptPath.empty()) options.scriptStream = &out;
  if (arguments.verbose) {
    options.onEntry = [&report](const EntryReport& entry) {
      ReportEntry(entry, report);
    };
  }

  const std::string folder = AbsoluteFolder(arguments.folder);
  const BatchResult result =
      RunBatch(folder, arguments.recursive, platform, options);

  int code = kExitDone;
  DrawResult draw;
  bool drew = false;
  FolderCheck check;
  bool checked = false;
  // Once the run is over: the report, when there is one, and then the
  // JSON document, written whatever became of the run, last, with the exit
  // status it ends with.
  const auto finish = [&](int status, const std::string& reportPath) {
    AfterRunRequest request;
    request.reportPath = reportPath;
    request.json = !arguments.json.empty();
    request.check = checked ? &check : nullptr;
    request.exitStatus = [status](bool reportFailed) {
      return reportFailed && status == kExitDone ? kExitRunFailed : status;
    };
    const AfterRun after =
        RecordRun(result, drew ? &draw : nullptr, request, &provenance);
    if (after.reportWritten) {
      report << "report written to \"" << Printable(reportPath) << "\"\n";
    } else if (!reportPath.empty()) {
      report << kProgram << ": " << Printable(after.reportError) << '\n';
    }
    status = after.exitStatus;
    if (!request.json) return status;
    std::string error;
    if (!WriteJson(arguments.json, after.json, out, &error)) {
      report << kProgram << ": the JSON outcome \"" << Printable(arguments.json)
             << "\" cannot be written: " << Printable(error) << '\n';
      if (status == kExitDone || status == kExitNothingToConvert ||
          status == kExitNoneConverted)
        return kExitRunFailed;
    }
    return status;
  };

  for (const std::string& skipped : result.skippedFolders) {
    report << kProgram << ": warning: the folder \"" << Printable(skipped)
           << "\" could not be read; its case files are left out\n";
  }
  const std::string converted = std::to_string(result.converted) + " of " +
                                std::to_string(CaseFileCount(result)) +
                                " files converted";
  if (result.status != BatchStatus::kDone) {
    if (!result.error.empty())
      report << kProgram << ": " << Printable(result.error) << '\n';
    // When the script could not be written, the count would only say how
    // far the run got before it stopped, not how the case files are.
    if (result.status == BatchStatus::kScriptNotWritable)
      report << "no command script written\n";
    else
      report << converted << ", no command script written\n";
    return finish(kExitRunFailed, std::string());
  }
  report << converted << ", command script written to "
         << (scriptPath.empty() ? "standard output"
                                : "\"" + Printable(scriptPath) + "\"")
         << '\n';
  if (NothingConverted(result)) {
    // Where nothing converted, the subfolders may hold what was meant.
    constexpr std::string_view kAdvice = "add --recursive to convert them";
    const std::size_t below =
        arguments.recursive ? 0 : CaseFilesInSubfolders(folder);
    if (CaseFileCount(result) == 0) {
      report << kProgram << ": warning: "
             << Printable(NoCaseFilesText(result, below, kAdvice)) << '\n';
      code = kExitNothingToConvert;
    } else {
      // Nothing for R to draw: it is not started. With --verbose every
      // file's reason has been named already.
      report << kProgram << ": " << NoneConvertedText(result)
             << (arguments.verbose ? "\n" : ":\n");
      if (!arguments.verbose) {
        for (const std::string& line :
             FirstRejections(result, kRejectionsShown))
          report << "  " << Printable(line) << '\n';
      }
      const auto rejected = static_cast<std::size_t>(CaseFileCount(result));
      if (rejected > kRejectionsShown && !arguments.verbose) {
        report << "  and " << rejected - kRejectionsShown
               << " more (--verbose names each with its reason)\n";
      }
      if (below > 0) report << "  " << SubfolderHint(below, kAdvice) << '\n';
      code = kExitNoneConverted;
    }
  }

  // Heard from the start of the drawing to the written report, so that
  // a console that closes waits for both.
  std::optional<InterruptWatch> watch;
  if (arguments.draw && code == kExitDone) {
    interrupted = false;
    watch.emplace();
    code = Draw(arguments, result, report, reportIsTerminal, columns, &draw);
    drew = true;
  }
  if (arguments.check && code == kExitDone) {
    // The lines are the output, unless the JSON document is.
    code = Check(arguments, result, arguments.json == "-" ? report : out,
                 report, &check);
    checked = true;
  }
  std::string reportPath = arguments.report;
  if (reportPath.empty() && arguments.draw)
    reportPath = ReportPathFor(scriptPath);
  return finish(code, reportPath);
}

// "text" (the help) with every line longer than "width" broken at blanks:
// an option's description goes on below itself, lined up, and other text
// below its own start. A word longer than the line stays whole.
std::string WrapToWidth(const std::string& text, std::size_t width) {
  std::string wrapped;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.size() <= width) {
      wrapped.append(line);
      wrapped += '\n';
      continue;
    }
    // Where the continuation lines start: an option's description (after
    // two or more blanks behind its name), or the line's own indent.
    std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos) indent = 0;
    const std::size_t gap = line.find("  ", indent);
    if (indent > 0 && gap != std::string_view::npos) {
      const std::size_t description = line.find_first_not_of(' ', gap);
      if (description != std::string_view::npos && description + 20 <= width)
        indent = description;
    }
    // The option's name and the blanks before its description (or the
    // line's own indent) are kept; the words after them are wrapped.
    wrapped.append(line.substr(0, indent));
    std::size_t column = indent;
    bool lineStart = true;
    std::size_t at = indent;
    while (at < line.size()) {
      const std::size_t wordStart = line.find_first_not_of(' ', at);
      if (wordStart == std::string_view::npos) break;
      std::size_t wordEnd = line.find(' ', wordStart);
      if (wordEnd == std::string_view::npos) wordEnd = line.size();
      const std::size_t length = wordEnd - wordStart;
      if (!lineStart && column + 1 + length > width) {
        wrapped += '\n';
        wrapped.append(indent, ' ');
        column = indent;
        lineStart = true;
      }
      if (!lineStart) {
        wrapped += ' ';
        ++column;
      }
      wrapped.append(line.substr(wordStart, length));
      column += length;
      lineStart = false;
      at = wordEnd;
    }
    wrapped += '\n';
  }
  return wrapped;
}

}  // namespace

// Does nothing but store to a lock-free atomic, so a signal handler can call it. A call before a
// drawing has no effect on it, since Run clears the flag first.
void InterruptDrawing() { interrupted = true; }

int RunCommandLine(int argc, const char* const* argv, std::ostream& out,
                   std::ostream& report, bool reportIsTerminal,
                   int terminalColumns) {
  Arguments arguments;
  arguments.command = CommandText(argc, argv);
  CLI::App app(
      "Turns a folder of Kestrova case files into one R script that, run in "
      "R with the Kestrova package, draws every pedigree into a PNG picture.",
      kProgram);
  app.set_version_flag("-V,--version",
                       std::string(kProgram) + " " + QuillfernVersion());
  app.add_flag("-r,--recursive", arguments.recursive,
               "Include the case files of all subfolders");
  app.add_option("-o,--output", arguments.output,
                 "Write the command script to FILE (replaced when complete) "
                 "instead of standard output")
      ->option_text("FILE");
  CLI::Option* verbose = app.add_flag(
      "--verbose", arguments.verbose,
      "Report every listed file on standard error: converted (with "
      "its pedigree or family count) or rejected, and why");
  app.add_flag("-q,--quiet", arguments.quiet,
               "Print only errors, warnings and the summary at the end: no "
               "progress, no line per picture")
      ->excludes(verbose);
  app.add_flag("--keep-going", arguments.keepGoing,
               "Add R lines so that a pedigree the R package refuses is "
               "reported and the script goes on");
  app.add_flag("--draw", arguments.draw,
               "Then run R on the script (with the keep-going lines) to "
               "draw every picture, and write a report; the script goes to "
               "--output FILE or to Rcommands.R in FOLDER, the report beside "
               "it");
  app.add_flag("--check", arguments.check,
               "Draw nothing and change nothing: say of every picture the "
               "script would draw whether it is current, stale (its case "
               "file or what draws it changed, and which), missing, "
               "incomplete or unstamped, and name every picture left over "
               "in the picture folders; one line per picture, then a "
               "summary (with --report FILE, the report of the check)");
  app.add_option("--report", arguments.report,
                 "Write the HTML report of the run to FILE (with --draw, by "
                 "default the script's path with \".html\")")
      ->option_text("FILE");
  app.add_option("--json", arguments.json,
                 "Write the outcome of the run as one JSON document to FILE "
                 "(- for standard output): versions, times, every listed "
                 "file with its status and pictures")
      ->option_text("FILE");
  app.add_option("--rscript", arguments.rscript,
                 "The Rscript program to draw with (by default the one on "
                 "the PATH, or on Windows where R's installer put it)")
      ->option_text("PATH");
  app.add_option("--max-case-output", arguments.maxCaseOutputMib,
                 "Reject a case file whose statements would exceed MIB "
                 "mebibytes (default 256)")
      ->option_text("MIB")
      ->check(CLI::Range(std::size_t{1}, kMaxCaseOutputMib));
  app.add_flag("--redraw", arguments.redraw,
               "With --draw, draw every picture again, also those that are "
               "current (by default only pictures whose case, keep-going "
               "lines, size or Kestrova package changed are drawn)");
  app.add_option("--picture", arguments.picture,
                 "With --draw, how each picture is drawn: screen (a PNG at "
                 "72 dpi, the default), print (a PNG at 300 dpi with the "
                 "same layout, to print at a sensible size) or svg (the PNG "
                 "and beside it a vector picture, the same name ending in "
                 "\".svg\")")
      ->option_text("screen|print|svg")
      ->check(CLI::IsMember({"screen", "print", "svg"}));
  app.add_option("--size", arguments.size,
                 "With --draw, fit (the default: each picture is made large "
                 "enough that no name is cut by its edge or runs into "
                 "another, never smaller than the script's 500 x 450) or "
                 "script (the size the script names)")
      ->option_text("fit|script")
      ->check(CLI::IsMember({"fit", "script"}));
  app.add_option(
         "-j,--jobs", arguments.jobs,
         "Read case files on N threads and, with --draw, draw on up "
         "to N R processes (default: one per processor core it may use); the "
         "script and the pictures are the same whatever N")
      ->option_text("N")
      ->check(CLI::Range(1u, 1024u));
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
      "Exit status: 0 when the script (and with --draw every picture) was "
      "made, 1 when the folder could not be listed or the script or the "
      "report could not be written, 2 for bad arguments (also an output "
      "that is a case file of the run or another output), 3 when R or the "
      "Kestrova R package is not installed or the package cannot be loaded, "
      "4 when R failed, a picture was "
      "not drawn, or the drawing was interrupted, 5 when the folder holds "
      "no case files (nothing to convert), 6 when it holds case files and "
      "none of them could be converted (R is not started), 7 when --check "
      "finds a picture that is not current or a picture left over.");

  try {
    app.parse(argc, argv);
    if (arguments.folder.empty())
      throw CLI::ValidationError("FOLDER", "must not be empty");
    // The script goes to standard output unless it has a file.
    if (arguments.draw && arguments.check)
      throw CLI::ValidationError("--check",
                                 "draws nothing: it cannot go with --draw");
    if (arguments.json == "-" && arguments.output.empty() && !arguments.draw &&
        !arguments.check)
      throw CLI::ValidationError(
          "--json",
          "- needs --output FILE or --draw: the script is on "
          "standard output");
  } catch (const CLI::CallForHelp&) {
    // Broken to the terminal's width, so that no line wraps in the middle
    // of a word.
    out << WrapToWidth(app.help(),
                       terminalColumns >= 40
                           ? static_cast<std::size_t>(terminalColumns)
                           : 80)
        << std::flush;
    return kExitDone;
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, report) == 0 ? kExitDone : kExitUsage;
  }
  return Run(arguments, out, report, reportIsTerminal, terminalColumns);
}

}  // namespace quillfern
