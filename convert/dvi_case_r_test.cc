// The statements of DVI cases sourced in R, with stand-ins for the package's
// functions that check only what R itself decides: that the text parses,
// that every vector is valid R and that nothing of a name runs as code.
// Skipped where Rscript is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "convert/case_file.h"
#include "convert/dvi_test_files.h"

namespace quillfern {
namespace {

using testing_files::DviCase;
using testing_files::FamiliesSection;
using testing_files::FamilyText;

constexpr const char* kStandIns =
    "KestrovaPedigree <- function(id, dadid, momid, sex) {\n"
    "  stopifnot(length(dadid) == length(id), length(momid) == length(id),\n"
    "            length(sex) == length(id))\n"
    "  list(id = id)\n"
    "}\n"
    "png <- function(...) invisible(NULL)\n"
    "plot <- function(...) invisible(NULL)\n"
    "title <- function(...) invisible(NULL)\n"
    "dev.off <- function() invisible(NULL)\n";

bool RscriptFound() {
  return std::system("Rscript --version > /dev/null 2>&1") == 0;
}

// Sources "statements" after the stand-ins; exit status 3 when the name's
// tail ran as code.
int SourceInR(const std::string& statements) {
  const std::string folder = ::testing::TempDir();
  const std::string standIns = folder + "dvi_r_test_stand_ins.R";
  const std::string script = folder + "dvi_r_test_statements.R";
  std::ofstream(standIns, std::ios::binary) << kStandIns;
  std::ofstream(script, std::ios::binary) << statements;
  const std::string command =
      "Rscript -e 'source(\"" + standIns + "\"); source(\"" + script +
      "\"); if (exists(\"injected\")) quit(status = 3)'";
  return std::system(command.c_str());
}

TEST(DviStatementsInR, FamilyNameAndFamilyWithoutPersonsAreSafeR) {
  if (!RscriptFound()) GTEST_SKIP() << "Rscript not found";
  // R's source() ends a line at a lone carriage return, also inside a
  // comment; a family without file persons holds only the missing person.
  const std::string crName =
      FamilyText("Hansen\rinjected <- TRUE", {{"Ola", "Male", 1}},
                 {{}, {{"Ola", "Missing person"}}});
  const std::string noPersons =
      "Family\nName: Empty\nPersons\nCount: 0\nPedigrees\nCount: 0\n";
  std::vector<std::string> pedigreeNames;
  std::string affectedList;
  std::string statements;
  bool isDvi = false;
  ASSERT_TRUE(ConvertCaseText(DviCase(FamiliesSection({crName, noPersons})),
                              pedigreeNames, affectedList, statements, &isDvi));
  EXPECT_EQ(SourceInR(statements), 0) << statements;
}

}  // namespace
}  // namespace quillfern
