#include "picture/left_over.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/test_folder.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

CaseOutcome Case(const std::string& path, bool isDvi, const std::string& folder,
                 const std::vector<std::string>& files) {
  CaseOutcome outcome;
  outcome.path = path;
  outcome.converted = true;
  outcome.isDvi = isDvi;
  for (const std::string& file : files)
    outcome.pictures.push_back({folder, file, file, false});
  return outcome;
}

// Which files of a run's picture folders are left over, and beside which
// case: by the case's own folder, by the beginning of the name, or by none.
TEST(LeftOverPicturesTest, NamesTheFilesNoPictureIsAndTheCaseBeside) {
  TestFolder cases;
  const std::string plots = cases.str() + "/Pedigree plots";
  const std::string site = cases.str() + "/Site - Pedigrees";
  for (const char* file :
       {"A - H1.png", "A - H1.svg", "A - Old.png", "A - B - Old.PNG",
        "Gone - H1.png", "notes.txt", "A - H2.svg"})
    cases.Write("Pedigree plots/" + std::string(file), "x");
  fs::create_directory(cases.path() / "Pedigree plots" / "folder.png");
  cases.Write("Site - Pedigrees/Hansen.png", "x");
  cases.Write("Site - Pedigrees/Holt.png", "x");

  BatchResult batch;
  batch.folder = cases.str();
  batch.cases = {Case("A.kvr", false, plots, {"A - H1.png", "A - H2.png"}),
                 Case("A - B.kvr", false, plots, {"A - B - H1.png"}),
                 Case("Site.kvr", true, site, {"Hansen.png"})};

  std::vector<std::string> found;
  for (const LeftOverPicture& left : LeftOverPictures(batch)) {
    found.push_back(fs::path(left.folder).filename().string() + "/" +
                    left.file + " | " + left.casePath +
                    (left.dvi ? " | family" : ""));
  }
  // The SVG beside a picture is its vector version, at any quality; a
  // folder with a picture's ending and a file of another kind are no
  // pictures.
  const std::vector<std::string> expected = {
      "Pedigree plots/A - B - Old.PNG | A - B.kvr",
      "Pedigree plots/A - Old.png | A.kvr", "Pedigree plots/Gone - H1.png | ",
      "Site - Pedigrees/Holt.png | Site.kvr | family"};
  EXPECT_EQ(found, expected);
  EXPECT_EQ(LeftOverText(LeftOverPictures(batch)),
            "3 pictures in Pedigree plots belong to no pedigree of the case "
            "any more; 1 picture in Site - Pedigrees belongs to no family of "
            "the case any more");
  // Nothing was deleted.
  EXPECT_TRUE(fs::exists(cases.path() / "Pedigree plots" / "A - Old.png"));
}

TEST(LeftOverPicturesTest, AFolderThatIsNotThereHoldsNone) {
  BatchResult batch;
  batch.cases = {
      Case("A.kvr", false, "/nonexistent/Pedigree plots", {"A - H1.png"})};
  EXPECT_TRUE(LeftOverPictures(batch).empty());
  EXPECT_EQ(LeftOverText({}), "");
}

}  // namespace
}  // namespace quillfern
