#include "ordinary/pedigree_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillfern {
namespace {

// Persons 0 to 3: F0 and F1 female, M2 and M3 male; all unaffected.
struct Family {
  std::vector<std::string> names = {"F0", "F1", "M2", "M3"};
  std::vector<std::int32_t> sexes = {kFemale, kFemale, kMale, kMale};
  std::string quotedNames = "\"F0\",\"F1\",\"M2\",\"M3\"";
  std::string quotedSexes = "\"female\",\"female\",\"male\",\"male\"";
};

struct Placement {
  std::string dadid;
  std::string momid;
  std::string affected;
};

// The dadid, momid and affected vectors of one pedigree of the family.
Placement Place(const std::vector<Relation>& common,
                const std::vector<Relation>& own) {
  Family f;
  std::string affected = "0,0,0,0";
  std::string statements;
  EXPECT_TRUE(AppendPedigreeDefinition(1, f.names, f.sexes, f.quotedNames,
                                       f.quotedSexes, common, own, affected,
                                       statements));
  auto between = [&](const std::string& open, const std::string& close) {
    std::size_t start = statements.find(open) + open.size();
    return statements.substr(start, statements.find(close, start) - start);
  };
  return {between("dadid=c(", "), momid"), between("momid=c(", "), sex"),
          between("affected1 <- c(", ")\n")};
}

TEST(AppendPedigreeDefinitionTest, WritesBothStatementsWhole) {
  Family f;
  std::string affected = "1,0,1,0";
  std::string statements = "earlier\n";
  ASSERT_TRUE(AppendPedigreeDefinition(12, f.names, f.sexes, f.quotedNames,
                                       f.quotedSexes, {{0, 3}}, {{2, 3}},
                                       affected, statements));
  EXPECT_EQ(statements,
            "earlier\n"
            "ped12 <- KestrovaPedigree(id=c(\"F0\",\"F1\",\"M2\",\"M3\"), "
            "dadid=c(NA,NA,NA,\"M2\"), momid=c(NA,NA,NA,\"F0\"), "
            "sex=c(\"female\",\"female\",\"male\",\"male\"))\n"
            "affected12 <- c(1,0,1,0)\n");
}

TEST(AppendPedigreeDefinitionTest, ParentPlacementRule) {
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
      {"child outside the persons never matches",
       {{0, 4}, {0, -1}},
       {{9, 7}},
       {"NA,NA,NA,NA", "NA,NA,NA,NA", "0,0,0,0"}},
  };
  for (const Case& c : cases) {
    Placement got = Place(c.common, c.own);
    EXPECT_EQ(got.dadid, c.expected.dadid) << c.label;
    EXPECT_EQ(got.momid, c.expected.momid) << c.label;
    EXPECT_EQ(got.affected, c.expected.affected) << c.label;
  }
}

TEST(AppendPedigreeDefinitionTest, ParentOutsideThePersonsFails) {
  Family f;
  for (Relation bad :
       {Relation{-1, 0}, Relation{4, 0}, Relation{2147483647, 3}}) {
    std::string affected = "0,0,0,0";
    std::string statements;
    EXPECT_FALSE(AppendPedigreeDefinition(1, f.names, f.sexes, f.quotedNames,
                                          f.quotedSexes, {}, {bad}, affected,
                                          statements))
        << bad.parent;
  }
}

TEST(AppendPedigreeDefinitionTest, NamesAreQuotedForR) {
  const std::vector<std::string> names = {"Ma \"Big\" \\", "Kid"};
  const std::vector<std::int32_t> sexes = {kFemale, kMale};
  std::string affected = "0,0";
  std::string statements;
  ASSERT_TRUE(AppendPedigreeDefinition(
      1, names, sexes, "\"Ma \\\"Big\\\" \\\\\",\"Kid\"", "\"female\",\"male\"",
      {{0, 1}}, {}, affected, statements));
  EXPECT_NE(statements.find("momid=c(NA,\"Ma \\\"Big\\\" \\\\\")"),
            std::string::npos)
      << statements;
}

