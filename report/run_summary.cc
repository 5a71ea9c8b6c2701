/*
 * Builds the text shown after a run and then leads the user to a message or the report. RunSummary
 * joins its parts in a fixed order: files, then, for a drawing run, pictures and persons drawn
 * apart or left out, and last the script's path. AllCurrentText replaces the usual count of drawn
 * pictures when it returns a text. It leaves off the full stop so that PicturesPart can still add
 * the refusals.
 */
#include "report/run_summary.h"

#include <algorithm>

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
      // Asked first because current pictures can carry the drawn flag too: 3 such pictures would
      // otherwise read "3 of 3 pictures drawn (3 unchanged)".
      std::string text = AllCurrentText(draw);
      if (text.empty()) {
        text = counted + " drawn";
        if (const int unchanged = UnchangedPictureCount(draw); unchanged > 0)
          text += " (" + std::to_string(unchanged) + " unchanged)";
      }
      if (refused > 0)
        text += ", " + std::to_string(refused) + " refused by the package";
      return text + ".";
    }
    case DrawStatus::kCancelled:
      return "Drawing cancelled: " + counted + " drawn.";
    case DrawStatus::kRFailed:
      return "R failed: " + counted + " drawn.";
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

int ExpectedPictureCount(const BatchResult& batch) {
  std::size_t count = 0;
  for (const CaseOutcome& entry : batch.cases) count += entry.pictures.size();
  return static_cast<int>(count);
}

std::string RunSummary(const BatchResult& batch, const DrawResult* draw) {
  // The error stands alone here, even if a drawing result is passed.
  if (batch.status == BatchStatus::kFolderNotListable ||
      batch.status == BatchStatus::kScriptNotWritable)
    return batch.error;
  std::string text = FilesPart(batch);
  if (draw != nullptr) {
    // A script whose pictures were not counted beforehand still reports
    // those R drew.
    const int expected = std::max(ExpectedPictureCount(batch),
                                  static_cast<int>(draw->pictures.size()));
    text += " " + PicturesPart(*draw, expected);
    text += AccountPart(*draw);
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
      platform.ShowMessage(draw.message);
      break;
    case DrawStatus::kDone:
    case DrawStatus::kRFailed:
      // The answer of OpenDocument is the only way to a false result; a finished run without a
      // written report returns true.
      if (reported) return platform.OpenDocument(reportPath);
      break;
    case DrawStatus::kCancelled:
      break;
  }
  return true;
}

}  // namespace quillfern
