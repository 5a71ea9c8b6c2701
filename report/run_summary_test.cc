#include "report/run_summary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillfern {
namespace {

// The summary uses only the number of pictures; their names are numbered from 0 just to differ.
// The listing's entry is made with converted false, and must still not come out as a rejected
// file.
CaseOutcome Case(std::string path, bool converted, int pictures,
                 bool listingFile = false) {
  CaseOutcome outcome;
  outcome.path = std::move(path);
  outcome.converted = converted;
  outcome.listingFile = listingFile;
  for (int i = 0; i < pictures; ++i) {
    outcome.pictures.push_back({"Pedigree plots",
                                outcome.path + " " + std::to_string(i) + ".png",
                                ""});
  }
  return outcome;
}

BatchResult Batch(int total, int converted, std::vector<CaseOutcome> cases,
                  std::string scriptPath = "/cases/Rcommands.R") {
  BatchResult batch;
  batch.total = total;
  batch.converted = converted;
  batch.cases = std::move(cases);
  batch.scriptPath = std::move(scriptPath);
  batch.folder = "/cases";
  return batch;
}

// "batch" as a run with its subfolders.
BatchResult WithSubfolders(BatchResult batch) {
  batch.includeSubdirectories = true;
  return batch;
}

CaseOutcome Rejected(std::string path, RejectReason reason, int line = 0) {
  CaseOutcome outcome = Case(std::move(path), false, 0);
  outcome.rejection = {reason, line};
  return outcome;
}

// "draw" with the error "error" on its picture "index", which was not
// drawn, and "message" as R's.
DrawResult WithError(DrawResult draw, std::size_t index, std::string error,
                     std::string message = "") {
  draw.pictures[index].error = std::move(error);
  draw.message = std::move(message);
  return draw;
}

// Drawn and refused both count from the first picture, so they overlap: Draw(DrawStatus::kDone, 3,
// 2, 0) makes three drawn pictures, of which 0 and 1 are also refused. The list has drawn plus
// notDrawn entries.
DrawResult Draw(DrawStatus status, int drawn, int refused, int notDrawn) {
  DrawResult draw;
  draw.status = status;
  for (int i = 0; i < drawn + notDrawn; ++i) {
    PictureOutcome picture;
    picture.file = std::to_string(i) + ".png";
    picture.drawn = i < drawn;
    picture.refused = i < refused;
    draw.pictures.push_back(picture);
  }
  return draw;
}

// "draw" with persons drawn apart in the pictures "apart" and left out in
// "leftOut".
DrawResult WithAccount(DrawResult draw, std::vector<int> apart,
                       std::vector<int> leftOut) {
  // The indexes are not range-checked, so they must be below the number of pictures Draw made.
  for (int i : apart) draw.pictures[i].drawnApart = {"A", "B"};
  for (int i : leftOut) draw.pictures[i].leftOut = {"C"};
  return draw;
}

// "draw" with pictures left over: two of renamed pedigrees, one of a
// renamed DVI family.
DrawResult WithLeftOver(DrawResult draw) {
  draw.leftOver = {{"/cases/Pedigree plots", "a - H0.png", "a.kvr", false},
                   {"/cases/Pedigree plots", "a - H9.png", "a.kvr", false},
                   {"/cases/Site - Pedigrees", "Old.png", "Site.kvr", true}};
  return draw;
}

// "draw" with labels cut in the pictures "cut" and overlapping in
// "overlapping" (the others checked and legible).
DrawResult WithLabels(DrawResult draw, std::vector<int> cut,
                      std::vector<int> overlapping) {
  for (PictureOutcome& picture : draw.pictures)
    picture.cutLabels = picture.overlappingLabels = 0;
  for (int i : cut) draw.pictures[i].cutLabels = 2;
  for (int i : overlapping) draw.pictures[i].overlappingLabels = 1;
  return draw;
}

// "draw" with its first "unchanged" pictures current.
DrawResult WithUnchanged(DrawResult draw, int unchanged) {
  // The drawn flag stays as Draw set it, so a current picture is counted as drawn too. The number
  // must not exceed the pictures in the list.
  for (int i = 0; i < unchanged; ++i) draw.pictures[i].unchanged = true;
  return draw;
}

TEST(RunSummaryTest, Table) {
  const std::vector<CaseOutcome> threeCases = {
      Case("a.kvr", true, 2), Case("b.kvr", true, 1),
      Case("fileNames.txt", false, 0, true)};
  struct Row {
    const char* name;
    BatchResult batch;
    std::optional<DrawResult> draw;
    std::string expected;
  };
  const Row rows[] = {
      {"all converted, counts only", Batch(3, 3, {}), std::nullopt,
       "3 of 3 files converted. Script saved to /cases/Rcommands.R"},
      {"some rejected", Batch(6, 4, {}), std::nullopt,
       "4 of 6 files converted; 2 rejected. Script saved to "
       "/cases/Rcommands.R"},
      {"the listing's own entry is no file of the user's",
       Batch(3, 2, threeCases), std::nullopt,
       "2 of 2 files converted. Script saved to /cases/Rcommands.R"},
      {"a rejected case beside the listing",
       Batch(3, 1,
             {Case("a.kvr", true, 2), Case("bad.kvr", false, 0),
              Case("fileNames.txt", false, 0, true)}),
       std::nullopt,
       "1 of 2 files converted; 1 rejected. Script saved to "
       "/cases/Rcommands.R"},
      {"nothing found", Batch(1, 0, {Case("fileNames.txt", false, 0, true)}),
       std::nullopt,
       "No case files in \"/cases\". Script saved to /cases/Rcommands.R"},
      {"empty case list", Batch(0, 0, {}), std::nullopt,
       "No case files in \"/cases\". Script saved to /cases/Rcommands.R"},
      {"nothing found, subfolders included", WithSubfolders(Batch(0, 0, {})),
       std::nullopt,
       "No case files in \"/cases\" or its subfolders. Script saved to "
       "/cases/Rcommands.R"},
      {"none converted",
       Batch(3, 0,
             {Rejected("a.kvr", RejectReason::kHeaderNotOutput, 1),
              Rejected("Sub/b.txt", RejectReason::kUnexpectedEnd, 12),
              Case("fileNames.txt", false, 0, true)}),
       std::nullopt,
       "None of the 2 case files could be converted:\n"
       "a.kvr: header line is not a case-file header (line 1)\n"
       "Sub/b.txt: the file ends early (line 12)\n"
       "The report gives the reason for each. Script saved to "
       "/cases/Rcommands.R"},
      {"none converted, more than are named",
       Batch(5, 0,
             {Rejected("a.kvr", RejectReason::kNoPersons, 3),
              Rejected("b.kvr", RejectReason::kNoPersons, 3),
              Rejected("c.kvr", RejectReason::kNoPersons, 3),
              Rejected("d.kvr", RejectReason::kNoPersons, 3),
              Rejected("e.kvr", RejectReason::kNoPersons, 3)}),
       std::nullopt,
       "None of the 5 case files could be converted:\n"
       "a.kvr: no persons (line 3)\n"
       "b.kvr: no persons (line 3)\n"
       "c.kvr: no persons (line 3)\n"
       "And 2 more; the report gives the reason for each. Script saved to "
       "/cases/Rcommands.R"},
      {"drawn, none converted, R was not started",
       Batch(1, 0, {Rejected("a.kvr", RejectReason::kNoPersons, 3)}),
       Draw(DrawStatus::kDone, 0, 0, 0),
       "The one case file could not be converted:\n"
       "a.kvr: no persons (line 3)\n"
       "The report gives the reason for each. Script saved to "
       "/cases/Rcommands.R"},
      {"drawn", Batch(3, 2, threeCases), Draw(DrawStatus::kDone, 3, 0, 0),
       "2 of 2 files converted. 3 of 3 pictures drawn. Script saved to "
       "/cases/Rcommands.R"},
      {"drawn with refusals", Batch(3, 2, threeCases),
       Draw(DrawStatus::kDone, 3, 2, 0),
       "2 of 2 files converted. 3 of 3 pictures drawn. 2 of them show "
       "pedigrees the package refused. Script saved to /cases/Rcommands.R"},
      {"cancelled", Batch(3, 2, threeCases),
       Draw(DrawStatus::kCancelled, 1, 0, 1),
       "2 of 2 files converted. Drawing cancelled: 1 of 3 pictures drawn. "
       "Script saved to /cases/Rcommands.R"},
      {"R failed", Batch(3, 2, threeCases), Draw(DrawStatus::kRFailed, 0, 0, 0),
       "2 of 2 files converted. R failed: 0 of 3 pictures drawn. Script "
       "saved to /cases/Rcommands.R"},
      {"R failed in a picture folder it could not make",
       Batch(3, 2, threeCases),
       WithError(Draw(DrawStatus::kRFailed, 0, 0, 3), 1,
                 "the picture folder \"/cases/Pedigree plots\" could not be "
                 "made or entered",
                 "R ran the command script to its end, but 3 of 3 pictures "
                 "were not drawn."),
       "2 of 2 files converted. R failed: 0 of 3 pictures drawn. The picture "
       "folder \"/cases/Pedigree plots\" could not be made or entered. "
       "Script saved to /cases/Rcommands.R"},
      {"R failed, as R says", Batch(3, 2, threeCases),
       WithError(Draw(DrawStatus::kRFailed, 1, 0, 2), 1, "",
                 "R stopped with exit status 1."),
       "2 of 2 files converted. R failed: 1 of 3 pictures drawn. R stopped "
       "with exit status 1. Script saved to /cases/Rcommands.R"},
      {"R missing", Batch(3, 2, threeCases),
       Draw(DrawStatus::kRMissing, 0, 0, 0),
       "2 of 2 files converted. No pictures drawn. Script saved to "
       "/cases/Rcommands.R"},
      {"package missing", Batch(3, 2, threeCases),
       Draw(DrawStatus::kPackageMissing, 0, 0, 0),
       "2 of 2 files converted. No pictures drawn. Script saved to "
       "/cases/Rcommands.R"},
      {"some current", Batch(3, 2, threeCases),
       WithUnchanged(Draw(DrawStatus::kDone, 3, 0, 0), 2),
       "2 of 2 files converted. 3 of 3 pictures drawn (2 unchanged). Script "
       "saved to /cases/Rcommands.R"},
      {"all current: nothing was drawn", Batch(3, 2, threeCases),
       WithUnchanged(Draw(DrawStatus::kDone, 3, 0, 0), 3),
       "2 of 2 files converted. All 3 pictures are current; none needed "
       "drawing. Script saved to /cases/Rcommands.R"},
      {"all current, one refused when it was drawn", Batch(3, 2, threeCases),
       WithUnchanged(Draw(DrawStatus::kDone, 3, 1, 0), 3),
       "2 of 2 files converted. All 3 pictures are current; none needed "
       "drawing. 1 of them shows a pedigree the package refused. Script "
       "saved to /cases/Rcommands.R"},
      {"the one picture current", Batch(1, 1, {Case("a.kvr", true, 1)}),
       WithUnchanged(Draw(DrawStatus::kDone, 1, 0, 0), 1),
       "1 of 1 files converted. The one picture is current; it needed no "
       "drawing. Script saved to /cases/Rcommands.R"},
      {"cancelled with pictures current", Batch(3, 2, threeCases),
       WithUnchanged(Draw(DrawStatus::kCancelled, 3, 0, 0), 3),
       "2 of 2 files converted. Drawing cancelled: 3 of 3 pictures drawn. "
       "Script saved to /cases/Rcommands.R"},
      {"more pictures than counted beforehand", Batch(2, 2, {}),
       Draw(DrawStatus::kDone, 4, 0, 0),
       "2 of 2 files converted. 4 of 4 pictures drawn. Script saved to "
       "/cases/Rcommands.R"},
      {"persons drawn apart and left out", Batch(3, 2, threeCases),
       WithAccount(Draw(DrawStatus::kDone, 3, 0, 0), {0, 2}, {2}),
       "2 of 2 files converted. 3 of 3 pictures drawn. 2 pictures with "
       "persons drawn apart, 1 with persons left out: the report names them. "
       "Script saved to /cases/Rcommands.R"},
      {"persons left out of one picture", Batch(3, 2, threeCases),
       WithAccount(Draw(DrawStatus::kRFailed, 1, 0, 2), {}, {0}),
       "2 of 2 files converted. R failed: 1 of 3 pictures drawn. 1 picture "
       "with persons left out: the report names them. Script saved to "
       "/cases/Rcommands.R"},
      {"pictures left over in two folders", Batch(3, 2, threeCases),
       WithLeftOver(WithUnchanged(Draw(DrawStatus::kDone, 3, 0, 0), 3)),
       "2 of 2 files converted. All 3 pictures are current; none needed "
       "drawing. 2 pictures in Pedigree plots belong to no pedigree of the "
       "case any more; 1 picture in Site - Pedigrees belongs to no family of "
       "the case any more. Script saved to /cases/Rcommands.R"},
      {"labels cut in one picture, overlapping in it and another",
       Batch(3, 2, threeCases),
       WithLabels(WithAccount(Draw(DrawStatus::kDone, 3, 0, 0), {1}, {}),
                  {0}, {0, 2}),
       "2 of 2 files converted. 3 of 3 pictures drawn. 2 pictures with "
       "labels cut or overlapping: the report links them. 1 picture with "
       "persons drawn apart: the report names them. Script saved to "
       "/cases/Rcommands.R"},
      {"labels overlapping in one picture", Batch(3, 2, threeCases),
       WithLabels(Draw(DrawStatus::kDone, 3, 0, 0), {}, {1}),
       "2 of 2 files converted. 3 of 3 pictures drawn. 1 picture with labels "
       "cut or overlapping: the report links them. Script saved to "
       "/cases/Rcommands.R"},
      {"script to a stream", Batch(2, 1, {}, ""), std::nullopt,
       "1 of 2 files converted; 1 rejected."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RunSummary(row.batch, row.draw ? &*row.draw : nullptr),
              row.expected)
        << row.name;
  }
}

// The subfolders' case files, which the run left out, are pointed to when
// nothing converted in the folder itself; the command line gives the same
// words with its own advice.
TEST(RunSummaryTest, NothingConvertedPointsToTheSubfolders) {
  const BatchResult empty =
      Batch(1, 0, {Case("fileNames.txt", false, 0, true)});
  EXPECT_EQ(RunSummary(empty, nullptr, 3),
            "No case files in \"/cases\"; its subfolders hold 3 case files: "
            "tick \"Include subdirectories\" to convert them. Script saved "
            "to /cases/Rcommands.R");
  EXPECT_EQ(NoCaseFilesText(empty, 1, "add --recursive to convert them"),
            "no case files in \"/cases\"; its subfolders hold 1 case file: "
            "add --recursive to convert them");
  EXPECT_EQ(NoCaseFilesText(empty, 0, "add --recursive"),
            "no case files in \"/cases\"");
  EXPECT_EQ(NoCaseFilesText(WithSubfolders(empty), 0, "add --recursive"),
            "no case files in \"/cases\" or its subfolders");

  // A readme beside subfolders of cases.
  const BatchResult readme =
      Batch(1, 0, {Rejected("readme.txt", RejectReason::kHeaderTooShort, 1)});
  EXPECT_EQ(RunSummary(readme, nullptr, 2),
            "The one case file could not be converted:\n"
            "readme.txt: " +
                DescribeRejection(readme.cases[0].rejection) +
                "\nThe report gives the reason for each.\nIts subfolders "
                "hold 2 case files: tick \"Include subdirectories\" to "
                "convert them. Script saved to /cases/Rcommands.R");
  // Where some converted, the counts stand; the subfolders are not named.
  EXPECT_EQ(RunSummary(Batch(2, 1, {}), nullptr, 4),
            "1 of 2 files converted; 1 rejected. Script saved to "
            "/cases/Rcommands.R");
  EXPECT_EQ(NoneConvertedText(Batch(2, 1, {})), "");
  EXPECT_EQ(NoneConvertedText(empty), "");
  EXPECT_FALSE(NothingConverted(Batch(2, 1, {})));
  EXPECT_TRUE(NothingConverted(empty));
  EXPECT_TRUE(NothingConverted(readme));
}

TEST(RunSummaryTest, FailedRunsSayWhy) {
  // Both statuses must give back the error word for word. The batch is empty on purpose: without
  // the early return the text would be "No case files found."
  for (BatchStatus status :
       {BatchStatus::kFolderNotListable, BatchStatus::kScriptNotWritable}) {
    BatchResult batch = Batch(0, 0, {}, "");
    batch.status = status;
    batch.error = "The folder \"/gone\" cannot be listed: No such file";
    EXPECT_EQ(RunSummary(batch, nullptr),
              "The folder \"/gone\" cannot be listed: No such file");
  }
}

TEST(RunSummaryTest, ExpectedPicturesAddUpOverCases) {
  EXPECT_EQ(ExpectedPictureCount(Batch(0, 0, {})), 0);
  // 2 + 0 + 5 + 0 = 7. The rejected file and the listing add nothing because they hold no
  // pictures; the sum itself skips no case.
  EXPECT_EQ(
      ExpectedPictureCount(Batch(
          4, 3,
          {Case("a.kvr", true, 2), Case("b.kvr", false, 0),
           Case("c.kvr", true, 5), Case("fileNames.txt", false, 0, true)})),
      7);
}

}  // namespace
}  // namespace quillfern