// The reduced common relations must give every pedigree the same outcome
// as the whole list: the same result, statements and affected vector.
TEST(EffectiveCommonRelationsTest, DefinitionsAreUnchanged) {
  const std::vector<std::vector<Relation>> commons = {
      {},
      {{0, 3}, {0, 3}, {0, 3}},
      {{1, 3}, {0, 3}, {2, 3}, {3, 3}, {2, 1}},
      {{2, 1}, {3, 1}, {0, 1}, {1, 1}, {0, 2}},
      {{0, 4}, {9, 7}, {0, -1}, {2, 0}},
      {{0, 3}, {2, 3}, {-1, 3}, {7, 3}},
      {{5, 2}, {0, 2}},
  };
  const std::vector<std::vector<Relation>> owns = {
      {}, {{1, 3}}, {{3, 2}, {1, 2}, {0, 2}}, {{2, 0}, {4, 1}}};
  Family f;
  for (std::size_t c = 0; c < commons.size(); ++c) {
    const std::vector<Relation> effective =
        EffectiveCommonRelations(f.sexes, commons[c]);
    EXPECT_LE(effective.size(), 3 * f.names.size()) << c;
    for (std::size_t o = 0; o < owns.size(); ++o) {
      std::string wholeAffected = "0,1,0,1";
      std::string wholeStatements = "before\n";
      const bool whole = AppendPedigreeDefinition(
          2, f.names, f.sexes, f.quotedNames, f.quotedSexes, commons[c],
          owns[o], wholeAffected, wholeStatements);
      std::string reducedAffected = "0,1,0,1";
      std::string reducedStatements = "before\n";
      const bool reduced = AppendPedigreeDefinition(
          2, f.names, f.sexes, f.quotedNames, f.quotedSexes, effective, owns[o],
          reducedAffected, reducedStatements);
      EXPECT_EQ(reduced, whole) << c << "/" << o;
      EXPECT_EQ(reducedStatements, wholeStatements) << c << "/" << o;
      EXPECT_EQ(reducedAffected, wholeAffected) << c << "/" << o;
    }
  }
}

TEST(EffectiveCommonRelationsTest, KeepsPlacedAndFirstBadParentInOrder) {
  Family f;
  EXPECT_EQ(
      EffectiveCommonRelations(
          f.sexes,
          {{2, 3}, {3, 3}, {9, 3}, {0, 3}, {-1, 3}, {1, 3}, {0, 8}, {0, 1}}),
      (std::vector<Relation>{{2, 3}, {9, 3}, {0, 3}, {0, 1}}));
}

// A small case file can ask for statements without end; the definition
// stops at the limit instead, leaving "statements" as it was.
TEST(AppendPedigreeDefinitionTest, StopsAtTheStatementsLimit) {
  Family f;
  const std::size_t definitionSize = [&] {
    std::string affected = "0,0,0,0";
    std::string statements;
    EXPECT_TRUE(AppendPedigreeDefinition(1, f.names, f.sexes, f.quotedNames,
                                         f.quotedSexes, {{0, 3}}, {}, affected,
                                         statements));
    return statements.size();
  }();
  std::string statements(kMaxStatementsSize - definitionSize, 'x');
  std::string affected = "0,0,0,0";
  bool tooLarge = true;
  EXPECT_TRUE(AppendPedigreeDefinition(1, f.names, f.sexes, f.quotedNames,
                                       f.quotedSexes, {{0, 3}}, {}, affected,
                                       statements, &tooLarge));
  EXPECT_FALSE(tooLarge);
  EXPECT_EQ(statements.size(), kMaxStatementsSize);

  // One byte more would pass the limit: refused, nothing appended.
  statements.resize(kMaxStatementsSize - definitionSize + 1);
  affected = "0,0,0,0";
  EXPECT_FALSE(AppendPedigreeDefinition(1, f.names, f.sexes, f.quotedNames,
                                        f.quotedSexes, {{0, 3}}, {}, affected,
                                        statements, &tooLarge));
  EXPECT_TRUE(tooLarge);
  EXPECT_EQ(statements.size(), kMaxStatementsSize - definitionSize + 1);
}

TEST(AppendPedigreeListTest, ListsThePedigreesInOrder) {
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
