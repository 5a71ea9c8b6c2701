#include "dvi/dvi_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/case_file.h"
#include "casefile/case_reader.h"
#include "casefile/rejection.h"
#include "convert/case_text_for_tests.h"
#include "convert/dvi_test_files.h"

namespace quillfern {
namespace {

using testing_files::DviCase;
using testing_files::FamiliesSection;
using testing_files::FamilyText;
using testing_files::PedigreeText;
using testing_files::PersonText;

// One family that exercises the main rules together. "Missing person" is used in relations but is
// not among the three persons counted, since the reader adds that person itself. The second
// pedigree repeats the relation from Ola to Per because links in the first have no effect; without
// the repeat Per would have no father in kHansenBlock. A group is one marker line followed by two
// allele lines, so Per's two groups take six lines.
constexpr std::string_view kHansenSection =
    "(any line)\n"
    "[[Notes]]\n"
    "Lines: 2\n"
    "Collected at the site\n"
    "Second note line\n"
    "[[Reference Families]]\n"
    "Families: 1\n"
    "Family 1\n"
    "Name: Hansen\n"
    "Persons\n"
    "Count: 3\n"
    "Person 1\n"
    "Name: Ola\n"
    "Sex: Male\n"
    "Data\n"
    "Groups: 1\n"
    "Marker: M1\n"
    "Allele: 15\n"
    "Allele: 16\n"
    "Person 2\n"
    "Name: Kari\n"
    "Sex: Female\n"
    "Data\n"
    "Groups: 0\n"
    "Person 3\n"
    "Name: Per\n"
    "Sex: Male\n"
    "Data\n"
    "Groups: 2\n"
    "Marker: M1\n"
    "Allele: 15\n"
    "Allele: 17\n"
    "Marker: M2\n"
    "Allele: 6\n"
    "Allele: 9\n"
    "Pedigrees\n"
    "Count: 2\n"
    "Pedigree 1\n"
    "Name: Unrelated\n"
    "Relations: 1\n"
    "Parent: Ola\n"
    "Child: Per\n"
    "Pedigree 2\n"
    "Name: Missing child\n"
    "Relations: 3\n"
    "Parent: Ola\n"
    "Child: Missing person\n"
    "Parent: Kari\n"
    "Child: Missing person\n"
    "Parent: Ola\n"
    "Child: Per\n";

// What kHansenSection must give, byte for byte. The affected entries are 1 for a person with data
// groups and 0 otherwise: Ola 1, Kari 0, Per 1, missing person 0. Per has a father but no mother,
// which adds the fifth entry, 0. The colours are 1 for the persons of the file and 2 for the
// missing person, again with one more entry, 1, for Per. The two blanks after "Family:" arise
// because the stored name keeps the blank that followed its label.
constexpr std::string_view kHansenBlock =
    "# -----------------------\n"
    "# Family:  Hansen\n"
    "# Define the persons involved in the case\n"
    "persons <- c(\"Ola\", \"Kari\", \"Per\",\"Missing person\")\n"
    "genders <- c(\"male\",\"female\",\"male\",\"female\")\n"
    "ped1 <- KestrovaPedigree(id=persons, dadid=c(NA,NA,\"Ola\",\"Ola\"), "
    "momid=c(NA,NA,NA,\"Kari\"), sex=genders)\n"
    "png(\"Hansen.png\", width=500, height=450)\n"
    "plot(ped1, affected=c(1,0,1,0,0),cex=0.8, mar = c(4, 2, 4, 2),"
    "col=c(1,1,1,2,1), angle=45, density=25); title(\"Hansen\");\n"
    "dev.off()\n";

// The outcome of converting one whole case file.
struct Converted {
  bool ok = false;
  std::string statements;
  // Expected to be empty after a DVI case, whose statements replace those of the ordinary
  // pedigrees.
  std::vector<std::string> pedigreeNames;
  // Still filled from the ordinary persons section in front of the DVI section, so it is not empty
  // for a DVI case.
  std::string affectedList;
  bool isDvi = false;
  // Has the reason kNone after a success; after a failure it gives the reason and the line,
  // counted from 1 over the whole file.
  Rejection rejection;
};

// Fills two of the outputs with old text before the call, so a test that expects them empty also
// proves that the conversion clears them. Without this, an output that was simply left untouched
// would look the same as one that was emptied.
Converted Convert(std::string_view caseText) {
  Converted c;
  c.pedigreeNames = {"left over"};
  c.statements = "left over";
  c.ok = ConvertCaseText(caseText, c.pedigreeNames, c.affectedList,
                         c.statements, &c.isDvi, &c.rejection);
  return c;
}

// The statements of a case whose DVI section holds these families.
std::string StatementsOf(const std::vector<std::string>& families) {
  Converted c = Convert(DviCase(FamiliesSection(families)));
  // A non-fatal check, since the ASSERT macros of GoogleTest cannot be used in a function that
  // returns a value. After a failure the caller goes on with whatever statements there are, and
  // its own comparison then fails as well.
  EXPECT_TRUE(c.ok) << DescribeRejection(c.rejection);
  return c.statements;
}

// The line of "statements" that begins with "start".
std::string LineStarting(const std::string& statements,
                         std::string_view start) {
  // Walks the text line by line and returns the first match, without its line feed. With several
  // families that is the line of the first block.
  std::size_t pos = 0;
  while (pos < statements.size()) {
    std::size_t end = statements.find('\n', pos);
    // A last line without a line feed ends at the end of the text. "pos" then becomes size() + 1,
    // which ends the loop.
    if (end == std::string::npos) end = statements.size();
    std::string_view line(statements.data() + pos, end - pos);
    if (line.starts_with(start)) return std::string(line);
    pos = end + 1;
  }
  // A readable text instead of an empty one, so that a failed comparison shows which line was
  // looked for.
  return "(no line starting with " + std::string(start) + ")";
}

// The case also has an ordinary part in front of the DVI section. Its pedigree names must be gone
// from the result, while the affected list built from its persons stays.
TEST(DviCase, HansenConvertsToItsBlockAndDropsTheOrdinaryOutput) {
  Converted c = Convert(DviCase(kHansenSection));
  ASSERT_TRUE(c.ok) << DescribeRejection(c.rejection);
  EXPECT_EQ(c.statements, kHansenBlock);
  EXPECT_TRUE(c.pedigreeNames.empty());
  EXPECT_TRUE(c.isDvi);
  EXPECT_EQ(c.affectedList, "1");  // as the persons section built it
}

// Carriage returns are put into the whole file, not just the DVI section. A single one left at the
// end of a name would show up inside the quotes, in the file name or in the title, and a marker
// line that kept one would not be recognised.
TEST(DviCase, HansenWithCarriageReturnLineEndsGivesTheSameBlock) {
  Converted c = Convert(testing::WithCrLf(DviCase(kHansenSection)));
  ASSERT_TRUE(c.ok) << DescribeRejection(c.rejection);
  EXPECT_EQ(c.statements, kHansenBlock);
}

// Reads one record on its own, starting at the "Family 1" line, as the reader stands once the
// family count has been read.
TEST(ReadReferenceFamily, HansenRecord) {
  std::string_view section = kHansenSection;
  CaseReader reader(section.substr(section.find("Family 1")));
  ReferenceFamily family;
  Rejection rejection;
  ASSERT_TRUE(ReadReferenceFamily(reader, &family, &rejection))
      << DescribeRejection(rejection);
  // The leading blank belongs to the stored name: it is what follows the label "Name:". Person
  // names are stored without it, as the rows below show.
  EXPECT_EQ(family.name, " Hansen");
  struct Row {
    const char* name;
    const char* sexWord;
    std::int32_t dataCount, father, mother;
  };
  // Father and mother are indices into the persons of the same family, with -1 for none. The
  // missing person comes last, at index 3 here, with the sex word "Female" and no data. Its row 0,
  // 1 means Ola and Kari.
  const Row expected[] = {{"Ola", "Male", 1, -1, -1},
                          {"Kari", "Female", 0, -1, -1},
                          {"Per", "Male", 2, 0, -1},
                          {"Missing person", "Female", 0, 0, 1}};
  // Fatal, because the loop below indexes the persons by the expected rows.
  ASSERT_EQ(family.persons.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const FamilyPerson& p = family.persons[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(p.name, expected[i].name);
    EXPECT_EQ(p.sexWord, expected[i].sexWord);
    EXPECT_EQ(p.dataCount, expected[i].dataCount);
    EXPECT_EQ(p.father, expected[i].father);
    EXPECT_EQ(p.mother, expected[i].mother);
  }
  // The record must be used up exactly. A line read too few or too many would shift the start of
  // the next family.
  EXPECT_TRUE(reader.AtEnd());
}

// The lines in front of the families: note blocks are skipped by their
// count, and the search ends on the marker line and nothing else.
TEST(DviCase, SearchForTheFamilies) {
  const std::string family = FamilyText("Lund", {{"Eva", "Female", 0}}, {});
  const std::string tail = "Families: 1\n" + family;
  struct Case {
    const char* what;
    std::string head;
    bool ok;
    RejectReason reason;
  };
  // The note count is read without the rest of its line, and that rest counts as the first line
  // skipped. With "Lines: 2" the search skips the rest of the count line and one note line, then
  // tests the second note line like any other. That is why a marker as the last note line is found
  // and one as an earlier note line is not. With a count of 0 or less nothing is skipped, and the
  // rest of the count line is tested itself.
  const Case cases[] = {
      {"marker first", "[[Reference Families]]\n", true, RejectReason::kNone},
      {"notes block", "x\n[[Notes]]\nLines: 2\na\nb\n[[Reference Families]]\n",
       true, RejectReason::kNone},
      // As the first line "[[Notes]]" is not a note block, so its count of
      // 2 does not hide the marker.
      {"[[Notes]] first", "[[Notes]]\nLines: 2\n[[Reference Families]]\n", true,
       RejectReason::kNone},
      {"note count 0", "x\n[[Notes]]\nLines: 0\n[[Reference Families]]\n", true,
       RejectReason::kNone},
      {"note count -4", "x\n[[Notes]]\nLines: -4\n[[Reference Families]]\n",
       true, RejectReason::kNone},
      // The rest of the count line is the line that the search tests next.
      {"marker behind count 0",
       "x\n[[Notes]]\nLines: 0[[Reference Families]]\n", true,
       RejectReason::kNone},
      {"marker as last note line",
       "x\n[[Notes]]\nLines: 2\na\n[[Reference Families]]\n", true,
       RejectReason::kNone},
      {"marker as earlier note line",
       "x\n[[Notes]]\nLines: 2\n[[Reference Families]]\nb\nmore\n"
       "[[Reference Families]]\n",
       true, RejectReason::kNone},
      {"two note blocks",
       "x\n[[Notes]]\nLines: 1\na\n[[Notes]]\nLines: 1\nb\n"
       "[[Reference Families]]\n",
       true, RejectReason::kNone},
      {"empty lines before the count",
       "x\n[[Notes]]\n\n\nLines: 1\na\n[[Reference Families]]\n", true,
       RejectReason::kNone},
      {"marker with a trailing blank", "x\n[[Reference Families]] \n", false,
       RejectReason::kUnexpectedEnd},
      {"marker in lower case", "x\n[[reference families]]\n", false,
       RejectReason::kUnexpectedEnd},
      {"marker hidden in a note block",
       "x\n[[Notes]]\nLines: 2\n[[Reference Families]]\nb\n", false,
       RejectReason::kUnexpectedEnd},
      {"note count not a number", "x\n[[Notes]]\nLines: two\na\n", false,
       RejectReason::kBadNumber},
      {"note count beyond the file", "x\n[[Notes]]\nLines: 2147483647\n", false,
       RejectReason::kUnexpectedEnd},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // A head that must not find the marker is tested without a tail, so that
    // the file ends inside the search.
    Converted c = Convert(DviCase(test.ok ? test.head + tail : test.head));
    EXPECT_EQ(c.ok, test.ok) << DescribeRejection(c.rejection);
    // Checked for accepted heads too, where it must still be kNone.
    EXPECT_EQ(c.rejection.reason, test.reason);
    if (test.ok) {
      EXPECT_EQ(LineStarting(c.statements, "# Family:"), "# Family:  Lund");
    } else {
      EXPECT_EQ(c.statements, "");
    }
  }
}

// The first line of the section is not taken as the start of a note block, so here no count is
// looked for and the search just runs out of lines. An empty section ends in the same way, with
// the same reason.
TEST(DviCase, SectionThatIsOnlyTheFirstLineEndsTheFile) {
  Converted c = Convert(DviCase("[[Notes]]\n"));
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.rejection.reason, RejectReason::kUnexpectedEnd);
  c = Convert(DviCase(""));
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.rejection.reason, RejectReason::kUnexpectedEnd);
}

// Only "Male" gives a male; only "Female" makes a parent the mother.
TEST(DviCase, SexWords) {
  struct Case {
    const char* sexWord;
    const char* gender;
    const char* dadid;
    const char* momid;
  };
  // The gender and the parent column come from two separate comparisons, both sensitive to case.
  // "MALE" equals neither word: it is not "Male", so the gender is female, and it is not "Female",
  // so the person goes into dadid. The link is from A to B, which puts the parent in the second
  // entry; the third belongs to the missing person.
  const Case cases[] = {
      {"Male", "male", "NA,\"A\",NA", "NA,NA,NA"},
      {"Female", "female", "NA,NA,NA", "NA,\"A\",NA"},
      {"female", "female", "NA,\"A\",NA", "NA,NA,NA"},
      {"MALE", "female", "NA,\"A\",NA", "NA,NA,NA"},
      {"Unknown", "female", "NA,\"A\",NA", "NA,NA,NA"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.sexWord);
    const std::string statements = StatementsOf({FamilyText(
        "F", {{"A", test.sexWord, 0}, {"B", "Male", 0}}, {{}, {{"A", "B"}}})});
    EXPECT_EQ(LineStarting(statements, "genders"),
              "genders <- c(\"" + std::string(test.gender) +
                  "\",\"male\",\"female\")");
    EXPECT_EQ(LineStarting(statements, "ped1"),
              "ped1 <- KestrovaPedigree(id=persons, dadid=c(" +
                  std::string(test.dadid) + "), momid=c(" + test.momid +
                  "), sex=genders)");
  }
}

// The lines F, P, P1, P2 and E stand where the Hansen section has its headings, so the wording of
// those lines does not matter to the reader. For B the word is two lines below its label, and the
// reader must go on from there with the "Data" line.
TEST(DviCase, SexWordIsTheSecondWordOfItsLine) {
  // The rest of the sex line is dropped; empty lines before the word are
  // passed over.
  const std::string family =
      "F\nName: F\nP\nCount: 2\n"
      "P1\nName: A\nSex: Male and more\nData\nGroups: 0\n"
      "P2\nName: B\nSex:\n\nMale\nData\nGroups: 0\n"
      "E\nCount: 0\n";
  EXPECT_EQ(LineStarting(StatementsOf({family}), "genders"),
            "genders <- c(\"male\",\"male\",\"female\")");
}

// Every person, the missing person included, with exactly one parent adds
// a 0 to the affected entries and a 1 to the colour entries, in index order.
TEST(DviCase, OneParentPersons) {
  // Mum's group count of -3 must give the affected entry 0, the same as Kid's 0: a person is
  // marked for a count above zero, not for one that differs from zero.
  const std::vector<PersonText> persons = {
      {"Dad", "Male", 1}, {"Mum", "Female", -3}, {"Kid", "Male", 0}};
  struct Case {
    const char* what;
    PedigreeText links;
    const char* dadid;
    const char* momid;
    const char* affected;
    const char* colour;
  };
  // The base lists have four entries, for Dad, Mum, Kid and the missing person. Where Kid has only
  // a father and the missing person only a mother, two entries are added, which gives 1,0,0,0,0,0
  // and 1,1,1,2,1,1. Two parents, or none, add nothing. In the last case the missing person first
  // gets Kid and then Dad as father; the later relation wins and the person still counts once.
  const Case cases[] = {
      {"no links", {}, "NA,NA,NA,NA", "NA,NA,NA,NA", "1,0,0,0", "1,1,1,2"},
      {"missing person has both parents",
       {{"Dad", "Missing person"}, {"Mum", "Missing person"}},
       "NA,NA,NA,\"Dad\"",
       "NA,NA,NA,\"Mum\"",
       "1,0,0,0",
       "1,1,1,2"},
      {"kid has a father, missing person a mother",
       {{"Dad", "Kid"}, {"Mum", "Missing person"}},
       "NA,NA,\"Dad\",NA",
       "NA,NA,NA,\"Mum\"",
       "1,0,0,0,0,0",
       "1,1,1,2,1,1"},
      {"missing person as a parent is a mother",
       {{"Missing person", "Kid"}},
       "NA,NA,NA,NA",
       "NA,NA,\"Missing person\",NA",
       "1,0,0,0,0",
       "1,1,1,2,1"},
      {"a later father replaces the earlier one",
       {{"Dad", "Kid"}, {"Kid", "Missing person"}, {"Dad", "Missing person"}},
       "NA,NA,\"Dad\",\"Dad\"",
       "NA,NA,NA,NA",
       "1,0,0,0,0,0",
       "1,1,1,2,1,1"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // The first pedigree is left empty on purpose, as links are taken from the second.
    const std::string statements =
        StatementsOf({FamilyText("F", persons, {{}, test.links})});
    EXPECT_EQ(LineStarting(statements, "ped1"),
              "ped1 <- KestrovaPedigree(id=persons, dadid=c(" +
                  std::string(test.dadid) + "), momid=c(" + test.momid +
                  "), sex=genders)");
    EXPECT_EQ(LineStarting(statements, "plot"),
              "plot(ped1, affected=c(" + std::string(test.affected) +
                  "),cex=0.8, mar = c(4, 2, 4, 2),col=c(" + test.colour +
                  "), angle=45, density=25); title(\"F\");");
  }
}

// Only the second pedigree links persons.
TEST(DviCase, OnlyTheSecondPedigreeLinks) {
  const std::vector<PersonText> persons = {{"A", "Male", 0}, {"B", "Male", 0}};
  const PedigreeText aToB = {{"A", "B"}};
  struct Case {
    const char* what;
    std::vector<PedigreeText> pedigrees;
    const char* dadid;
  };
  // A lone first pedigree is not used in place of a second, and an empty second one does not pass
  // the role on to the third. Had the third counted in the last case, its relation from B to A
  // would have put "B" into the first entry.
  const Case cases[] = {
      {"one pedigree", {aToB}, "NA,NA,NA"},
      {"second pedigree empty", {aToB, {}, aToB}, "NA,NA,NA"},
      {"second pedigree", {{}, aToB}, "NA,\"A\",NA"},
      {"third pedigree does not undo", {{}, aToB, {{"B", "A"}}}, "NA,\"A\",NA"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(
        LineStarting(StatementsOf({FamilyText("F", persons, test.pedigrees)}),
                     "ped1"),
        "ped1 <- KestrovaPedigree(id=persons, dadid=c(" +
            std::string(test.dadid) + "), momid=c(NA,NA,NA), sex=genders)");
  }
}

// Both twins are written with the same name, so only the column shows which of them was chosen.
// The earlier one is male and would appear in dadid; the later one is female and appears in momid.
TEST(DviCase, SameNameResolvesToTheLaterPerson) {
  const std::string statements = StatementsOf({FamilyText(
      "F", {{"Twin", "Male", 0}, {"Twin", "Female", 0}, {"Kid", "Male", 0}},
      {{}, {{"Twin", "Kid"}}})});
  EXPECT_EQ(LineStarting(statements, "ped1"),
            "ped1 <- KestrovaPedigree(id=persons, dadid=c(NA,NA,NA,NA), "
            "momid=c(NA,NA,\"Twin\",NA), sex=genders)");
}

// One name is written in three forms. The comment line takes it as it is. R strings put a
// backslash in front of quotes and backslashes. The file name also turns colon, slash and
// backslash into hyphens, so C:D/E\F becomes C-D-E-F and cannot name another folder, while its
// quotes stay and are escaped.
TEST(DviCase, NamesAreQuotedForR) {
  const std::string statements = StatementsOf({FamilyText(
      "A \"B\" C:D/E\\F", {{"Dad \"Big\"", "Male", 0}, {"K\\id", "Male", 0}},
      {{}, {{"Dad \"Big\"", "K\\id"}}})});
  EXPECT_EQ(LineStarting(statements, "# Family:"),
            "# Family:  A \"B\" C:D/E\\F");
  EXPECT_EQ(
      LineStarting(statements, "persons"),
      "persons <- c(\"Dad \\\"Big\\\"\", \"K\\\\id\",\"Missing person\")");
  EXPECT_EQ(LineStarting(statements, "ped1"),
            "ped1 <- KestrovaPedigree(id=persons, dadid=c(NA,"
            "\"Dad \\\"Big\\\"\",NA), momid=c(NA,NA,NA), sex=genders)");
  EXPECT_EQ(LineStarting(statements, "png"),
            "png(\"A \\\"B\\\" C-D-E-F.png\", width=500, height=450)");
  const std::string plot = LineStarting(statements, "plot");
  EXPECT_TRUE(plot.ends_with("title(\"A \\\"B\\\" C:D/E\\\\F\");")) << plot;
}

TEST(DviCase, TwoFamiliesGiveTwoBlocksFromFreshRecords) {
  const std::string first = FamilyText(
      "One", {{"A", "Male", 1}, {"B", "Male", 0}}, {{}, {{"A", "B"}}});
  // "A" of the first family is unknown here, so its relation rejects the
  // file if anything of the first family survived into the second.
  const std::string second =
      FamilyText("Two", {{"C", "Female", 0}}, {{}, {{"C", "Missing person"}}});
  // Two blocks follow each other with no line between them. In both, one person has a single
  // parent, so both have one affected entry more than persons: B has a father in the first family,
  // and the missing person has a mother in the second.
  EXPECT_EQ(StatementsOf({first, second}),
            "# -----------------------\n"
            "# Family:  One\n"
            "# Define the persons involved in the case\n"
            "persons <- c(\"A\", \"B\",\"Missing person\")\n"
            "genders <- c(\"male\",\"male\",\"female\")\n"
            "ped1 <- KestrovaPedigree(id=persons, dadid=c(NA,\"A\",NA), "
            "momid=c(NA,NA,NA), sex=genders)\n"
            "png(\"One.png\", width=500, height=450)\n"
            "plot(ped1, affected=c(1,0,0,0),cex=0.8, mar = c(4, 2, 4, 2),"
            "col=c(1,1,2,1), angle=45, density=25); title(\"One\");\n"
            "dev.off()\n"
            "# -----------------------\n"
            "# Family:  Two\n"
            "# Define the persons involved in the case\n"
            "persons <- c(\"C\",\"Missing person\")\n"
            "genders <- c(\"female\",\"female\")\n"
            "ped1 <- KestrovaPedigree(id=persons, dadid=c(NA,NA), "
            "momid=c(NA,\"C\"), sex=genders)\n"
            "png(\"Two.png\", width=500, height=450)\n"
            "plot(ped1, affected=c(0,0,0),cex=0.8, mar = c(4, 2, 4, 2),"
            "col=c(1,2,1), angle=45, density=25); title(\"Two\");\n"
            "dev.off()\n");
  // The counterpart to the first half: here the second family does name "A" as a parent, and the
  // file must be rejected although the first family has such a person.
  Converted c = Convert(DviCase(FamiliesSection(
      {first, FamilyText("Two", {{"C", "Female", 0}}, {{}, {{"A", "C"}}})})));
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.rejection.reason, RejectReason::kUnknownParentName);
}

// Zero is the one count rejected as "no families". A negative count is accepted, runs through no
// family and leaves the family text behind it unread. The smallest 32-bit value is included
// because negating it or subtracting from it would overflow.
TEST(DviCase, FamilyCountZeroRejectsAndNegativeConvertsToNothing) {
  const std::string family = FamilyText("F", {{"A", "Male", 0}}, {});
  struct Case {
    const char* count;
    bool ok;
  };
  for (const Case& test :
       {Case{"0", false}, Case{"-1", true}, Case{"-2147483648", true}}) {
    SCOPED_TRACE(test.count);
    Converted c = Convert(DviCase("[[Reference Families]]\nFamilies: " +
                                  std::string(test.count) + "\n" + family));
    EXPECT_EQ(c.ok, test.ok);
    EXPECT_EQ(c.rejection.reason,
              test.ok ? RejectReason::kNone : RejectReason::kNoFamilies);
    EXPECT_EQ(c.statements, "");
    EXPECT_TRUE(c.pedigreeNames.empty());
    // Set for the rejected count as well: the case is known to be a DVI case before its families
    // are counted.
    EXPECT_TRUE(c.isDvi);
  }
}

// A family without persons in the file holds only the missing person, and
// its vectors must still be valid R: no separator in front of the first
// entry.
TEST(DviCase, FamilyWithoutFilePersons) {
  // A negative person count must act like 0, both in the loop over the persons and in the position
  // of the missing person, who is at index 0 here. That person's entries are then the whole of
  // each vector: affected 0 and colour 2.
  for (const char* count : {"0", "-5"}) {
    SCOPED_TRACE(count);
    const std::string family =
        "F\nName: Empty\nP\nCount: " + std::string(count) +
        "\nE\nCount: 2\nD\nName: P1\nRelations: 0\n"
        "D\nName: P2\nRelations: 0\n";
    EXPECT_EQ(StatementsOf({family}),
              "# -----------------------\n"
              "# Family:  Empty\n"
              "# Define the persons involved in the case\n"
              "persons <- c(\"Missing person\")\n"
              "genders <- c(\"female\")\n"
              "ped1 <- KestrovaPedigree(id=persons, dadid=c(NA), momid=c(NA), "
              "sex=genders)\n"
              "png(\"Empty.png\", width=500, height=450)\n"
              "plot(ped1, affected=c(0),cex=0.8, mar = c(4, 2, 4, 2),"
              "col=c(2), angle=45, density=25); title(\"Empty\");\n"
              "dev.off()\n");
  }
}

// An unknown child drops its own relation and nothing else: the link from A to B after it still
// counts. "missing person" in lower case is unknown too; had it matched, B would stand in the last
// entry of momid. An unknown parent is treated differently and rejects the file.
TEST(DviCase, RelationWithUnknownChildIsIgnored) {
  const std::string statements = StatementsOf({FamilyText(
      "F", {{"A", "Male", 0}, {"B", "Female", 0}},
      {{}, {{"A", "Nobody"}, {"B", "missing person"}, {"A", "B"}}})});
  EXPECT_EQ(LineStarting(statements, "ped1"),
            "ped1 <- KestrovaPedigree(id=persons, dadid=c(NA,\"A\",NA), "
            "momid=c(NA,NA,NA), sex=genders)");
}

TEST(DviCase, Rejections) {
  // The same relation stands in both pedigrees, so a test can damage either of them. Since the
  // first match is replaced, a text that must hit the second pedigree starts with the end of the
  // line before it, and "Count: 2\nPedigree" tells the pedigree count from the equal person count.
  const std::string good = FamilyText("F", {{"A", "Male", 1}, {"B", "Male", 0}},
                                      {{{"A", "B"}}, {{"A", "B"}}});
  // Replaces the first "from" in the family block.
  auto with = [&](std::string_view from, std::string_view to) {
    std::string family = good;
    const std::size_t at = family.find(from);
    // Guards the test itself: were "from" not found, the unchanged family would convert and the
    // failure would point at the wrong place. The condition below is needed because this check
    // does not stop the lambda, and replace() throws for a position beyond the text.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) family.replace(at, from.size(), to);
    return family;
  };
  struct Case {
    const char* what;
    std::string section;
    RejectReason reason;
  };
  const std::string marker = "[[Reference Families]]\n";
  // The two number limits differ in outcome. 2147483648 is one above the largest 32-bit integer
  // and is no valid number. 2147483647 is valid as a count, and the file is rejected only when its
  // lines run out. A sign without digits is not a number either.
  const Case cases[] = {
      {"family count not a number", marker + "Families: one\n" + good,
       RejectReason::kBadNumber},
      {"family count too large", marker + "Families: 2147483648\n" + good,
       RejectReason::kBadNumber},
      {"no family count", marker, RejectReason::kUnexpectedEnd},
      {"family count beyond the file", marker + "Families: 2\n" + good,
       RejectReason::kUnexpectedEnd},
      {"person count not a number",
       FamiliesSection({with("Count: 2", "Count: x")}),
       RejectReason::kBadNumber},
      {"person count beyond the file",
       FamiliesSection({with("Count: 2", "Count: 2147483647")}),
       RejectReason::kUnexpectedEnd},
      {"data count not a number",
       FamiliesSection({with("Groups: 1", "Groups: -")}),
       RejectReason::kBadNumber},
      {"pedigree count not a number",
       FamiliesSection({with("Count: 2\nPedigree", "Count: two\nPedigree")}),
       RejectReason::kBadNumber},
      {"relation count not a number",
       FamiliesSection({with("Relations: 1", "Relations: +")}),
       RejectReason::kBadNumber},
      {"family name line with only its label",
       FamiliesSection({with("Name: F\n", "Name:\n")}),
       RejectReason::kEmptyNameLine},
      {"family name line with only its label before CR LF",
       FamiliesSection({with("Name: F\n", "Name:\r\n")}),
       RejectReason::kEmptyNameLine},
      {"person name line with only its label",
       FamiliesSection({with("Name: B\n", "Name:\n")}),
       RejectReason::kEmptyNameLine},
      {"parent name line with only its label",
       FamiliesSection({with("Parent: A\n", "Parent:\n")}),
       RejectReason::kEmptyNameLine},
      {"child name line with only its label",
       FamiliesSection({with("Child: B\n", "Child:\n")}),
       RejectReason::kEmptyNameLine},
      {"parent not in the family",
       FamiliesSection(
           {with("2\nRelations: 1\nParent: A", "2\nRelations: 1\nParent: Z")}),
       RejectReason::kUnknownParentName},
      {"parent differs in case from the missing person",
       FamiliesSection({with("2\nRelations: 1\nParent: A",
                             "2\nRelations: 1\nParent: missing person")}),
       RejectReason::kUnknownParentName},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Converted c = Convert(DviCase(test.section));
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.rejection.reason, test.reason)
        << DescribeRejection(c.rejection);
    EXPECT_EQ(c.statements, "");
  }
  // A parent unknown in the first pedigree has no effect.
  EXPECT_TRUE(
      Convert(DviCase(FamiliesSection({with("Parent: A", "Parent: Z")}))).ok);
}

// A name is rejected at the line that holds it, although the reader has
// passed that line when it finds the name unusable.
TEST(DviCase, NameRejectionsGiveTheNameLine) {
  struct Case {
    const char* what;
    std::string family;
    std::string_view offendingLine;
    RejectReason reason;
  };
  // The first case lies in a first pedigree, whose relations link nobody: an unknown name such as
  // "Z" passes there, but a line without a name is rejected all the same. In the second case the
  // relation from A to A is accepted, so the rejection must point at the second relation and not
  // at the start of the pedigree.
  const Case cases[] = {
      {"empty child name",
       FamilyText("F", {{"A", "Male", 0}}, {{{"A", "Z"}, {"A", "@"}}}),
       "Child:\n", RejectReason::kEmptyNameLine},
      {"unknown parent",
       FamilyText("F", {{"A", "Male", 0}}, {{}, {{"A", "A"}, {"Q", "A"}}}),
       "Parent: Q\n", RejectReason::kUnknownParentName},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::string text = DviCase(FamiliesSection({test.family}));
    // "@" holds the place of the empty name until the text is complete. Its line, "Child: @" with
    // the line feed, is 9 characters long and is replaced by the bare label.
    const std::size_t at = text.find("Child: @\n");
    if (at != std::string::npos) text.replace(at, 9, "Child:\n");
    // Line numbers start at 1, so the line feeds in front of the offending line are counted and
    // one is added. The count covers the ordinary part of the case as well.
    const std::size_t line =
        1 + std::count(text.begin(),
                       text.begin() + text.find(test.offendingLine), '\n');
    Converted c = Convert(text);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.rejection.reason, test.reason);
    EXPECT_EQ(c.rejection.line, static_cast<int>(line));
  }
}

