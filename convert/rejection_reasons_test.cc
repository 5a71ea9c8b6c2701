// Every reason a case file is rejected for, from a real case text, with the
// words and the line number that the command line reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casefile/rejection.h"
#include "convert/case_file.h"
#include "convert/case_text_for_tests.h"
#include "convert/dvi_test_files.h"

namespace quillfern {
namespace {

using testing::Convert;
using testing::NewerHeader;
using testing::OrdinaryCase;
using testing::PaternityCase;
using testing::PersonsSection;
using testing::RelationsSection;
using testing::TestPerson;
using testing_files::DviCase;
using testing_files::FamiliesSection;
using testing_files::FamilyText;

const std::vector<TestPerson> kTrio = {
    {"Mother", false, 1}, {"Child", true, 1}, {"AF", true, 1}};

// One person with a 64 KiB name is the parent of 4,200 others: a few hundred
// kilobytes of case asking for more statements than a case may have.
std::string TooLargeCase() {
  std::vector<TestPerson> persons(4200, TestPerson{"B", true, 0});
  persons[0].name = std::string(64 * 1024, 'A');
  std::vector<std::pair<int, int>> common;
  for (int i = 1; i < 4200; ++i) common.emplace_back(0, i);
  return OrdinaryCase(persons, common, {{"P", {}}});
}

TEST(RejectionReasonTest, EveryReasonWithItsWordsAndLine) {
  // NewerHeader() takes lines 1 to 5 (the notes run over two lines); a
  // person record of PersonsSection() takes 6 lines plus 3 per data block.
  // A problem in what was read is reported at its line; the end of the file
  // at the line that is missing; a pedigree the statements refuse at its
  // last line.
  const std::string trio = NewerHeader() + PersonsSection(kTrio);
  const struct {
    const char* label;
    std::string text;
    RejectReason reason;
    const char* described;
  } cases[] = {
      {"header shorter than 9 characters", "#Output\nx\n3.0\n\"\"\n",
       RejectReason::kHeaderTooShort,
       "header line shorter than 9 characters (line 1)"},
      {"header without the word", "#Input from the program\nx\n3.0\n\"\"\n",
       RejectReason::kHeaderNotOutput,
       "header line is not a case-file header (line 1)"},
      {"file ends in the persons", NewerHeader() + "2\n\"A\"\nx\n",
       RejectReason::kUnexpectedEnd, "the file ends early (line 9)"},
      {"word for a block count",
       NewerHeader() + "1\n\"A\"\nx\n1\nw\n#TRUE#\nmany\n",
       RejectReason::kBadNumber,
       "a whole number is missing or too large (line 12)"},
      {"empty name line", NewerHeader() + "1\n\nx\n1\nw\n#TRUE#\n0\n",
       RejectReason::kEmptyNameLine, "a name line is empty (line 7)"},
      {"notes never closed",
       "#Output from the kinship program\nx\n3.0\n\"open notes\nmore\n",
       RejectReason::kUnclosedNotes, "the case notes are not closed (line 4)"},
      {"person count 0", NewerHeader() + "0\n" + RelationsSection({}, {}),
       RejectReason::kNoPersons, "no persons (line 6)"},
      {"pedigree counts above 0",
       trio + "Relations\n---\nCommon\n0\n1\nPedigree 1\n\"H1\"\n1\n0\n0\n",
       RejectReason::kPedigreeCounts,
       "a pedigree has counts above 0 (line 42)"},
      {"parent outside the persons",
       trio + "Relations\n---\nCommon\n0\n1\nPedigree 1\n\"H1\"\n0\n0\n1\n"
              "3 (Direct)\n1\n",
       RejectReason::kBadParent,
       "a relation names a parent that is not a person (line 45)"},
      {"DVI case without families",
       DviCase("[[Reference Families]]\nFamilies: 0\n"),
       RejectReason::kNoFamilies,
       "a DVI case without reference families (line 27)"},
      {"DVI parent not in the family",
       DviCase(FamiliesSection({FamilyText("Berg", {{"Anna", "Female", 0}},
                                           {{}, {{"Per", "Anna"}}})})),
       RejectReason::kUnknownParentName,
       "a relation names a parent that is not in the family (line 45)"},
      {"NUL byte in a name", PaternityCase(std::string("H1\0x", 4)),
       RejectReason::kNulInText, "a name holds a NUL byte"},
      {"statements beyond the limit", TooLargeCase(), RejectReason::kTooLarge,
       "its statements would exceed the size allowed for one case (line 33614)"},
  };
  for (const auto& c : cases) {
    const testing::Conversion result = Convert(c.text);
    EXPECT_FALSE(result.ok) << c.label;
    EXPECT_EQ(result.rejection.reason, c.reason) << c.label;
    EXPECT_EQ(DescribeRejection(result.rejection), c.described) << c.label;
    EXPECT_EQ(result.statements, "") << c.label;
  }
}

TEST(RejectionReasonTest, FileThatCannotBeOpened) {
  std::vector<std::string> names;
  std::string affected, statements;
  bool isDvi = false;
  Rejection rejection;
  EXPECT_FALSE(ConvertCaseFile(names, affected, "/no/such/folder/case.kvr",
                               statements, &isDvi, &rejection));
  EXPECT_EQ(rejection.reason, RejectReason::kCannotOpen);
  EXPECT_EQ(DescribeRejection(rejection), "cannot be opened as a regular file");
}

}  // namespace
}  // namespace quillfern
