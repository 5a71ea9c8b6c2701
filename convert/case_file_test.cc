/*
 * Builds case files as text, runs them through the conversion and compares the outcome: whether it
 * converted, why it was rejected, the R statements, the pedigree names and the affected list. One
 * trio case with known statements is the baseline, so changes of header, notes or line ends can be
 * held against the same text. Tables of rows probe values on both sides of a limit. The last two
 * tests use real files in a temporary folder, since a path is checked and opened before its text
 * is parsed.
 */
#include "convert/case_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/case_text_for_tests.h"
#include "convert/dvi_test_files.h"

namespace quillfern {
namespace {

using testing::Conversion;
using testing::Convert;
using testing::NewerHeader;
using testing::OrdinaryCase;
using testing::PersonsSection;
using testing::RelationsSection;
using testing::TestPedigree;
using testing::TestPerson;
using testing_files::DviCase;
using testing_files::FamiliesSection;
using testing_files::FamilyText;

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which does not look into an unnamed
// namespace, so it has to stand outside the two around it. It makes a failed comparison show the
// reason's text.
void PrintTo(RejectReason reason, std::ostream* os) {
  *os << RejectReasonText(reason);
}

namespace {

// The three persons of a paternity case: mother, child, alleged father.
const std::vector<TestPerson> kTrio = {
    {"Mother", false, 1}, {"Child", true, 1}, {"AF", true, 1}};

// TrioCase() makes the same persons and pedigrees as PaternityCase().
constexpr std::string_view kTrioStatements = testing::kPaternityStatements;

// Relations are (parent, child), counted from 0, and the parent's sex decides the role: {0, 1}
// makes Mother the mother of Child in both pedigrees, {2, 1} makes AF the father in the first
// alone. Callers vary just the header, so the expected statements stay the same.
std::string TrioCase(const std::string& header = NewerHeader()) {
  return header + PersonsSection(kTrio) +
         RelationsSection({{0, 1}}, {{"AF is the father", {{2, 1}}},
                                     {"AF is unrelated", {}}});
}

TEST(ConvertCaseTextTest, PaternityCaseGivesItsStatementsAndPedigreeNames) {
  Conversion c = Convert(TrioCase());
  ASSERT_TRUE(c.ok) << DescribeRejection(c.rejection);
  EXPECT_EQ(c.statements, kTrioStatements);
  EXPECT_EQ(c.pedigreeNames,
            (std::vector<std::string>{"AF is the father", "AF is unrelated"}));
  EXPECT_EQ(c.affectedList, "1,1,1");
  EXPECT_FALSE(c.isDvi);
}

TEST(ConvertCaseTextTest, LineEndsAndAMissingFinalLineFeedChangeNothing) {
  const std::string crlf = testing::WithCrLf(TrioCase());
  std::string unterminated = TrioCase();
  unterminated.pop_back();
  // A carriage return must not stay on a sex line, which is compared whole, or the males would
  // turn female. The second text lacks just its last byte, and its final line must still be read.
  for (const std::string& bytes : {crlf, unterminated}) {
    Conversion c = Convert(bytes);
    ASSERT_TRUE(c.ok) << DescribeRejection(c.rejection);
    EXPECT_EQ(c.statements, kTrioStatements);
  }
}

// The same trio behind different headers: the header decides the layout,
// and with it where the persons section begins.
TEST(ConvertCaseTextTest, HeaderLayoutAndCaseNotes) {
  const std::string older = "#Output from the kinship program\nexport\n";
  struct Case {
    const char* label;
    std::string header;
    bool ok;
    RejectReason reason;
  };
  // The length is checked before the word: "xOutputx" has the word in place but only 8 characters.
  // Versions of at least 3 or equal to 0 take the newer layout, so text without a number must
  // parse to neither. 1.97 is matched as text, hence a trailing blank skips no line. In the notes
  // a quote counts from a line's second character on, so two quotes close at once, while quotes
  // alone on their lines do not count until some line has had two characters.
  const Case cases[] = {
      {"header of exactly 9 characters", "xOutputxx\nx\n3.0\n\"\"\n", true,
       RejectReason::kNone},
      {"header of 8 characters", "xOutputx\nx\n3.0\n\"\"\n", false,
       RejectReason::kHeaderTooShort},
      {"header of 7 characters", "xOutput\nx\n3.0\n\"\"\n", false,
       RejectReason::kHeaderTooShort},
      {"word in lower case", "xoutput file\nx\n3.0\n\"\"\n", false,
       RejectReason::kHeaderNotOutput},
      {"word in the wrong place", "Output file\nx\n3.0\n\"\"\n", false,
       RejectReason::kHeaderNotOutput},
      {"version 2.5: no notes", older + "2.5\n", true, RejectReason::kNone},
      {"version just below 3: no notes", older + "2.9999\n", true,
       RejectReason::kNone},
      {"version 3: notes", older + "3\n\"\"\n", true, RejectReason::kNone},
      {"version 1.97: one line skipped", older + "1.97\nskipped\n", true,
       RejectReason::kNone},
      {"version 1.97 with a blank: nothing skipped", older + "1.97 \n", true,
       RejectReason::kNone},
      {"no number: older layout", older + "unknown\n", true,
       RejectReason::kNone},
      {"(DVI) alone: older layout", older + "(DVI)\n", true,
       RejectReason::kNone},
      {"2.0 (DVI): older layout, ordinary", older + "2.0 (DVI)\n", true,
       RejectReason::kNone},
      {"version 0: newer layout", older + "0\n\"\"\n", true,
       RejectReason::kNone},
      {"version -0: newer layout", older + "-0\n\"\"\n", true,
       RejectReason::kNone},
      {"3.0 (FS): ordinary", older + "3.0 (FS)\n\"\"\n", true,
       RejectReason::kNone},
      {"1e999: newer layout", older + "1e999\n\"\"\n", true,
       RejectReason::kNone},
      {"notes of two quotes", older + "3.0\n\"\"\n", true, RejectReason::kNone},
      {"notes end on the second line", older + "3.0\n\"notes\nmore\"\n", true,
       RejectReason::kNone},
      {"notes end with a lone quote on the second line",
       older + "3.0\n\"notes\n\"\n", true, RejectReason::kNone},
      {"two lone quotes do not end the notes",
       older + "3.0\n\"\n\"\nclosed here\"\n", true, RejectReason::kNone},
      {"empty first notes line", older + "3.0\n\n\"\nx\"\n", true,
       RejectReason::kNone},
      {"quote first on a later line counts", older + "3.0\nab\n\"x\n", true,
       RejectReason::kNone},
      {"notes never closed", older + "3.0\n\"open notes\n", false,
       RejectReason::kUnclosedNotes},
      {"empty file", "", false, RejectReason::kHeaderTooShort},
      {"header line only", "#Output file\n", false,
       RejectReason::kUnexpectedEnd},
      {"ends before 1.97's skipped line", older + "1.97\n", false,
       RejectReason::kUnexpectedEnd},
  };
  for (const Case& c : cases) {
    std::string bytes = c.header;
    // Rows that must read persons get the trio after their header; rows
    // that reject early get nothing more so that the reason is theirs.
    if (c.ok) bytes = TrioCase(c.header);
    Conversion result = Convert(bytes);
    EXPECT_EQ(result.ok, c.ok) << c.label;
    EXPECT_EQ(result.rejection.reason, c.reason) << c.label;
    EXPECT_FALSE(result.isDvi) << c.label;
    if (c.ok) {
      EXPECT_EQ(result.statements, kTrioStatements) << c.label;
    } else {
      EXPECT_EQ(result.statements, "") << c.label;
    }
  }
}

TEST(ConvertCaseTextTest, DviMarkOnlyInTheNewerLayout) {
  const std::string start = "#Output from the kinship program\nexport\n";
  struct Case {
    const char* version;
    bool newer;
    bool isDvi;
  };
  // The mark must end the version line exactly and in capitals, so "(dvi)" or a trailing blank
  // gives an ordinary case. "newer" says whether a notes line is added; in the older layout that
  // line would be taken for the person count.
  const Case cases[] = {
      {"3.0 (DVI)", true, true},   {"3.0(DVI)", true, true},
      {"0 (DVI)", true, true},     {"3.0 (dvi)", true, false},
      {"3.0 (DVI) ", true, false}, {"3.0 (FS)", true, false},
      {"2.0 (DVI)", false, false}, {"(DVI)", false, false},
  };
  // A DVI case needs its DVI section to convert; ordinary cases ignore what
  // follows their pedigrees.
  const std::string dviSection =
      "[[Reference Families]]\nFamilies: 1\n" +
      FamilyText("Berg", {{"Anna", "Female", 0}}, {});
  for (const Case& c : cases) {
    std::string bytes = start + c.version + "\n";
    if (c.newer) bytes += "\"\"\n";
    bytes += PersonsSection(kTrio) + RelationsSection({}, {});
    if (c.isDvi) bytes += dviSection;
    Conversion result = Convert(bytes);
    ASSERT_TRUE(result.ok) << c.version << ": "
                           << DescribeRejection(result.rejection);
    EXPECT_EQ(result.isDvi, c.isDvi) << c.version;
    // The ordinary rows have no pedigrees, so their statements are just an empty list and cannot
    // begin with the family's title.
    EXPECT_EQ(result.statements.starts_with("# -----------------------\n"
                                            "# Family:  Berg\n"),
              c.isDvi)
        << c.version;
  }
}

TEST(ConvertCaseTextTest, PersonsSection) {
  // Sex lines are compared whole, names are quoted for R, empty names stay.
  const std::string bytes =
      NewerHeader() + PersonsSection({{"A", true, 1},
                                      {"B", false, 0},
                                      {"Say \"Bo\" C:\\x", true, 2},
                                      {"", true, 0}});
  std::string patched = bytes;
  // Third person: a male written "#TRUE# " (trailing blank) counts as female.
  const std::size_t third = patched.find("#TRUE#", patched.find("Say"));
  // 6 is the length of "#TRUE#", so the blank lands right behind the mark. The search starts at
  // the third name to pass over the first person's mark.
  patched.insert(third + 6, " ");
  Conversion c = Convert(patched + RelationsSection({}, {{"H1", {}}}));
  ASSERT_TRUE(c.ok) << DescribeRejection(c.rejection);
  // Two data blocks still give 1: the list tells whether a person has data, not how much.
  EXPECT_EQ(c.affectedList, "1,0,1,0");
  EXPECT_EQ(c.statements,
            "ped1 <- KestrovaPedigree(id=c(\"A\",\"B\",\"Say \\\"Bo\\\" "
            "C:\\\\x\",\"\"), dadid=c(NA,NA,NA,NA), momid=c(NA,NA,NA,NA), "
            "sex=c(\"male\",\"female\",\"female\",\"male\"))\n"
            "affected1 <- c(1,0,1,0)\n"
            "pedigrees <- list(ped1)\n");
}

// Counts on each side of zero: a person count of 0 rejects an ordinary
// case, one below is no persons at all and never rejects; a block count
// marks the person as having data from 1 up and skips nothing below.
TEST(ConvertCaseTextTest, PersonAndBlockCountsOnEachSideOfZero) {
  // A record up to its sex line; the block count that ends it comes from the rows. A block takes
  // three lines, so the row with one block supplies 5, 6 and 7.
  const std::string person = "\"A\"\nx\n1\nw\n#TRUE#\n";
  struct Case {
    const char* label;
    std::string persons;
    bool ok;
    const char* affected;
  };
  const Case cases[] = {
      {"person count -1", "-1\n", true, ""},
      {"person count 0", "0\n", false, ""},
      {"person count 1", "1\n" + person + "0\n", true, "0"},
      {"block count -1", "1\n" + person + "-1\n", true, "0"},
      {"block count 1", "1\n" + person + "1\n5\n6\n7\n", true, "1"},
  };
  for (const Case& c : cases) {
    Conversion result =
        Convert(NewerHeader() + c.persons + RelationsSection({}, {{"H1", {}}}));
    EXPECT_EQ(result.ok, c.ok) << c.label;
    if (c.ok) {
      EXPECT_EQ(result.affectedList, c.affected) << c.label;
    }
  }
}

TEST(ConvertCaseTextTest, PedigreeCountsAndPedigreeTable) {
  struct Case {
    int first;
    int second;
    bool ok;
  };
  // The rows agree with rejecting a sum above zero: 1 is rejected, while -1 and 1 cancel out and
  // pass. The extremes guard against adding in 32 bits, where 2147483647 twice would wrap to -2
  // and pass, and -2147483647 twice would wrap to 2 and be rejected.
  const Case cases[] = {{0, 0, true},
                        {1, 0, false},
                        {0, 1, false},
                        {-1, 1, true},
                        {2147483647, 2147483647, false},
                        {-2147483647, -2147483647, true}};
  for (const Case& c : cases) {
    // The counts under test sit in the second pedigree, so that one has already been accepted when
    // the case is rejected.
    TestPedigree second{"H2", {}, c.first, c.second};
    Conversion result = Convert(OrdinaryCase(kTrio, {}, {{"H1", {}}, second}));
    EXPECT_EQ(result.ok, c.ok) << c.first << " " << c.second;
    if (!c.ok) {
      EXPECT_EQ(result.rejection.reason, RejectReason::kPedigreeCounts);
      EXPECT_EQ(result.statements, "");
      // The names read so far stay, the rejected pedigree's included.
      EXPECT_EQ(result.pedigreeNames, (std::vector<std::string>{"H1", "H2"}));
    }
  }
}

TEST(ConvertCaseTextTest, CommonRelationsAreDroppedFromPedigrees) {
  const std::vector<TestPerson> five = {
      {"P0", true}, {"P1", false}, {"P2", true}, {"P3", true}, {"P4", true}};
  // P1 is the only female, so parent 1 goes to momid and the other parents to dadid: (0,2) and
  // (1,2) give P2 the father P0 and the mother P1.
  Conversion c = Convert(OrdinaryCase(
      five, {{0, 2}, {1, 2}}, {{"own", {{1, 2}, {3, 4}, {2, 1}, {3, 4}}}}));
  ASSERT_TRUE(c.ok) << DescribeRejection(c.rejection);
  // (1,2) is common and placed once; (3,4) twice is one father then ignored;
  // (2,1) is not (1,2) swapped and makes P2 the father of P1.
  EXPECT_EQ(
      c.statements,
      "ped1 <- KestrovaPedigree(id=c(\"P0\",\"P1\",\"P2\",\"P3\",\"P4\"), "
      "dadid=c(NA,\"P2\",\"P0\",NA,\"P3\"), momid=c(NA,NA,\"P1\",NA,NA), "
      "sex=c(\"male\",\"female\",\"male\",\"male\",\"male\"))\n"
      "affected1 <- c(0,0,0,0,0,0,0)\n"
      "pedigrees <- list(ped1)\n");
}

TEST(ConvertCaseTextTest, NoPedigreesAndManyPedigrees) {
  Conversion none = Convert(OrdinaryCase(kTrio, {}, {}));
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.statements, "pedigrees <- list()\n");
  EXPECT_TRUE(none.pedigreeNames.empty());