// Cut short anywhere before its last line, the Hansen file is rejected, and
// no cut makes the conversion fail uncontrolled.
TEST(DviCase, EveryTruncationBeforeTheLastLineRejects) {
  const std::string text = DviCase(kHansenSection);
  // The start of the last line. The search begins one character before the end, so that a line
  // feed that ends the text is not taken for the one in front of the last line.
  const std::size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
  for (std::size_t size = 0; size <= text.size(); ++size) {
    Converted c = Convert(std::string_view(text).substr(0, size));
    // Cuts from the start of the last line on are left open. One inside it can leave a shorter
    // child name, such as "P", which names nobody and is ignored, so the file may still convert.
    if (size < lastLine) {
      EXPECT_FALSE(c.ok) << "cut at " << size;
    }
    if (!c.ok) {
      EXPECT_EQ(c.statements, "") << "cut at " << size;
    }
  }
}

// Resolving names costs no scan of the family per relation; this shows the
// result at a size where a scan per relation would be plainly slow.
TEST(DviCase, LargeFamilyLinksEveryChild) {
  // Each person from P2 on is the child of the one two places before. Both have the same parity
  // and so the same sex word: even persons get a father, odd ones a mother. With about 10000
  // relations and 10001 persons, one scan per relation would mean some hundred million comparisons
  // of names.
  constexpr int kPersons = 10000;
  std::vector<PersonText> persons;
  PedigreeText links;
  for (int i = 0; i < kPersons; ++i) {
    persons.push_back({"P" + std::to_string(i), i % 2 ? "Female" : "Male", 0});
    if (i >= 2)
      links.push_back({"P" + std::to_string(i - 2), "P" + std::to_string(i)});
  }
  links.push_back({"P1", "Missing person"});
  links.push_back({"P0", "Missing person"});
  const std::string text = FamilyText("Big", persons, {{}, links});
  CaseReader reader(text);
  ReferenceFamily family;
  Rejection rejection;
  ASSERT_TRUE(ReadReferenceFamily(reader, &family, &rejection))
      << DescribeRejection(rejection);
  ASSERT_EQ(family.persons.size(), std::size_t{kPersons} + 1);
  for (int i = 2; i < kPersons; ++i) {
    const FamilyPerson& p = family.persons[i];
    // Fatal, so that a broken lookup reports the first wrong person and not thousands of them.
    ASSERT_EQ(i % 2 ? p.mother : p.father, i - 2) << i;
    ASSERT_EQ(i % 2 ? p.father : p.mother, -1) << i;
  }
  EXPECT_EQ(family.persons.back().father, 0);
  EXPECT_EQ(family.persons.back().mother, 1);
}

