#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/batch_run.h"
#include "casefile/path_bytes.h"
#include "casefile/rejection.h"
#include "casefile/text_encoding.h"
#include "cli/cli_platform.h"
#include "cli/interrupt.h"
#include "draw/batch_drawing.h"
#include "draw/drawing_run.h"
#include "report/html_report.h"
#include "report/run_summary.h"

namespace quillfern {

namespace {

constexpr const char* kProgram = "quillfern-cli";
constexpr const char* kVersion = "quillfern-cli 1.0";
// The largest limit that can still be counted in bytes.
constexpr std::size_t kMaxCaseOutputMib =
    std::numeric_limits<std::size_t>::max() >> 20;

struct Arguments {
  std::string folder;
  std::string output;
  std::string report;
  std::string rscript;
  bool recursive = false;
  bool verbose = false;
  bool keepGoing = false;
  std::size_t maxCaseOutputMib = kMaxStatementsSize >> 20;
  unsigned jobs = 0;
  bool draw = false;
  bool redraw = false;
  std::string caseEncoding;
};

// Set by InterruptDrawing(), perhaps from a signal handler. R runs in a
// process group (or job) of its own and does not hear the terminal's
// signals itself: the run ends it.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// A name as it may be shown on a terminal: control characters (C0, DEL and
// C1) and bytes that are not UTF-8 are written as escapes, so that a name
// cannot move the cursor, clear the screen or retitle the window.
std::string Printable(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(name.size());
  const auto escape = [&](unsigned value, bool wide) {
    shown += wide ? "\\u00" : "\\x";
    shown += kHex[(value >> 4) & 0xf];
    shown += kHex[value & 0xf];
  };
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7f) {
      escape(byte, false);
      ++i;
      continue;
    }
    if (byte < 0x80) {
      shown += static_cast<char>(byte);
      ++i;
      continue;
    }
    std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
    const unsigned first = byte >= 0xf0   ? byte & 0x07u
                           : byte >= 0xe0 ? byte & 0x0fu
                                          : byte & 0x1fu;
    unsigned point = first;
    bool valid = byte >= 0xc2 && byte <= 0xf4 && i + length <= name.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      valid = (next & 0xc0) == 0x80;
      point = (point << 6) | (next & 0x3fu);
    }
    valid = valid &&
            !(length == 3 &&
              (point < 0x800 || (point >= 0xd800 && point <= 0xdfff))) &&
            !(length == 4 && (point < 0x10000 || point > 0x10ffff));
    if (!valid) {
      escape(byte, false);
      ++i;
    } else if (point >= 0x80 && point <= 0x9f) {
      escape(point, true);
      i += length;
    } else {
      shown.append(name.substr(i, length));
      i += length;
    }
  }
  return shown;
}

// A new folder of its own in the system's temporary folder for a script
// that the user did not place; empty when none can be made.
std::string TemporaryScriptPath(std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (!ec) {
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t{seed()} << 32) | seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path folder =
          temp / ("quillfern-" + std::to_string(random() % 1000000000));
      if (fs::create_directory(folder, ec))
        return BytesFromPath(folder / "Rcommands.R");
      if (ec) break;
    }
  }
  *error = ec ? ec.message() : "no unused name";
  return {};
}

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

// The progress of a drawing run on the error stream. On a terminal one
// status line is rewritten as each picture starts; elsewhere (a log, a
// pipe) one line is written as each case's first picture starts. Both say
// about how long is left once that is known.
class ProgressPrinter {
 public:
  ProgressPrinter(const BatchResult& batch, std::ostream& report, bool terminal)
      : report_(report), terminal_(terminal) {
    for (const CaseOutcome& outcome : batch.cases) {
      for (std::size_t i = 0; i < outcome.pictures.size(); ++i)
        caseOfPicture_.push_back(i == 0 ? &outcome : nullptr);
    }
  }

  void operator()(const DrawProgress& progress) {
    // The report before R starts names no picture: the lines name each
    // picture as it starts.
    if (progress.done == 0 && progress.current.empty() && progress.index < 0)
      return;
    // A picture's end repeats its name with one more done; only starts
    // are shown.
    if (progress.done != lastDone_) {
      lastDone_ = progress.done;
      return;
    }
    // Processes drawing side by side start their pictures out of the
    // script's order; the drawer says which one started.
    const std::size_t index =
        progress.index >= 0 ? static_cast<std::size_t>(progress.index)
                            : started_;
    ++started_;
    std::string count = std::to_string(progress.done + 1) + "/" +
                        std::to_string(progress.expected);
    const std::string left = TimeLeftText(progress.secondsLeft);
    if (!left.empty()) count += ", " + left;
    if (terminal_) {
      std::string line = "drawing " + count + ": \"" +
                         Printable(ShortName(progress.current)) + "\"";
      const std::size_t width = line.size();
      if (width < shown_) line.append(shown_ - width, ' ');
      shown_ = width;
      report_ << '\r' << line << std::flush;
    } else if (index < caseOfPicture_.size() && caseOfPicture_[index]) {
      const CaseOutcome& outcome = *caseOfPicture_[index];
      report_ << "drawing " << count << ": " << Printable(outcome.path) << " ("
              << Counted(outcome.pictures.size(), "picture", "pictures")
              << ")\n";
    }
  }

  // Ends the status line, so that what follows starts on a line of its
  // own.
  void Finish() {
    if (terminal_ && shown_ > 0) report_ << '\n';
    shown_ = 0;
  }

