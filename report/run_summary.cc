#include "report/run_summary.h"

#include <algorithm>
#include <cctype>

#include "casefile/rejection.h"

namespace quillfern {

namespace {

std::string FilesPart(const BatchResult& batch) {
  // The listing names itself; it is no case file the user gave, so it is
  // neither counted nor reported as rejected.
  const int files = CaseFileCount(batch);
  int converted = batch.converted;
  if (files == 0) return "No case files found.";
  // Keeps the text from naming more files than there are: 3 converted of 2 reads "2 of 2", with no
  // rejected part.
  if (converted > files) converted = files;
  std::string text = std::to_string(converted) + " of " +
                     std::to_string(files) + " files converted";
  if (converted < files)
    text += "; " + std::to_string(files - converted) + " rejected";
  return text + ".";
}

// How the dialogs ask for the subfolders to be taken in.
constexpr std::string_view kTickSubfolders =
    "tick \"Include subdirectories\" to convert them";

std::string Sentence(std::string text) {
  if (!text.empty())
    text[0] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (text.empty() || text.back() != '.') text += ".";
  return text;
}

// The status line of a run that converted nothing, without the script.
std::string NothingConvertedPart(const BatchResult& batch,
                                 std::size_t caseFilesBelow) {
  if (CaseFileCount(batch) == 0)
    return Sentence(NoCaseFilesText(batch, caseFilesBelow, kTickSubfolders));
  std::string text = NoneConvertedText(batch) + ":";
  for (const std::string& line : FirstRejections(batch, kRejectionsShown))
    text += "\n" + line;
  const std::size_t rejected = static_cast<std::size_t>(CaseFileCount(batch));
  text += "\n";
  if (rejected > kRejectionsShown)
    text += "And " + std::to_string(rejected - kRejectionsShown) + " more; t";
  else
    text += "T";
  text += "he report gives the reason for each.";
  if (!batch.includeSubdirectories && caseFilesBelow > 0)
    text += "\n" + Sentence(SubfolderHint(caseFilesBelow, kTickSubfolders));
  return text;
}

std::string PicturesPart(const DrawResult& draw, int expected) {
  int drawn = 0;
  int refused = 0;
  for (const PictureOutcome& picture : draw.pictures) {
    if (picture.drawn) ++drawn;
    if (picture.refused) ++refused;
  }
  const std::string counted =
      std::to_string(drawn) + " of " + std::to_string(expected) + " pictures";
  switch (draw.status) {
    case DrawStatus::kDone: {
      std::string text = AllCurrentText(draw);
      if (text.empty()) {
        text = counted + " drawn";
        if (const int unchanged = UnchangedPictureCount(draw); unchanged > 0)
          text += " (" + std::to_string(unchanged) + " unchanged)";
      }
      text += ".";
      // Refused pictures are among those drawn or current: counted apart,
      // they would read as more pictures than there are.
      if (refused > 0) {
        text += " " + std::to_string(refused) +
                (refused == 1 ? " of them shows a pedigree"
                              : " of them show pedigrees") +
                " the package refused.";
      }
      return text;
    }
    case DrawStatus::kCancelled:
      return "Drawing cancelled: " + counted + " drawn.";
    case DrawStatus::kRFailed: {
      // Why, where it can be told: the first picture's own error (a
      // picture folder that could not be made, say), else R's.
      std::string cause = draw.message;
      for (const PictureOutcome& picture : draw.pictures) {
        if (!picture.drawn && !picture.error.empty()) {
          cause = picture.error;
          break;
        }
      }
      std::string text = "R failed: " + counted + " drawn.";
      if (!cause.empty()) text += " " + Sentence(cause);
      return text;
    }
    case DrawStatus::kRMissing:
    case DrawStatus::kPackageMissing:
      return "No pictures drawn.";
  }
  return "";
}

// E.g. " 2 pictures with persons drawn apart, 1 with persons left out:
// the report names them."
std::string AccountPart(const DrawResult& draw) {
  const PictureAccountCounts counts = CountPictureAccounts(draw);
  if (counts.drawnApart == 0 && counts.leftOut == 0) return "";
  std::string text;
  // The first count that is not zero brings the leading space and the noun; a later one follows a
  // comma without the noun. Counts of 0 and 1 give " 1 picture with persons left out", so the noun
  // does not depend on which kind comes first.
  const auto add = [&text](int count, const char* what) {
    if (count == 0) return;
    text += text.empty() ? " " + std::to_string(count) +
                               (count == 1 ? " picture with" : " pictures with")
                         : ", " + std::to_string(count) + " with";
    text += what;
  };
  add(counts.drawnApart, " persons drawn apart");
  add(counts.leftOut, " persons left out");
  return text + ": the report names them.";
}

// E.g. " 3 pictures with labels cut or overlapping: the report links
// them."
std::string IllegiblePart(const DrawResult& draw) {
  const auto count = std::count_if(
      draw.pictures.begin(), draw.pictures.end(), [](const PictureOutcome& p) {
        return p.cutLabels > 0 || p.overlappingLabels > 0;
      });
  if (count == 0) return "";
  return " " + std::to_string(count) +
         (count == 1 ? " picture" : " pictures") +
         " with labels cut or overlapping: the report links them.";
}

}  // namespace

// One picture can add to both counts, so their sum is not a number of pictures.
PictureAccountCounts CountPictureAccounts(const DrawResult& draw) {
  PictureAccountCounts counts;
  for (const PictureOutcome& picture : draw.pictures) {
    if (!picture.drawnApart.empty()) ++counts.drawnApart;
    if (!picture.leftOut.empty()) ++counts.leftOut;
  }
  return counts;
}

int UnchangedPictureCount(const DrawResult& draw) {
  return static_cast<int>(
      std::count_if(draw.pictures.begin(), draw.pictures.end(),
                    [](const PictureOutcome& p) { return p.unchanged; }));
}

std::string AllCurrentText(const DrawResult& draw) {
  const int count = static_cast<int>(draw.pictures.size());
  // No pictures needs its own test, since 0 unchanged of 0 would otherwise match and yield "All 0
  // pictures are current".
  if (draw.status != DrawStatus::kDone || count == 0 ||
      UnchangedPictureCount(draw) != count)
    return {};
  if (count == 1) return "The one picture is current; it needed no drawing";
  return "All " + std::to_string(count) +
         " pictures are current; none needed drawing";
}

std::string SubfolderHint(std::size_t caseFilesBelow, std::string_view advice) {
  if (caseFilesBelow == 0) return {};
  return "its subfolders hold " + std::to_string(caseFilesBelow) +
         (caseFilesBelow == 1 ? " case file: " : " case files: ") +
         std::string(advice);
}

std::string NoCaseFilesText(const BatchResult& batch,
                            std::size_t caseFilesBelow,
                            std::string_view advice) {
  std::string text = "no case files in \"" + batch.folder + "\"";
  if (batch.includeSubdirectories)
    text += " or its subfolders";
  else if (caseFilesBelow > 0)
    text += "; " + SubfolderHint(caseFilesBelow, advice);
  return text;
}

std::string NoneConvertedText(const BatchResult& batch) {
  const int files = CaseFileCount(batch);
  if (files == 0 || batch.converted > 0) return {};
  if (files == 1) return "The one case file could not be converted";
  return "None of the " + std::to_string(files) +
         " case files could be converted";
}

bool NothingConverted(const BatchResult& batch) {
  return CaseFileCount(batch) == 0 || batch.converted == 0;
}

std::vector<std::string> FirstRejections(const BatchResult& batch,
                                         std::size_t count) {
  std::vector<std::string> lines;
  for (const CaseOutcome& outcome : batch.cases) {
    if (lines.size() >= count) break;
    if (outcome.converted || outcome.listingFile) continue;
    lines.push_back(outcome.path + ": " + DescribeRejection(outcome.rejection));
  }
  return lines;
}

int ExpectedPictureCount(const BatchResult& batch) {
  std::size_t count = 0;
  for (const CaseOutcome& entry : batch.cases) count += entry.pictures.size();
  return static_cast<int>(count);
}

std::string RunSummary(const BatchResult& batch, const DrawResult* draw,
                       std::size_t caseFilesBelow) {
  if (batch.status == BatchStatus::kFolderNotListable ||
      batch.status == BatchStatus::kScriptNotWritable)
    return batch.error;
  if (NothingConverted(batch)) {
    std::string text = NothingConvertedPart(batch, caseFilesBelow);
    if (!batch.scriptPath.empty())
      text += " Script saved to " + batch.scriptPath;
    return text;
  }
  std::string text = FilesPart(batch);
  if (draw != nullptr) {
    // A script whose pictures were not counted beforehand still reports
    // those R drew.
    const int expected = std::max(ExpectedPictureCount(batch),
                                  static_cast<int>(draw->pictures.size()));
    text += " " + PicturesPart(*draw, expected);
    text += IllegiblePart(*draw);
    text += AccountPart(*draw);
    // Kept, never deleted: only the lab knows whether it is still wanted.
    if (!draw->leftOver.empty())
      text += " " + LeftOverText(draw->leftOver) + ".";
  }
  if (!batch.scriptPath.empty()) text += " Script saved to " + batch.scriptPath;
  return text;
}

bool HandOverDrawing(const DrawResult& draw, bool reported,
                     const std::string& reportPath,
                     PlatformOperations& platform) {
  switch (draw.status) {
    case DrawStatus::kRMissing:
    case DrawStatus::kPackageMissing:
      platform.ShowMessage(draw.message, MessageSeverity::kWarning);
      break;
    case DrawStatus::kDone:
    case DrawStatus::kRFailed:
      if (reported) return platform.OpenDocument(reportPath);
      break;
    case DrawStatus::kCancelled:
      break;
  }
  return true;
}

}  // namespace quillfern