// A family's parents are written as read whatever its size, on each side of
// the size from which its persons no longer fit the compact form kept for
// the common small families: the last file person is the child of the one
// before it and of the missing person, who comes last and is the child of
// the first two.
TEST(DviCase, ParentsOfFamiliesOfEverySize) {
  for (const int count : {3, 32765, 32766, 32767, 40000}) {
    SCOPED_TRACE(count);
    const auto name = [](int i) { return "\"P" + std::to_string(i) + "\""; };
    std::vector<PersonText> persons;
    for (int i = 0; i < count; ++i)
      persons.push_back({"P" + std::to_string(i), i % 2 ? "Female" : "Male",
                         i == count - 1 ? 1 : 0});
    const std::string before = "P" + std::to_string(count - 2);
    const std::string last = "P" + std::to_string(count - 1);
    const std::string text =
        DviCase(FamiliesSection({FamilyText("F", persons,
                                            {{},
                                             {{before, last},
                                              {"Missing person", last},
                                              {"P0", "Missing person"},
                                              {"P1", "Missing person"}}})}));
    const Converted c = Convert(text);
    ASSERT_TRUE(c.ok);
    // The partner of a mother is the father.
    const bool missingFather = (count - 2) % 2 == 1;
    const std::string missing = "\"Missing person\"";
    const std::string father = missingFather ? missing : name(count - 2);
    const std::string mother = missingFather ? name(count - 2) : missing;
    EXPECT_NE(c.statements.find("," + father + ",\"P0\"), momid=c(NA,"),
              std::string::npos);
    EXPECT_NE(c.statements.find("," + mother + ",\"P1\"), sex=genders)"),
              std::string::npos);
    const std::string lastSex = (count - 1) % 2 ? "\"female\"" : "\"male\"";
    const std::string missingSex = missingFather ? "\"male\"" : "\"female\"";
    EXPECT_NE(c.statements.find("," + lastSex + "," + missingSex + ")\n"),
              std::string::npos);
    EXPECT_NE(c.statements.find(",0,1,0),cex="), std::string::npos);
  }
}

