// Case files whose size is modest but whose shape asks for work or memory
// far beyond it: the conversion must stay bounded and say why it refuses.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "convert/case_file.h"
#include "convert/case_text_for_tests.h"
#include "casefile/rejection.h"
#include "ordinary/pedigree_statements.h"

namespace quillfern {
namespace {

using testing::Conversion;
using testing::Convert;
using testing::NewerHeader;
using testing::PersonsSection;
using testing::RelationsSection;
using testing::TestPedigree;
using testing::TestPerson;

// A DVI section with one family of one person, so that a DVI case whose
// ordinary sections are hostile still has something to convert.
const char kDviSection[] =
    "[[Reference Families]]\n"
    "Families: 1\n"
    "Family 1\n"
    "Name: Berg\n"
    "Persons\n"
    "Count: 1\n"
    "Person 1\n"
    "Name: Anna\n"
    "Sex: Female\n"
    "Data\n"
    "Groups: 0\n"
    "Pedigrees\n"
    "Count: 0\n";

// The same case as an ordinary case and as a DVI case.
std::pair<std::string, std::string> BothKinds(const std::string& sections) {
  return {NewerHeader("3.0.2") + sections,
          NewerHeader("3.0.2 (DVI)") + sections + kDviSection};
}

// One person with a 64 KiB name is the parent of 4,200 others: 300 KB of
// case file asking for 275 MB of statements in a single pedigree.
std::string LongParentNameSections() {
  std::vector<TestPerson> persons(4200, TestPerson{"B", true, 0});
  persons[0].name = std::string(64 * 1024, 'A');
  std::vector<std::pair<int, int>> common;
  for (int i = 1; i < 4200; ++i) common.emplace_back(0, i);
  return PersonsSection(persons) + RelationsSection(common, {{"P", {}}});
}

// 5,000 persons and 5,000 pedigrees: every pedigree repeats every person.
std::string PersonsTimesPedigreesSections() {
  const std::vector<TestPerson> persons(5000, TestPerson{"A", true, 0});
  const std::vector<TestPedigree> pedigrees(5000, TestPedigree{"P", {}});
  return PersonsSection(persons) + RelationsSection({}, pedigrees);
}

TEST(CaseLimitsTest, StatementsBeyondTheLimitRejectAnOrdinaryCase) {
  const std::pair<const char*, std::string> cases[] = {
      {"long parent name", LongParentNameSections()},
      {"persons times pedigrees", PersonsTimesPedigreesSections()},
  };
  for (const auto& [label, sections] : cases) {
    const auto [ordinary, dvi] = BothKinds(sections);
    const Conversion o = Convert(ordinary);
    EXPECT_FALSE(o.ok) << label;
    EXPECT_EQ(o.rejection.reason, RejectReason::kTooLarge) << label;
    EXPECT_TRUE(o.statements.empty()) << label;

    // A DVI case drops these statements, so it is neither refused for them
    // nor made to build them.
    const Conversion d = Convert(dvi);
    EXPECT_TRUE(d.ok) << label << ": " << DescribeRejection(d.rejection);
    EXPECT_TRUE(d.isDvi) << label;
    EXPECT_LT(d.statements.size(), 1000u) << label;
  }
}

// Many repeated common relations and many pedigrees: each pedigree must see
// the common relations exactly as one copy of them gives.
TEST(CaseLimitsTest, RepeatedCommonRelationsChangeNothing) {
  const std::vector<TestPerson> persons = {
      {"Mor", false, 1}, {"Far", true, 0}, {"Barn", true, 1}, {"Onkel", true}};
  const std::vector<std::pair<int, int>> once = {{0, 2}, {1, 2}, {3, 2}};
  std::vector<std::pair<int, int>> repeated;
  for (int i = 0; i < 3000; ++i)
    repeated.insert(repeated.end(), once.begin(), once.end());
  const std::vector<TestPedigree> pedigrees(
      300, TestPedigree{"H", {{3, 1}, {1, 2}}});

  const Conversion expected = Convert(NewerHeader() + PersonsSection(persons) +
                                      RelationsSection(once, pedigrees));
  const Conversion got = Convert(NewerHeader() + PersonsSection(persons) +
                                 RelationsSection(repeated, pedigrees));
  ASSERT_TRUE(expected.ok);
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.statements, expected.statements);
  EXPECT_NE(got.statements.find("dadid=c(NA,\"Onkel\",\"Far\",NA)"),
            std::string::npos);
}

}  // namespace
}  // namespace quillfern