 private:
  // The picture's name without ".png", cut at a character boundary so
  // that the line fits a terminal's width.
  static std::string ShortName(std::string name) {
    constexpr std::size_t kLongest = 60;
    if (name.size() > 4 && name.ends_with(".png")) name.resize(name.size() - 4);
    if (name.size() <= kLongest) return name;
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80)
      --cut;
    return name.substr(0, cut) + "...";
  }

  std::ostream& report_;
  const bool terminal_;
  std::vector<const CaseOutcome*> caseOfPicture_;
  int lastDone_ = 0;
  std::size_t started_ = 0;
  std::size_t shown_ = 0;
};

void ReportEntry(const EntryReport& entry, std::ostream& report) {
  // The listing file's entry only holds a place in the script's numbering;
  // there is no such file to report on.
  if (entry.listingFile) return;
  report << '[' << entry.number << '/' << entry.total << "] "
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

// Runs R on the written script; returns the exit code for its outcome.
int Draw(const Arguments& arguments, const BatchResult& batch,
         std::ostream& report, bool reportIsTerminal, DrawResult* draw) {
  int expected = 0;
  for (const CaseOutcome& outcome : batch.cases)
    expected += static_cast<int>(outcome.pictures.size());
  ProgressPrinter printer(batch, report, reportIsTerminal);
  BatchDrawOptions options;
  options.draw.rscript = arguments.rscript;
  options.jobs = arguments.jobs;
  options.redraw = arguments.redraw;
  *draw = DrawBatchPictures(
      batch, options,
      [&printer](const DrawProgress& progress) { printer(progress); },
      interrupted);
  printer.Finish();

  std::size_t drawn = 0;
  std::size_t refused = 0;
  std::size_t unchanged = 0;
  for (const PictureOutcome& picture : draw->pictures) {
    if (picture.drawn) ++drawn;
    if (picture.refused) ++refused;
    if (picture.unchanged) ++unchanged;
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
    report << '\n';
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

int Run(const Arguments& arguments, std::ostream& out, std::ostream& report,
        bool reportIsTerminal) {
  std::string scriptPath = arguments.output;
  if (arguments.draw && scriptPath.empty()) {
    std::string error;
    scriptPath = TemporaryScriptPath(&error);
    if (scriptPath.empty()) {
      report << kProgram
             << ": no folder for the command script can be made in the "
                "temporary folder: "
             << error << '\n';
      return kExitRunFailed;
    }
  }
  CliPlatform platform(scriptPath);
  BatchOptions options;
  // The script that R draws with is the one left for the user: it goes on
  // past a refused pedigree just the same.
  options.keepGoing = arguments.keepGoing || arguments.draw;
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

  const BatchResult result = RunBatch(AbsoluteFolder(arguments.folder),
                                      arguments.recursive, platform, options);

  for (const std::string& folder : result.skippedFolders) {
    report << kProgram << ": warning: the folder \"" << Printable(folder)
           << "\" could not be read; its case files are left out\n";
  }
  const std::string converted = std::to_string(result.converted) + " of " +
                                std::to_string(CaseFileCount(result)) +
                                " files converted";
  if (result.status != BatchStatus::kDone) {
    if (!result.error.empty())
      report << kProgram << ": " << Printable(result.error) << '\n';
    report << converted << ", no command script written\n";
    return kExitRunFailed;
  }
  report << converted << ", command script written to "
         << (scriptPath.empty() ? "standard output"
                                : "\"" + Printable(scriptPath) + "\"")
         << '\n';

  int code = kExitDone;
  DrawResult draw;
  // Heard from the start of the drawing to the written report, so that
  // a console that closes waits for both.
  std::optional<InterruptWatch> watch;
  if (arguments.draw) {
    interrupted = false;
    watch.emplace();
    code = Draw(arguments, result, report, reportIsTerminal, &draw);
  }
  std::string reportPath = arguments.report;
  if (reportPath.empty() && arguments.draw)
    reportPath = ReportPathFor(scriptPath);
  if (!reportPath.empty()) {
    std::string error;
    if (WriteReport(reportPath, result, arguments.draw ? &draw : nullptr,
                    &error)) {
      report << "report written to \"" << Printable(reportPath) << "\"\n";
    } else {
      report << kProgram << ": " << Printable(error) << '\n';
      if (code == kExitDone) code = kExitRunFailed;
    }
  }
  return code;
}

}  // namespace

void InterruptDrawing() { interrupted = true; }

int RunCommandLine(int argc, const char* const* argv, std::ostream& out,
                   std::ostream& report, bool reportIsTerminal) {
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
  app.add_flag("--draw", arguments.draw,
               "Then run R on the script (with the keep-going lines) to "
               "draw every picture, and write a report; the script goes to "
               "--output FILE or to a new folder in the temporary folder");
  app.add_option("--report", arguments.report,
                 "Write the HTML report of the run to FILE (with --draw, by "
                 "default the script's path with \".html\")")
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
  app.add_option("-j,--jobs", arguments.jobs,
                 "Read case files on N threads and, with --draw, draw on N "
                 "R processes (default: one per processor core); the script "
                 "and the pictures are the same whatever N")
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
      "report could not be written, 2 for bad arguments, 3 when R or the "
      "Kestrova R package is not installed, 4 when R failed, a picture was "
      "not drawn, or the drawing was interrupted.");

  try {
    app.parse(argc, argv);
    if (arguments.folder.empty())
      throw CLI::ValidationError("FOLDER", "must not be empty");
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, report) == 0 ? kExitDone : kExitUsage;
  }
  return Run(arguments, out, report, reportIsTerminal);
}

}  // namespace quillfern