// A name given to two persons stands for the later one, in a small family
// (searched) as in a large one (indexed), and on each side of where the one
// gives way to the other: 16 persons with the missing one, and 17.
TEST(ReadReferenceFamily, RepeatedNameIsTheLaterPerson) {
  // Three named persons, the extra ones and the missing person make families of 4, 16, 17 and 44.
  // 16 and 17 are the two sides of the change from searching to indexing; if that limit is moved,
  // these numbers must move with it.
  for (int extra : {0, 12, 13, 40}) {
    std::vector<PersonText> persons = {
        {"Anna", "Male", 0}, {"Anna", "Female", 0}, {"Barn", "Male", 0}};
    for (int i = 0; i < extra; ++i)
      persons.push_back({"X" + std::to_string(i), "Male", 0});
    const std::string text =
        FamilyText("F", persons, {{}, {{"Anna", "Barn"}, {"Barn", "Anna"}}});
    CaseReader reader(text);
    ReferenceFamily family;
    Rejection rejection;
    ASSERT_TRUE(ReadReferenceFamily(reader, &family, &rejection))
        << DescribeRejection(rejection);
    // "Anna" is used once as a parent and once as a child, and both must mean index 1. The later
    // Anna is female, so Barn gets a mother; the earlier one would have become the father, index
    // 0.
    EXPECT_EQ(family.persons[2].mother, 1) << extra;
    EXPECT_EQ(family.persons[2].father, -1) << extra;
    EXPECT_EQ(family.persons[1].father, 2) << extra;
    EXPECT_EQ(family.persons[0].father, -1) << extra;
  }
}