  // Eleven pedigrees reach two-digit numbers, both in the names and in the list. The line feed
  // that opens each search ties the match to the start of a line.
  std::vector<TestPedigree> eleven;
  for (int i = 1; i <= 11; ++i) eleven.push_back({"H" + std::to_string(i), {}});
  Conversion many = Convert(OrdinaryCase(kTrio, {}, eleven));
  ASSERT_TRUE(many.ok);
  EXPECT_NE(many.statements.find("\nped10 <- KestrovaPedigree("),
            std::string::npos);
  EXPECT_NE(many.statements.find("\naffected11 <- c(1,1,1)\n"),
            std::string::npos);
  EXPECT_TRUE(many.statements.ends_with(
      "pedigrees <- list(ped1,ped2,ped3,ped4,ped5,ped6,ped7,ped8,ped9,ped10,"
      "ped11)\n"));
}

TEST(ConvertCaseTextTest, ParentNumbersOutsideThePersons) {
  struct Case {
    const char* label;
    std::pair<int, int> relation;
    bool ok;
  };
  // Valid numbers are 0 to 2. A parent matters only where its relation names an existing child, so
  // {7, 9} passes although 7 is no person, while {3, 1} rejects the case.
  const Case cases[] = {
      {"negative parent", {-1, 1}, false},
      {"parent equal to the count", {3, 1}, false},
      {"huge parent", {2147483647, 1}, false},
      {"child outside: never matches", {0, 3}, true},
      {"negative child: never matches", {0, -1}, true},
      {"both outside", {7, 9}, true},
  };
  for (const Case& c : cases) {
    Conversion ordinary =
        Convert(OrdinaryCase(kTrio, {}, {{"H1", {c.relation}}}));
    EXPECT_EQ(ordinary.ok, c.ok) << c.label;
    if (!c.ok) {
      EXPECT_EQ(ordinary.rejection.reason, RejectReason::kBadParent) << c.label;
      EXPECT_EQ(ordinary.statements, "") << c.label;
    } else {
      EXPECT_EQ(ordinary.statements,
                "ped1 <- KestrovaPedigree(id=c(\"Mother\",\"Child\",\"AF\"), "
                "dadid=c(NA,NA,NA), momid=c(NA,NA,NA), "
                "sex=c(\"female\",\"male\",\"male\"))\n"
                "affected1 <- c(1,1,1)\n"
                "pedigrees <- list(ped1)\n")
          << c.label;
    }
  }
}

TEST(ConvertCaseTextTest, BadParentDoesNotRejectADviCase) {
  // Both relations give an existing child a parent outside the persons, which rejects an ordinary
  // case. For a DVI case ReadCaseText passes no sink for these sections, so no pedigree is built
  // from them.
  const std::string bytes = NewerHeader("3.0 (DVI)") + PersonsSection(kTrio) +
                            RelationsSection({{-5, 1}}, {{"H1", {{9, 0}}}}) +
                            "\n[[Reference Families]]\nFamilies: -1\n";
  Conversion c = Convert(bytes);
  EXPECT_TRUE(c.ok) << DescribeRejection(c.rejection);
  EXPECT_EQ(c.rejection.reason, RejectReason::kNone);
  EXPECT_TRUE(c.isDvi);
  // A negative family count gives a DVI case without pictures.
  EXPECT_EQ(c.statements, "");
  EXPECT_TRUE(c.pedigreeNames.empty());
}

TEST(ConvertCaseTextTest, Rejections) {
  const std::string trio = TrioCase();
  struct Case {
    const char* label;
    std::string bytes;
    RejectReason reason;
  };
  // 2147483648 is one above the largest 32-bit int; as a person count it is reported as no
  // persons, whereas a bad block or relation count is a bad number. In the row with the huge
  // count, cutting "3\n" leaves three records behind a count of two billion. The reader has to run
  // into the end of the text, since running out of memory would be reported as kTooLarge.
  const Case cases[] = {
      {"person count 0", NewerHeader() + "0\n" + RelationsSection({}, {}),
       RejectReason::kNoPersons},
      {"no number for the person count",
       NewerHeader() + "none\n" + RelationsSection({}, {}),
       RejectReason::kNoPersons},
      {"person count too large", NewerHeader() + "2147483648\n",
       RejectReason::kNoPersons},
      {"huge person count in a short file",
       NewerHeader() + "2000000000\n" +
           PersonsSection(kTrio).substr(std::string("3\n").size()),
       RejectReason::kUnexpectedEnd},
      {"empty name line", NewerHeader() + "1\n\nx\n1\nw\n#TRUE#\n0\n",
       RejectReason::kEmptyNameLine},
      {"word for a block count",
       NewerHeader() + "1\n\"A\"\nx\n1\nw\n#TRUE#\nmany\n",
       RejectReason::kBadNumber},
      {"file ends inside a data block",
       NewerHeader() + "1\n\"A\"\nx\n1\nw\n#TRUE#\n1\n5\n6\n",
       RejectReason::kUnexpectedEnd},
      {"file ends before the relations",
       NewerHeader() + PersonsSection(kTrio) + "Relations\n",
       RejectReason::kUnexpectedEnd},
      {"file ends before the pedigree count",
       NewerHeader() + PersonsSection(kTrio) + "a\nb\nc\n0\n",
       RejectReason::kUnexpectedEnd},
      {"file ends inside a pedigree", trio.substr(0, trio.size() - 4),
       RejectReason::kUnexpectedEnd},
      {"empty pedigree name line",
       NewerHeader() + PersonsSection(kTrio) + "a\nb\nc\n0\n1\nHypothesis\n\n",
       RejectReason::kEmptyNameLine},
      {"relation count overflows",
       NewerHeader() + PersonsSection(kTrio) +
           "a\nb\nc\n0\n1\nH\n\"H1\"\n0\n0\n99999999999\n",
       RejectReason::kBadNumber},
  };
  for (const Case& c : cases) {
    Conversion result = Convert(c.bytes);
    EXPECT_FALSE(result.ok) << c.label;
    EXPECT_EQ(result.rejection.reason, c.reason) << c.label;
    EXPECT_EQ(result.statements, "") << c.label;
  }
}

TEST(ConvertCaseTextTest, AnEmptyNameLineIsReportedAtItsOwnLine) {
  // Header and notes take lines 1 to 5, the count line 6.
  Conversion c = Convert(NewerHeader() + "1\n\nx\n1\nw\n#TRUE#\n0\n");
  EXPECT_EQ(c.rejection.reason, RejectReason::kEmptyNameLine);
  // Blank lines are not passed over in search of a name, as they are before a number, so the
  // report stays on the record's first line.
  EXPECT_EQ(c.rejection.line, 7);
}

TEST(ConvertCaseTextTest, ABadNumberAfterBlankLinesIsReportedAtItsOwnLine) {
  // The person's record takes lines 6 to 11, lines 12 and 13 are blank;
  // its block count is looked for on line 14.
  for (const char* count : {"x", "2147483648", "-2147483649"}) {
    // The second blank line holds a lone carriage return and still counts as blank. The two
    // numbers lie just outside the 32-bit range of -2147483648 to 2147483647.
    Conversion c = Convert(NewerHeader() + "1\n\"A\"\nx\n1\nw\n#TRUE#\n\n\r\n" +
                           count + "\n");
    EXPECT_EQ(c.rejection.reason, RejectReason::kBadNumber) << count;
    EXPECT_EQ(c.rejection.line, 14) << count;
  }
}

// One reference family: a mother and the missing person, her child.
std::string DviFamily(const std::string& name, const std::string& mother) {
  // The mother's name is written both as person and as parent, so a NUL put into it reaches both
  // places and the link still matches.
  return FamilyText(name, {{mother, "Female", 1}},
                    {{}, {{mother, "Missing person"}}});
}

TEST(ConvertCaseTextTest, NulBytesAreReadButNeverReachTheScript) {
  using namespace std::string_literals;
  // A NUL where only the reader looks at it is an ordinary byte.
  std::string harmless = TrioCase();
  // One byte replaces one byte, so the lines keep their lengths. The s suffix keeps the NUL: a
  // plain literal would end before it and insert nothing.
  harmless.replace(harmless.find("Case export"), 1, "\0"s);
  EXPECT_TRUE(Convert(harmless).ok);

  // So is one in the ordinary sections of a DVI case, which are dropped.
  std::string dviHead = DviCase(FamiliesSection({DviFamily("Berg", "Kari")}));
  dviHead.replace(dviHead.find("Ola"), 1, "\0"s);
  EXPECT_TRUE(Convert(dviHead).ok);

  const std::vector<TestPerson> nulPerson = {{"A\0B"s, true, 0}};
  // The "person" row needs a pedigree, since a NUL in a person's name counts only when the case
  // has pedigrees to write it. In a DVI case only the families are checked, so the last two rows
  // put it there.
  const std::pair<const char*, std::string> rejected[] = {
      {"person", OrdinaryCase(nulPerson, {}, {{"H1", {}}})},
      {"pedigree", OrdinaryCase(kTrio, {}, {{"H\0"s, {}}})},
      {"family", DviCase(FamiliesSection({DviFamily("Be\0rg"s, "Kari")}))},
      {"family person",
       DviCase(FamiliesSection({DviFamily("Berg", "Ka\0ri"s)}))},
  };
  for (const auto& [label, bytes] : rejected) {
    Conversion c = Convert(bytes);
    EXPECT_FALSE(c.ok) << label;
    EXPECT_EQ(c.rejection.reason, RejectReason::kNulInText) << label;
    EXPECT_EQ(c.statements, "") << label;
  }
}

TEST(ConvertCaseTextTest, LargeCaseConvertsInOnePass) {
  // A chain of 100,000 persons, each the child of the one before: placing
  // parents must not scan the relations once per person.
  const int n = 100000;
  std::string bytes = NewerHeader() + std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    bytes += "\"P" + std::to_string(i) + "\"\nx\n1\nw\n";
    // Odd persons are male and even ones female, so the roles alternate: P0 is the mother of P1,
    // P1 the father of P2, P2 the mother of P3. Hence every other entry of momid is NA.
    bytes += i % 2 ? "#TRUE#\n0\n" : "#FALSE#\n0\n";
  }
  // No common relations and one pedigree, which holds 99,999 relations. Scanning them all once for
  // each person would take about ten billion steps.
  bytes += "a\nb\nc\n0\n1\nH\n\"chain\"\n0\n0\n" + std::to_string(n - 1) + "\n";
  for (int i = 1; i < n; ++i)
    bytes += std::to_string(i - 1) + "\n" + std::to_string(i) + "\n";
  Conversion c = Convert(bytes);
  ASSERT_TRUE(c.ok) << DescribeRejection(c.rejection);
  EXPECT_NE(c.statements.find("momid=c(NA,\"P0\",NA,\"P2\","),
            std::string::npos);
}

// Gives a test a folder for real files, since ConvertCaseFile takes a path and checks what kind of
// file it names before opening it.
class ConvertCaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process share the name, so each relies on TearDown having removed what the one before left.
    dir_ = std::filesystem::temp_directory_path() /
           ("quillfern_casefile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the bytes as given; text mode on Windows would turn "\n" into CRLF. The
    // temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }

  std::filesystem::path dir_;
};

TEST_F(ConvertCaseFileTest, ConvertsAFileAndEmptiesStaleOutputs) {
  // The outputs start filled and "isDvi" starts true, so anything kept from before would show: two
  // names must remain, not three.
  std::vector<std::string> names = {"stale"};
  std::string affected = "stale";
  std::string statements = "stale";
  bool isDvi = true;
  ASSERT_TRUE(ConvertCaseFile(names, affected, Write("Case A.kvr", TrioCase()),
                              statements, &isDvi));
  EXPECT_EQ(statements, kTrioStatements);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_FALSE(isDvi);
}

TEST_F(ConvertCaseFileTest, WhatCannotBeOpenedIsRejectedWithoutBlocking) {
#ifndef _WIN32  // FIFOs exist on POSIX only
  // Opening a pipe for reading waits for a writer, and none comes here. Without the check for a
  // regular file this test would hang rather than fail.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.kvr").c_str(), 0600), 0);
#endif
  std::filesystem::create_directory(dir_ / "folder.kvr");
  // 100,000 bytes exceed the 65,536 of one read. After the first block the reader finds no
  // "Output" at characters 1 to 6 and keeps just 9 bytes. That is enough to pass the length check,
  // so the reason is the wrong word and not a short header.
  Write("not a case.txt", std::string(100000, 'x'));
  struct Case {
    std::string path;
    RejectReason reason;
  };
  const Case cases[] = {
      {(dir_ / "missing.kvr").string(), RejectReason::kCannotOpen},
#ifndef _WIN32
      {(dir_ / "pipe.kvr").string(), RejectReason::kCannotOpen},
#endif
      {(dir_ / "folder.kvr").string(), RejectReason::kCannotOpen},
      {(dir_ / "not a case.txt").string(), RejectReason::kHeaderNotOutput},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names = {"stale"};
    std::string affected = "stale";
    std::string statements = "stale";
    bool isDvi = true;
    Rejection rejection;
    EXPECT_FALSE(ConvertCaseFile(names, affected, c.path, statements, &isDvi,
                                 &rejection))
        << c.path;
    EXPECT_EQ(rejection.reason, c.reason) << c.path;
    // The outputs are emptied before the file is looked at, so nothing stale may remain, whichever
    // step refused it.
    EXPECT_TRUE(names.empty() && affected.empty() && statements.empty())
        << c.path;
  }
}

}  // namespace
}  // namespace quillfern
