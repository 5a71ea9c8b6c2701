#include "drawing/batch_merge.h"

#include <algorithm>
#include <string>

#include "picture/drawn_picture.h"

namespace quillfern {

namespace {

std::string Quoted(const CaseWork& w) { return "\"" + w.outcome->path + "\""; }

// The cases that ended their R, in script order, and what the run did
// after them.
std::string EndedInCasesMessage(const std::vector<CaseWork>& work,
                                const std::deque<Part>& parts) {
  std::vector<const CaseWork*> ended;
  const Part* first = nullptr;
  for (const CaseWork& w : work) {
    if (!w.handedOut) continue;
    const Part& part = parts[w.part];
    if (part.endedInCase && part.cases.back() == &w) {
      if (!first) first = &part;
      ended.push_back(&w);
    }
  }
  if (ended.empty()) return {};
  std::string message = "R ended while it drew ";
  if (ended.size() == 1) {
    message += Quoted(*ended.front());
  } else {
    message += std::to_string(ended.size()) + " cases: ";
    for (std::size_t i = 0; i < ended.size(); ++i)
      message += (i > 0 ? ", " : "") + Quoted(*ended[i]);
  }
  message += " (exit status " + std::to_string(first->result.exitCode) + ")";
  // What R said as it ended, when it said anything.
  const std::string& error = first->firstError;
  if (!error.empty()) message += ": " + error.substr(0, error.find('\n'));
  message += '.';
  std::size_t notTaken = 0;
  for (const CaseWork& w : work) {
    if (!w.current && !w.handedOut) ++notTaken;
  }
  if (notTaken > 0 && ended.size() > static_cast<std::size_t>(kMostTakeOvers)) {
    message += " The run stopped there: after R ended in " +
               std::to_string(ended.size()) + " cases, " +
               std::to_string(notTaken) +
               (notTaken == 1 ? " case was" : " cases were") + " not drawn.";
  }
  return message;
}

}  // namespace

DrawResult Merge(const std::vector<CaseWork>& work,
                 const std::deque<Part>& parts, int toDraw,
                 PictureQuality quality) {
  DrawResult merged;
  for (const CaseWork& w : work) {
    const std::vector<ExpectedPicture>& expected = w.outcome->pictures;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      PictureOutcome picture;
      if (w.current) {
        picture = w.kept[i];
      } else if (w.handedOut) {
        const std::vector<PictureOutcome>& drawn =
            parts[w.part].result.pictures;
        // else R never reached it
        if (w.partFirst + i < drawn.size()) picture = drawn[w.partFirst + i];
      }
      // The script's name, whatever R said.
      picture.file = expected[i].file;
      picture.print = picture.drawn && quality == PictureQuality::kPrint;
      merged.pictures.push_back(std::move(picture));
    }
  }
  std::vector<std::string> paths, titles;
  for (const CaseWork& w : work) {
    paths.insert(paths.end(), w.paths.begin(), w.paths.end());
    for (const ExpectedPicture& expected : w.outcome->pictures)
      titles.push_back(expected.title);
  }
  MarkDrawnOver(paths, titles, merged.pictures);
  // The most telling outcome wins: a cancel, then what is missing, then a
  // failure, each from the first process in script order.
  const auto first = [&parts](DrawStatus status) -> const DrawResult* {
    for (const Part& part : parts) {
      if (part.result.status == status) return &part.result;
    }
    return nullptr;
  };
  for (const DrawStatus status :
       {DrawStatus::kCancelled, DrawStatus::kRMissing,
        DrawStatus::kPackageMissing, DrawStatus::kRFailed}) {
    if (const DrawResult* result = first(status)) {
      merged.status = status;
      merged.message = result->message;
      merged.exitCode = result->exitCode;
      break;
    }
  }
  // A case that ended its R is named, whichever process it was in.
  if (merged.status == DrawStatus::kRFailed) {
    if (std::string ended = EndedInCasesMessage(work, parts); !ended.empty())
      merged.message = std::move(ended);
  }
  // When every process reached its end, the failure is told for all of
  // them together: the statements that failed, else the pictures missing.
  const bool allReachedEnd =
      std::all_of(parts.begin(), parts.end(), [](const Part& part) {
        return part.result.status == DrawStatus::kDone ||
               (part.result.status == DrawStatus::kRFailed && part.reachedEnd &&
                part.result.exitCode == 0);
      });
  // A process that says it reached its end without asking for the cases
  // left (only a broken R would) leaves them undrawn: no success either.
  if ((merged.status == DrawStatus::kRFailed ||
       merged.status == DrawStatus::kDone) &&
      allReachedEnd) {
    int errors = 0;
    std::string firstError;
    int drawn = 0;
    for (const Part& part : parts) {
      errors += part.errors;
      if (firstError.empty()) firstError = part.firstError;
      for (const PictureOutcome& picture : part.result.pictures)
        drawn += picture.drawn ? 1 : 0;
    }
    if (errors > 0 || drawn < toDraw) {
      merged.status = DrawStatus::kRFailed;
      merged.message = errors > 0
                           ? StatementErrorsMessage(errors, firstError)
                           : PicturesNotDrawnMessage(toDraw - drawn, toDraw);
    }
  }
  for (const Part& part : parts) {
    merged.rOutput += part.result.rOutput;
    // Every process runs the same R.
    if (merged.rVersion.empty()) {
      merged.rVersion = part.result.rVersion;
      merged.packageVersions = part.result.packageVersions;
    }
  }
  return merged;
}

}  // namespace quillfern