// The limit on a case's statements is checked against the measured size,
// which must be the written one, family by family.
TEST(DviFamilies, SizeIsTheWrittenSize) {
  ReferenceFamily full;
  // Holds characters that the statements write in different ways: quotes and backslashes grow by
  // one character inside R strings, and the colon and the carriage return are replaced in some
  // places. A size taken from the plain length of the name would be too small.
  full.name = " Berg: \"a\\b\"\r";
  full.persons.push_back({"Ola", "Male", 2, -1, -1});
  full.persons.push_back({"Kari \"K\"", "Female", 0, -1, -1});
  full.persons.push_back({"Missing person", "Female", 0, 0, 1});
  ReferenceFamily missingOnly;
  missingOnly.name = " M";
  missingOnly.persons.push_back({"Missing person", "Female", 0, -1, -1});
  ReferenceFamily empty;
  DviFamilies families;
  std::size_t written = 0;
  // The families are added to one object, and the whole of it is written into a fresh string each
  // time, so the sizes compared are running totals. The last record has neither name nor persons
  // and must still add text, as the check against "written" shows.
  for (const ReferenceFamily* family : {&full, &missingOnly, &empty}) {
    families.Add(*family);
    std::string text;
    StringTextOut out(text);
    families.Write(out);
    out.Finish();
    EXPECT_EQ(families.size(), text.size()) << family->name;
    EXPECT_GT(text.size(), written) << family->name;
    written = text.size();
  }
  EXPECT_EQ(families.count(), 3u);
}

