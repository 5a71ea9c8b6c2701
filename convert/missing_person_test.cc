// The missing person of a DVI family takes the sex that its links give.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "casefile/case_reader.h"
#include "casefile/rejection.h"
#include "convert/case_file.h"
#include "convert/dvi_test_files.h"
#include "dvi/dvi_section.h"

namespace quillfern {
namespace {

using testing_files::DviCase;
using testing_files::FamiliesSection;
using testing_files::FamilyText;
using testing_files::PedigreeText;
using testing_files::PersonText;

// Checks the statements written for a DVI family against the sex that the parent links give the
// missing person. The first test reads whole case texts and compares the complete output with
// blocks written out by hand. The second reads single random families, links a copy again with the
// flag of LinkFamily set to false, and compares the two blocks. For that it uses two text helpers:
// one splits a vector into entries, the other keeps the lines that must not differ. Both tests
// rely on the missing person being the last person of the family, after those named in the text.
constexpr std::string_view kMissing = "Missing person";

// The block of family "F" with the four persons below, from its vectors.
std::string Block(std::string_view genders, std::string_view dadid,
                  std::string_view momid, std::string_view affected,
                  std::string_view colour) {
  // The vectors go in as finished R text, so callers pass names with their quotes and NA without.
  // Person order is fixed here, and entry i of every vector belongs to person i. The string_view
  // arguments are turned into strings because operator+ joins strings, not views.
  return "# -----------------------\n"
         "# Family:  F\n"
         "# Define the persons involved in the case\n"
         "persons <- c(\"Daughter\", \"Spouse\", \"Husband\", \"Son\","
         "\"Missing person\")\n"
         "genders <- c(" +
         std::string(genders) +
         ")\n"
         "ped1 <- KestrovaPedigree(id=persons, dadid=c(" +
         std::string(dadid) + "), momid=c(" + std::string(momid) +
         "), sex=genders)\n"
         "png(\"F.png\", width=500, height=450)\n"
         "plot(ped1, affected=c(" +
         std::string(affected) + "),cex=0.8, mar = c(4, 2, 4, 2),col=c(" +
         std::string(colour) +
         "), angle=45, density=25); title(\"F\");\n"
         "dev.off()\n";
}

// The persons stay the same in all cases; only the links of the second pedigree vary, so a
// difference in the output comes from the links alone.
TEST(MissingPersonSex, FollowsTheLinksOfTheSecondPedigree) {
  const std::vector<PersonText> persons = {{"Daughter", "Female", 1},
                                           {"Spouse", "Female", 0},
                                           {"Husband", "Male", 2},
                                           {"Son", "Male", 0}};
  // The two vectors differ only in their fifth entry, the missing person's; the sexes given in the
  // text must come through unchanged.
  const std::string female = R"("female","female","male","male","female")";
  const std::string male = R"("female","female","male","male","male")";
  struct Case {
    const char* what;
    PedigreeText links;
    std::string genders;
    const char* dadid;
    const char* momid;
    // One entry per person, 1 where the person has data: counts 1, 0, 2, 0 and the missing person
    // give 1,0,1,0,0. A child with just one parent in dadid and momid adds a 0 at the end.
    const char* affected;
    // The missing person has 2 and the others 1; each one-parent child adds a 1, so this list
    // stays as long as the affected list.
    const char* colour;
    // True when the links ask for both sexes, or when a child already has a mother and a father
    // besides the missing person.
    bool disagree;
  };
  // In the first case Spouse is female and also a parent of Daughter, so the missing person must
  // be the father: male, and first in dadid. In the fourth, Spouse points to a father and Husband
  // to a mother; the person stays female, is left out as Daughter's parent and remains Son's
  // mother.
  const Case cases[] = {
      {"father: the other parent is female",
       {{"Missing person", "Daughter"}, {"Spouse", "Daughter"}},
       male,
       R"("Missing person",NA,NA,NA,NA)",
       R"("Spouse",NA,NA,NA,NA)",
       "1,0,1,0,0",
       "1,1,1,1,2",
       false},
      {"father, named after the mother, of two children",
       {{"Spouse", "Daughter"},
        {"Missing person", "Daughter"},
        {"Missing person", "Son"}},
       male,
       R"("Missing person",NA,NA,"Missing person",NA)",
       R"("Spouse",NA,NA,NA,NA)",
       "1,0,1,0,0,0",
       "1,1,1,1,2,1",
       false},
      {"mother: the other parent is male",
       {{"Missing person", "Daughter"}, {"Husband", "Daughter"}},
       female,
       R"("Husband",NA,NA,NA,NA)",
       R"("Missing person",NA,NA,NA,NA)",
       "1,0,1,0,0",
       "1,1,1,1,2",
       false},
      {"father of one child and mother of another: kept female",
       {{"Missing person", "Daughter"},
        {"Spouse", "Daughter"},
        {"Missing person", "Son"},
        {"Husband", "Son"}},
       female,
       R"(NA,NA,NA,"Husband",NA)",
       R"("Spouse",NA,NA,"Missing person",NA)",
       "1,0,1,0,0,0",
       "1,1,1,1,2,1",
       true},
      {"one child with a mother and a father besides: kept female",
       {{"Missing person", "Daughter"},
        {"Spouse", "Daughter"},
        {"Husband", "Daughter"}},
       female,
       R"("Husband",NA,NA,NA,NA)",
       R"("Spouse",NA,NA,NA,NA)",
       "1,0,1,0,0",
       "1,1,1,1,2",
       true},
      {"a parent with no other parent named: kept female",
       {{"Missing person", "Son"}},
       female,
       "NA,NA,NA,NA,NA",
       R"(NA,NA,NA,"Missing person",NA)",
       "1,0,1,0,0,0",
       "1,1,1,1,2,1",
       false},
      {"only a child",
       {{"Husband", "Missing person"},
        {"Spouse", "Missing person"},
        {"Husband", "Son"}},
       female,
       R"(NA,NA,NA,"Husband","Husband")",
       R"(NA,NA,NA,NA,"Spouse")",
       "1,0,1,0,0,0",
       "1,1,1,1,2,1",
       false},
      {"no links",
       {},
       female,
       "NA,NA,NA,NA,NA",
       "NA,NA,NA,NA,NA",
       "1,0,1,0,0",
       "1,1,1,1,2",
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // The first pedigree makes Spouse the mother of Son. No expected momid has Spouse in Son's
    // place, so links taken from the first pedigree would fail the comparison.
    const std::string text = DviCase(FamiliesSection(
        {FamilyText("F", persons, {{{"Spouse", "Son"}}, test.links})}));
    CaseContent content;
    Rejection rejection;
    ASSERT_TRUE(ReadCaseText(text, kMaxStatementsSize, &content, &rejection))
        << DescribeRejection(rejection);
    std::string statements;
    StringTextOut out(statements, content.statementsSize());
    content.WriteStatements(out);
    out.Finish();
    // The whole text is compared, so statements left over from the ordinary sections of the case
    // head would fail here too.
    EXPECT_EQ(statements, Block(test.genders, test.dadid, test.momid,
                                test.affected, test.colour));
    EXPECT_EQ(content.familyLinksDisagree(), std::vector<bool>{test.disagree});
  }
}

// The entries of one vector line of a block ("genders <- c(...)"), for
// names without commas.
std::vector<std::string> Entries(std::string_view block, std::string_view start,
                                 std::string_view end) {
  const std::size_t from = block.find(start);
  // Without this return, the npos position would be used to compute where the entries begin. The
  // placeholder shows in the failure message which start text was absent.
  if (from == std::string_view::npos)
    return {"(no " + std::string(start) + ")"};
  const std::size_t begin = from + start.size();
  // The search for the end starts after the opening text, so an earlier closing bracket in the
  // block does not count.
  const std::string_view inside =
      block.substr(begin, block.find(end, begin) - begin);
  std::vector<std::string> entries;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = inside.find(',', pos);
    // Quotes stay part of an entry. After the last comma the length is huge, and substr cuts it to
    // what is left; an empty vector therefore gives one empty entry.
    entries.emplace_back(inside.substr(pos, comma - pos));
    if (comma == std::string_view::npos) return entries;
    pos = comma + 1;
  }
}

// The rest of a block once its genders, parent and one-parent entries
// are taken out.
std::string Frame(const std::string& block) {
  std::string frame;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t end = block.find('\n', pos);
    // Text after the last newline is not kept, so only complete lines are compared.
    if (end == std::string::npos) return frame;
    std::string_view line(block.data() + pos, end - pos);
    if (!line.starts_with("genders") && !line.starts_with("ped1") &&
        !line.starts_with("plot"))
      frame.append(line).append("\n");
    pos = end + 1;
  }
}

// Random families against the rule that kept the missing person female:
// a block changes only where the missing person became a father, and then
// only in the missing person's gender and in the parents of the children
// the missing person is named a parent of (with the one-parent entries
// that follow from those).
TEST(MissingPersonSex, ChangesOnlyTheBlocksOfMissingFathers) {
  // The fixed seed gives the same families on every run, so a failing round number can be
  // reproduced.
  std::mt19937 random(20261216);
  const char* const sexWords[] = {"Male", "Female", "female"};
  int fathers = 0;
  int mothers = 0;
  int disagreeing = 0;
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    std::vector<PersonText> persons;
    std::vector<std::string> names;
    const int count = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) {
      names.push_back("P" + std::to_string(i));
      persons.push_back({names.back(), sexWords[random() % 3],
                         static_cast<int>(random() % 2)});
    }
    // Added to the names but not to the persons: the family text does not list the missing person,
    // yet links can name them.
    names.emplace_back(kMissing);
    PedigreeText links;
    const int linkCount = static_cast<int>(random() % 7);
    for (int i = 0; i < linkCount; ++i) {
      // The missing person is a parent in about half of the links.
      const std::string& parent =
          random() % 2 ? names.back() : names[random() % names.size()];
      // Nothing prevents repeated links or a person linked to themselves, so such families are
      // tested as well.
      links.emplace_back(parent, names[random() % names.size()]);
    }
    const std::string text =
        FamiliesSection({FamilyText("F", persons, {{}, links})});
    CaseReader reader(text);
    std::string_view line;
    // These two reads take the lines that FamiliesSection puts before the first block, leaving the
    // reader at the family itself.
    ASSERT_TRUE(reader.ReadLine(&line));  // the marker
    ASSERT_TRUE(reader.ReadLine(&line));  // the number of families
    ReferenceFamily family;
    Rejection rejection;
    ASSERT_TRUE(ReadReferenceFamily(reader, &family, &rejection))
        << DescribeRejection(rejection);
    // Linking changes the family in place, so the copy must be made first to keep both results.
    ReferenceFamily before = family;
    LinkFamily(&before, false);
    std::string now;
    std::string then;
    AppendFamilyStatements(family, now);
    AppendFamilyStatements(before, then);

