// The outcome of every case-list entry that RunBatch keeps for the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/test_folder.h"
#include "convert/case_text_for_tests.h"
#include "convert/dvi_test_files.h"

namespace quillfern {

// Printed whole when a comparison fails.
void PrintTo(const ExpectedPicture& p, std::ostream* out) {
  *out << "{" << p.folder << " | " << p.file << " | " << p.title << "}";
}

namespace {

using testing::FakePlatform;
using testing::OrdinaryCase;
using testing::TestPedigree;
using testing::TestPerson;
using testing_files::DviCase;
using testing_files::FamiliesSection;
using testing_files::FamilyText;

struct Picture {
  std::string folder;
  std::string file;
  std::string title;
};

struct Expected {
  std::string path;
  bool listingFile;
  bool converted;
  bool isDvi;
  std::size_t count;
  RejectReason reason;
  int line;
  std::vector<Picture> pictures;
};

// Father, mother and child; each pedigree names its own links.
std::string TrioCase(const std::vector<std::string>& pedigreeNames) {
  std::vector<TestPedigree> pedigrees;
  for (const std::string& name : pedigreeNames)
    pedigrees.push_back({name, {{0, 2}}, 0, 0});
  return OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}},
                      {{1, 2}}, pedigrees);
}

std::string FamilyOf(const std::string& name) {
  return FamilyText(
      name, {{"Far", "Male", 1}, {"Mor", "Female", 1}, {"Barn", "Male", 0}},
      {{{"Far", "Barn"}, {"Mor", "Barn"}}, {{"Far", "Barn"}, {"Mor", "Barn"}}});
}

// The folder as the script names it to R, "/" between names.
std::string ForR(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

void ExpectCases(const std::vector<CaseOutcome>& cases,
                 const std::vector<Expected>& expected) {
  ASSERT_EQ(cases.size(), expected.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CaseOutcome& got = cases[i];
    const Expected& want = expected[i];
    SCOPED_TRACE(want.path);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.listingFile, want.listingFile);
    EXPECT_EQ(got.converted, want.converted);
    EXPECT_EQ(got.isDvi, want.isDvi);
    EXPECT_EQ(got.pedigreeCount, want.count);
    EXPECT_EQ(got.rejection.reason, want.reason);
    EXPECT_EQ(got.rejection.line, want.line);
    ASSERT_EQ(got.pictures.size(), want.pictures.size());
    for (std::size_t k = 0; k < want.pictures.size(); ++k) {
      EXPECT_EQ(got.pictures[k].folder, want.pictures[k].folder);
      EXPECT_EQ(got.pictures[k].file, want.pictures[k].file);
      EXPECT_EQ(got.pictures[k].title, want.pictures[k].title);
    }
  }
}

// Every entry in listing order, with paths relative to the folder and the
// picture names exactly as R receives them (the quoting of the script
// undone): colons, slashes and backslashes of the names made "-" in file
// names, colons made "-" in ordinary titles, DVI titles kept whole.
TEST(CaseOutcomeTest, EveryEntryWithItsStatusAndPictures) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", TrioCase({"H1: Per is the father", "H2: A/B\\C"}));
  cases.Write("bad.kvr", "short\n");
  cases.Write("Site B.kvr",
              DviCase(FamiliesSection(
                  {FamilyOf("Hansen"), FamilyOf("Berg: \"a\\b\" #1")})));
  cases.Write("Archive/Old 2015.txt", TrioCase({"Unrelated"}));
  FakePlatform platform((output.path() / "out.R").string());

  const BatchResult result = RunBatch(cases.str(), true, platform);

  const std::string root = ForR(cases.str());
  const std::string plots = root + "/Pedigree plots";
  ASSERT_EQ(result.status, BatchStatus::kDone);
  EXPECT_EQ(result.folder, cases.str());
  ExpectCases(
      result.cases,
      {{"bad.kvr",
        false,
        false,
        false,
        0,
        RejectReason::kHeaderTooShort,
        1,
        {}},
       {"Case A.kvr",
        false,
        true,
        false,
        2,
        RejectReason::kNone,
        0,
        {{plots, "Case A - H1- Per is the father.png", "H1- Per is the father"},
         {plots, "Case A - H2- A-B-C.png", "H2- A/B\\C"}}},
       {"fileNames.txt",
        true,
        false,
        false,
        0,
        RejectReason::kCannotOpen,
        0,
        {}},
       {"Site B.kvr",
        false,
        true,
        true,
        2,
        RejectReason::kNone,
        0,
        {{root + "/Site B - Pedigrees", "Hansen.png", "Hansen"},
         {root + "/Site B - Pedigrees", "Berg- \"a-b\" #1.png",
          "Berg: \"a\\b\" #1"}}},
       {"Archive/Old 2015.txt",
        false,
        true,
        false,
        1,
        RejectReason::kNone,
        0,
        {{root + "/Archive/Pedigree plots", "Old 2015 - Unrelated.png",
          "Unrelated"}}}});
}

// Without subfolders the entries are bare names already; a real file named
// like the listing is the user's and is shown as such.
TEST(CaseOutcomeTest, RealListingFileIsTheUsersFile) {
  TestFolder cases;
  TestFolder output;
  cases.Write("fileNames.txt", "notes of the lab\n");
  cases.Write("Case A.kvr", TrioCase({"H1"}));
  FakePlatform platform((output.path() / "out.R").string());

  const BatchResult result = RunBatch(cases.str(), false, platform);

  ExpectCases(
      result.cases,
      {{"Case A.kvr",
        false,
        true,
        false,
        1,
        RejectReason::kNone,
        0,
        {{ForR(cases.str()) + "/Pedigree plots", "Case A - H1.png", "H1"}}},
       {"fileNames.txt",
        false,
        false,
        false,
        0,
        RejectReason::kHeaderNotOutput,
        1,
        {}}});
}

// Each family's picture says whether its links disagree on the missing
// person, in the order of the families.
TEST(CaseOutcomeTest, FamilyPicturesSayWhetherTheLinksDisagree) {
  TestFolder cases;
  TestFolder output;
  const std::vector<testing_files::PersonText> persons = {
      {"Wife", "Female", 1},
      {"Husband", "Male", 0},
      {"Son", "Male", 0},
      {"Daughter", "Female", 0}};
  const testing_files::PedigreeText father = {{"Missing person", "Son"},
                                              {"Wife", "Son"}};
  testing_files::PedigreeText both = father;
  both.push_back({"Missing person", "Daughter"});
  both.push_back({"Husband", "Daughter"});
  cases.Write("Site.kvr",
              DviCase(FamiliesSection({FamilyText("A", persons, {{}, father}),
                                       FamilyText("B", persons, {{}, both}),
                                       FamilyOf("C")})));
  FakePlatform platform((output.path() / "out.R").string());

  const BatchResult result = RunBatch(cases.str(), false, platform);

  const auto site =
      std::find_if(result.cases.begin(), result.cases.end(),
                   [](const CaseOutcome& c) { return c.path == "Site.kvr"; });
  ASSERT_NE(site, result.cases.end());
  std::vector<bool> disagree;
  for (const ExpectedPicture& picture : site->pictures)
    disagree.push_back(picture.missingPersonLinksDisagree);
  EXPECT_EQ(disagree, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace quillfern
