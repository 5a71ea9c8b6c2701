/*
 * Checks the pedigree definitions through their public calls: relations are set and added, the
 * text is written into a string, and that string or the returned reason is compared with a
 * literal. Most tests share four persons with two-letter names, which keeps the expected vectors
 * short enough to work out by hand. Byte limits are derived from the length of an expected text,
 * so they follow it when the wording changes.
 */
#include "ordinary/pedigree_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "casefile/sections.h"
#include "casefile/text_out.h"

namespace quillfern {
namespace {

// Persons 0 to 3: F0 and F1 female, M2 and M3 male.
Persons FourPersons() {
  Persons persons;
  persons.Add("F0", kFemale);
  persons.Add("F1", kFemale);
  persons.Add("M2", kMale);
  persons.Add("M3", kMale);
  return persons;
}

std::string Written(const PedigreeDefinitions& definitions) {
  std::string text;
  StringTextOut out(text);
  definitions.Write(out);
  out.Finish();
  return text;
}

// Each string is what stands between the parentheses of one c(...), without the parentheses.
struct Placement {
  std::string dadid;
  std::string momid;
  std::string affected;
};

// The dadid, momid and affected vectors of one pedigree of the four
// persons, none of them affected.
Placement Place(const std::vector<Relation>& common,
                const std::vector<Relation>& own) {
  // These two locals are declared before "definitions", which keeps references to them, and so are
  // destroyed after it.
  const Persons persons = FourPersons();
  const std::string affected = "0,0,0,0";
  PedigreeDefinitions definitions(persons, affected);
  definitions.SetCommonRelations(common);
  // EXPECT_EQ and not ASSERT_EQ, since the fatal form returns without a value and cannot be used
  // in a function that returns a Placement.
  EXPECT_EQ(definitions.Add(own, kMaxStatementsSize), RejectReason::kNone);
  const std::string statements = Written(definitions);
  auto between = [&](const std::string& open, const std::string& close) {
    // The closing text is searched from the end of the opening one, so an earlier match cannot cut
    // the vector short. It includes the start of the next argument, which marks the end of the
    // right vector.
    std::size_t start = statements.find(open) + open.size();
    return statements.substr(start, statements.find(close, start) - start);
  };
  return {between("dadid=c(", "), momid"), between("momid=c(", "), sex"),
          between("affected1 <- c(", ")\n")};
}

TEST(PedigreeDefinitionsTest, WritesEveryDefinitionWholeThenTheList) {
  const Persons persons = FourPersons();
  const std::string affected = "1,0,1,0";
  PedigreeDefinitions definitions(persons, affected);
  // A relation is written parent first, then child: F0 is the mother of M3 in both pedigrees, and
  // the first one adds M2 as his father.
  definitions.SetCommonRelations({{0, 3}});
  ASSERT_EQ(definitions.Add({{2, 3}}, kMaxStatementsSize), RejectReason::kNone);
  ASSERT_EQ(definitions.Add({}, kMaxStatementsSize), RejectReason::kNone);
  // In ped1 person 3 has both parents, so its affected vector stays at four entries. In ped2 only
  // the common mother is left, which adds one 0 and also shows that the father placed for ped1 was
  // taken out again.
  const std::string expected =
      "ped1 <- KestrovaPedigree(id=c(\"F0\",\"F1\",\"M2\",\"M3\"), "
      "dadid=c(NA,NA,NA,\"M2\"), momid=c(NA,NA,NA,\"F0\"), "
      "sex=c(\"female\",\"female\",\"male\",\"male\"))\n"
      "affected1 <- c(1,0,1,0)\n"
      "ped2 <- KestrovaPedigree(id=c(\"F0\",\"F1\",\"M2\",\"M3\"), "
      "dadid=c(NA,NA,NA,NA), momid=c(NA,NA,NA,\"F0\"), "
      "sex=c(\"female\",\"female\",\"male\",\"male\"))\n"
      "affected2 <- c(1,0,1,0,0)\n"
      "pedigrees <- list(ped1,ped2)\n";
  EXPECT_EQ(Written(definitions), expected);
  EXPECT_EQ(definitions.count(), 2);
  EXPECT_EQ(definitions.size(), expected.size());
}

// Worked through for the case with both places filled in file order: F1 becomes mother of person
// 3, F0 finds that place taken and becomes father, and M2 and M3 are ignored. M2 is then the
// father of person 1, so the own relation from M3 changes nothing. Only person 1 has a single
// parent, hence one extra 0. In the last case the child is tested first, so a parent of 9 is no
// error there.
TEST(PedigreeDefinitionsTest, ParentPlacementRule) {
  struct Case {
    const char* label;
    std::vector<Relation> common;
    std::vector<Relation> own;
    Placement expected;
  };
  const Case cases[] = {
      {"nobody's child", {}, {}, {"NA,NA,NA,NA", "NA,NA,NA,NA", "0,0,0,0"}},
      {"mother only adds one 0",
       {{0, 3}},
       {},
       {"NA,NA,NA,NA", "NA,NA,NA,\"F0\"", "0,0,0,0,0"}},
      {"father only adds one 0",
       {},
       {{2, 3}},
       {"NA,NA,NA,\"M2\"", "NA,NA,NA,NA", "0,0,0,0,0"}},
      {"two one-parent persons add two 0s",
       {{0, 2}},
       {{2, 3}},
       {"NA,NA,NA,\"M2\"", "NA,NA,\"F0\",NA", "0,0,0,0,0,0"}},
      {"common mother stays, second female becomes father",
       {{0, 3}},
       {{1, 3}},
       {"NA,NA,NA,\"F1\"", "NA,NA,NA,\"F0\"", "0,0,0,0"}},
      {"two females: mother then father",
       {},
       {{1, 3}, {0, 3}},
       {"NA,NA,NA,\"F0\"", "NA,NA,NA,\"F1\"", "0,0,0,0"}},
      {"two males: the second is ignored",
       {},
       {{2, 1}, {3, 1}},
       {"NA,\"M2\",NA,NA", "NA,NA,NA,NA", "0,0,0,0,0"}},
      {"both found: further parents ignored",
       {{0, 3}, {2, 3}},
       {{1, 3}, {3, 3}},
       {"NA,NA,NA,\"M2\"", "NA,NA,NA,\"F0\"", "0,0,0,0"}},
      {"common relations come before own ones",
       {{3, 1}},
       {{2, 1}},
       {"NA,\"M3\",NA,NA", "NA,NA,NA,NA", "0,0,0,0,0"}},
      {"a repeated female parent fills both places",
       {{0, 3}, {0, 3}, {0, 3}},
       {{1, 3}},
       {"NA,NA,NA,\"F0\"", "NA,NA,NA,\"F0\"", "0,0,0,0"}},
      {"common relations fill both places, in file order",
       {{1, 3}, {0, 3}, {2, 3}, {3, 3}, {2, 1}},
       {{3, 1}},
       {"NA,\"M2\",NA,\"F0\"", "NA,NA,NA,\"F1\"", "0,0,0,0,0"}},
      {"a pedigree repeating the common mother places her once",
       {{0, 3}},
       {{0, 3}},
       {"NA,NA,NA,NA", "NA,NA,NA,\"F0\"", "0,0,0,0,0"}},
      {"a pedigree repeating a common father changes nothing",
       {{2, 3}},
       {{2, 3}, {1, 3}},
       {"NA,NA,NA,\"M2\"", "NA,NA,NA,\"F1\"", "0,0,0,0"}},
      {"child outside the persons never matches",
       {{0, 4}, {0, -1}, {9, 7}},
       {{9, 7}, {1, 5}},
       {"NA,NA,NA,NA", "NA,NA,NA,NA", "0,0,0,0"}},
  };
  for (const Case& c : cases) {
    Placement got = Place(c.common, c.own);
    EXPECT_EQ(got.dadid, c.expected.dadid) << c.label;
    EXPECT_EQ(got.momid, c.expected.momid) << c.label;
    EXPECT_EQ(got.affected, c.expected.affected) << c.label;
  }
}

// The first of a bad parent and the limit, going through the persons in
// order, decides; a refused pedigree is not kept.
TEST(PedigreeDefinitionsTest, BadParentOrLimitRefusesThePedigree) {
  struct Case {
    const char* label;
    std::vector<Relation> common;
    std::vector<Relation> own;
    std::size_t maxSize;
    RejectReason expected;
  };
  // With a limit of 10, the names (19 bytes), sexes (31), affected list (7) and two NA of person 0
  // (4) already make 61. A bad parent of person 3 is therefore never reached, while one of person
  // 0 is found before anything is measured.
  const Case cases[] = {
      {"negative parent",
       {},
       {{-1, 0}},
       kMaxStatementsSize,
       RejectReason::kBadParent},
      {"parent one past the persons",
       {},
       {{4, 0}},
       kMaxStatementsSize,
       RejectReason::kBadParent},
      {"largest parent",
       {},
       {{2147483647, 3}},
       kMaxStatementsSize,
       RejectReason::kBadParent},
      {"bad parent among the common relations",
       {{2, 3}, {-5, 3}},
       {},
       kMaxStatementsSize,
       RejectReason::kBadParent},
      {"bad parent of a child who is no person",
       {{-5, 4}},
       {{9, -1}},
       kMaxStatementsSize,
       RejectReason::kNone},
      {"limit passed at the first person, bad parent of the last",
       {},
       {{9, 3}},
       10,
       RejectReason::kTooLarge},
      {"bad parent of the first person, limit passed there",
       {},
       {{9, 0}},
       10,
       RejectReason::kBadParent},
  };
  const Persons persons = FourPersons();
  const std::string affected = "0,0,0,0";
  for (const Case& c : cases) {
    PedigreeDefinitions definitions(persons, affected);
    definitions.SetCommonRelations(c.common);
    EXPECT_EQ(definitions.Add(c.own, c.maxSize), c.expected) << c.label;
    // A new object is used for each case, so the count is 1 or 0 by this one call alone.
    EXPECT_EQ(definitions.count(), c.expected == RejectReason::kNone ? 1 : 0)
        << c.label;
  }
}

// More persons than are written at a time: the sex vector in groups of
// eight and a tail, runs of "NA" before, between and after parents.
TEST(PedigreeDefinitionsTest, LongVectorsAreWrittenWhole) {
  // Nineteen persons, so two groups of eight and a tail of three.
  const std::string sexes = "MFFMMMFMFFFFMMFMFMF";
  Persons persons;
  std::string affected;
  std::string expectedSexes;
  for (std::size_t i = 0; i < sexes.size(); ++i) {
    const bool male = sexes[i] == 'M';
    persons.Add("P" + std::to_string(i), male ? kMale : kFemale);
    affected += i == 0 ? "0" : ",0";
    expectedSexes += i == 0 ? "" : ",";
    expectedSexes += male ? "\"male\"" : "\"female\"";
  }
  PedigreeDefinitions definitions(persons, affected);
  // Person 9 gets mother P1 and father P0 and adds no 0; persons 17 and 18 get one parent each and
  // add two. The fathers then have runs of nine, seven and one NA, and the mothers runs of nine
  // and eight with a name at the very end.
  definitions.SetCommonRelations({{1, 9}, {0, 9}});
  ASSERT_EQ(definitions.Add({{3, 17}, {2, 18}}, kMaxStatementsSize),
            RejectReason::kNone);
  const std::string statements = Written(definitions);
  EXPECT_NE(statements.find("dadid=c(NA,NA,NA,NA,NA,NA,NA,NA,NA,\"P0\",NA,NA,"
                            "NA,NA,NA,NA,NA,\"P3\",NA), momid=c(NA,NA,NA,NA,"
                            "NA,NA,NA,NA,NA,\"P1\",NA,NA,NA,NA,NA,NA,NA,NA,"
                            "\"P2\"), sex=c(" +
                            expectedSexes + "))\n"),
            std::string::npos)
      << statements;
  EXPECT_NE(statements.find("affected1 <- c(" + affected + ",0,0)\n"),
            std::string::npos)
      << statements;
}

TEST(PedigreeDefinitionsTest, NamesAreQuotedForR) {
  Persons persons;
  persons.Add("Ma \"Big\" \\", kFemale);
  persons.Add("Kid", kMale);
  // The ten characters of the name become fifteen: two outer quotes, and a backslash before each
  // inner quote and before the backslash itself.
  EXPECT_EQ(persons.QuotedName(0), "\"Ma \\\"Big\\\" \\\\\"");
  EXPECT_EQ(persons.QuotedName(1), "\"Kid\"");
  const std::string affected = "0,0";
  PedigreeDefinitions definitions(persons, affected);
  definitions.SetCommonRelations({{0, 1}});
  ASSERT_EQ(definitions.Add({}, kMaxStatementsSize), RejectReason::kNone);
  EXPECT_NE(Written(definitions).find("momid=c(NA,\"Ma \\\"Big\\\" \\\\\")"),
            std::string::npos);
}

// A small case file can ask for statements without end; the limit is on
// the definitions' bytes, which a definition may reach but not pass.
TEST(PedigreeDefinitionsTest, LimitIsOnTheDefinitionsBytes) {
  // The final 0 is the one added for person 3, who has only a mother. Both line feeds count, while
  // the closing list of pedigrees is no part of the limit.
  const std::string definition =
      "ped1 <- KestrovaPedigree(id=c(\"F0\",\"F1\",\"M2\",\"M3\"), "
      "dadid=c(NA,NA,NA,NA), momid=c(NA,NA,NA,\"F0\"), "
      "sex=c(\"female\",\"female\",\"male\",\"male\"))\n"
      "affected1 <- c(0,0,0,0,0)\n";
  const Persons persons = FourPersons();
  const std::string affected = "0,0,0,0";
  const std::pair<std::size_t, RejectReason> cases[] = {
      {definition.size(), RejectReason::kNone},
      {definition.size() - 1, RejectReason::kTooLarge},
  };
  for (auto [maxSize, expected] : cases) {
    PedigreeDefinitions definitions(persons, affected);
    definitions.SetCommonRelations({{0, 3}});
    EXPECT_EQ(definitions.Add({}, maxSize), expected) << maxSize;
  }

  // The second pedigree counts the first one's bytes too.
  PedigreeDefinitions two(persons, affected);
  // F0 comes from the pedigree's own relations here, which gives the same text as a common one.
  // The numbers 1 to 3 have one digit each, so all three definitions are equally long: the second
  // reaches its limit exactly, and the third would pass its own by one byte.
  EXPECT_EQ(two.Add({{0, 3}}, 2 * definition.size()), RejectReason::kNone);
  EXPECT_EQ(two.Add({{0, 3}}, 2 * definition.size()), RejectReason::kNone);
  EXPECT_EQ(two.Add({{0, 3}}, 3 * definition.size() - 1),
            RejectReason::kTooLarge);
  // The refused third pedigree leaves the two before it in place.
  EXPECT_EQ(two.count(), 2);
}

TEST(AppendPedigreeListTest, ListsThePedigreesInOrder) {
  // No pedigree still gives a complete statement, a single one has no comma, and ten reach a
  // number of two digits.
  const std::pair<int, const char*> cases[] = {
      {0, "pedigrees <- list()\n"},
      {1, "pedigrees <- list(ped1)\n"},
      {10,
       "pedigrees <- list(ped1,ped2,ped3,ped4,ped5,ped6,ped7,ped8,ped9,"
       "ped10)\n"},
  };
  for (auto [count, expected] : cases) {
    std::string statements;
    AppendPedigreeList(count, statements);
    EXPECT_EQ(statements, expected) << count;
  }
}

}  // namespace
}  // namespace quillfern