    const bool father = family.persons.back().sexWord == "Male";
    fathers += father;
    disagreeing += family.missingPersonLinksDisagree;
    if (!father) {
      // Counts every round that ends neither with a father nor in disagreement, including families
      // where the missing person is no parent at all.
      mothers += !family.missingPersonLinksDisagree;
      // Where the person did not become male, the two rules must agree to the last character.
      EXPECT_EQ(now, then);
      continue;
    }
    EXPECT_FALSE(family.missingPersonLinksDisagree);
    EXPECT_EQ(Frame(now), Frame(then));
    std::vector<std::string> genders = Entries(now, "genders <- c(", ")");
    std::vector<std::string> gendersBefore =
        Entries(then, "genders <- c(", ")");
    EXPECT_EQ(genders.back(), "\"male\"");
    EXPECT_EQ(gendersBefore.back(), "\"female\"");
    genders.pop_back();
    gendersBefore.pop_back();
    EXPECT_EQ(genders, gendersBefore);

    const std::string quotedMissing = "\"" + std::string(kMissing) + "\"";
    const std::vector<std::string> dads = Entries(now, "dadid=c(", ")");
    const std::vector<std::string> moms = Entries(now, "momid=c(", ")");
    const std::vector<std::string> dadsBefore = Entries(then, "dadid=c(", ")");
    const std::vector<std::string> momsBefore = Entries(then, "momid=c(", ")");
    // The loop below reads dads by person index, so a wrong length has to end the test here.
    ASSERT_EQ(dads.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      // A male missing person must not stand in momid for any child.
      EXPECT_NE(moms[i], quotedMissing) << names[i];
      bool childOfMissing = dads[i] == quotedMissing;
      for (const auto& [parent, child] : links)
        childOfMissing |= parent == kMissing && child == names[i];
      // For these children both parents may differ, since a missing person moved to the father's
      // place can free the mother's place for someone else.
      if (childOfMissing) continue;
      EXPECT_EQ(dads[i], dadsBefore[i]) << names[i];
      EXPECT_EQ(moms[i], momsBefore[i]) << names[i];
    }
    // The first entries of the affected and colour lists are the persons';
    // only the one-parent entries after them may differ in number.
    for (std::string_view start : {"affected=c(", "col=c("}) {
      std::vector<std::string> entries = Entries(now, start, ")");
      std::vector<std::string> entriesBefore = Entries(then, start, ")");
      // Cuts off the one-parent entries: with five persons, 1,0,1,0,0,0 becomes 1,0,1,0,0.
      entries.resize(names.size());
      entriesBefore.resize(names.size());
      EXPECT_EQ(entries, entriesBefore) << start;
    }
  }
  // The random families reach every outcome of the rule.
  EXPECT_GT(fathers, 20);
  // Guards against a generator that stops producing some kind of family, which would let the
  // checks above pass without testing it.
  EXPECT_GT(mothers, 20);
  EXPECT_GT(disagreeing, 10);
}

}  // namespace
}  // namespace quillfern