// The limit on a case's statements holds for a DVI case too: it is
// rejected at the last line of the first family whose statements pass it,
// before anything is written.
TEST(DviCase, StatementsBeyondTheLimitRejectAtTheFamily) {
  const std::string first = FamilyText("Berg", {{"Ola", "Male", 1}}, {});
  const std::string second = FamilyText("Dahl", {{"Kari", "Female", 0}}, {});
  const std::string text = DviCase(FamiliesSection({first, second}));
  // The line feeds in front of the second family number the last line of the first one, counted
  // from 1.
  const int firstLastLine = static_cast<int>(
      std::count(text.begin(), text.begin() + text.find(second), '\n'));
  const int secondLastLine =
      static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  CaseContent whole;
  ASSERT_TRUE(ReadCaseText(text, kMaxStatementsSize, &whole));
  // The exact size, measured under the full limit, from which the limits around it are derived.
  const std::size_t size = whole.statementsSize();
  // The statements may reach the limit, but not pass it by one byte.
  const std::pair<std::size_t, int> cases[] = {{1, firstLastLine},
                                               {size - 1, secondLastLine},
                                               {size, 0},
                                               {kMaxStatementsSize, 0}};
  for (auto [maxSize, line] : cases) {
    CaseContent content;
    Rejection rejection;
    const bool read = ReadCaseText(text, maxSize, &content, &rejection);
    EXPECT_EQ(read, line == 0) << maxSize;
    EXPECT_EQ(rejection.reason,
              line == 0 ? RejectReason::kNone : RejectReason::kTooLarge)
        << maxSize;
    EXPECT_EQ(rejection.line, line) << maxSize;
  }
}

// R's source() ends a line at a lone carriage return, so the comment that
// names the family must hold none; the R strings carry it as an escape,
// and the picture's file name, like every file name, has none.
TEST(AppendFamilyStatements, FamilyNameCannotEndItsComment) {
  const std::string family =
      "F\nName: Hansen\rstop(\"run\")\nP\nCount: 0\nE\nCount: 0\n";
  const std::string statements = StatementsOf({family});
  EXPECT_EQ(LineStarting(statements, "# Family:"),
            "# Family:  Hansen stop(\"run\")");
  EXPECT_EQ(LineStarting(statements, "png"),
            "png(\"Hansen-stop(\\\"run\\\").png\", width=500, height=450)");

  ReferenceFamily direct;
  direct.name = " A\nB\r\nC";
  direct.persons.push_back({"Missing person", "Female", 0, -1, -1});
  std::string out;
  AppendFamilyStatements(direct, out);
  EXPECT_EQ(LineStarting(out, "# Family:"), "# Family:  A B  C");
}

TEST(AppendFamilyStatements, AppendsToWhatIsThere) {
  ReferenceFamily family;
  // Starts with a blank, the form in which ReadReferenceFamily() stores a family name; the file
  // name and the title below are written without it.
  family.name = " X";
  // Three data groups give the affected entry 1, not 3: the entry says whether there is data, not
  // how much.
  family.persons.push_back({"A", "Male", 3, -1, -1});
  family.persons.push_back({"Missing person", "Female", 0, 0, -1});
  std::string statements = "before\n";
  AppendFamilyStatements(family, statements);
  // The text that was there must come first and unchanged. The missing person has A as father and
  // no mother, which adds the third affected entry, 0, and the third colour, 1.
  EXPECT_EQ(statements,
            "before\n"
            "# -----------------------\n"
            "# Family:  X\n"
            "# Define the persons involved in the case\n"
            "persons <- c(\"A\",\"Missing person\")\n"
            "genders <- c(\"male\",\"female\")\n"
            "ped1 <- KestrovaPedigree(id=persons, dadid=c(NA,\"A\"), "
            "momid=c(NA,NA), sex=genders)\n"
            "png(\"X.png\", width=500, height=450)\n"
            "plot(ped1, affected=c(1,0,0),cex=0.8, mar = c(4, 2, 4, 2),"
            "col=c(1,2,1), angle=45, density=25); title(\"X\");\n"
            "dev.off()\n");
}

}  // namespace
}  // namespace quillfern
