// The command script's fixed texts as the tests expect them, written out
// once: the header, the information message, and the section that
// PaternityCase() gives; and the keep-going lines as the script holds them.
#ifndef QUILLFERN_BATCH_SCRIPT_FOR_TESTS_H_
#define QUILLFERN_BATCH_SCRIPT_FOR_TESTS_H_

#include <string>
#include <string_view>

#include "batch/keep_going.h"
#include "convert/case_text_for_tests.h"

namespace quillfern::testing {

// The eight lines every command script starts with.
inline constexpr std::string_view kScriptHeader =
    "# -----------------------------------\r\n"
    "# The process may take a while, please\r\n"
    "# sit back and relax!\r\n"
    "# -----------------------------------\r\n"
    "# Starting the Kestrova package and setting paths\r\n"
    "foo = library(Kestrova, logical.return=TRUE)\r\n"
    "if(!foo)\r\n"
    "{ install.packages(\"Kestrova\"); library(Kestrova); }\r\n";

// The message shown before the save prompt.
inline constexpr std::string_view kInformationMessage =
    "This will create an R-script that may be executed to create pedigree "
    "pictures for all Kestrova files in the selected directory\n\n"
    "Use the source option in R to run the script or simply copy the "
    "contents to an R window";

// What PaternityCase() with its default pedigree names gives in the
// script after the section's preamble: the statements, then one picture
// per pedigree, named after "fileBase".
inline std::string PaternitySection(const std::string& fileBase) {
  return WithCrLf(kPaternityStatements) +
         "\r\n"
         "png(\"" +
         fileBase +
         " - H1- Father.png\", width=500, height=450)\r\n"
         "plot(ped1, affected=affected1,cex=0.6, mar = c(4, 2, 4, 2), "
         "angle=45, density=25); title(\"H1- Father\");\r\n"
         "dev.off()\r\n"
         "png(\"" +
         fileBase +
         " - H2- Unrelated.png\", width=500, height=450)\r\n"
         "plot(ped2, affected=affected2,cex=0.6, mar = c(4, 2, 4, 2), "
         "angle=45, density=25); title(\"H2- Unrelated\");\r\n"
         "dev.off()\r\n";
}

// The keep-going end lines with the script's CR LF line ends. What they
// do is tested in R, where they must leave R's own functions in place.
inline std::string KeepGoingEndText() { return WithCrLf(KeepGoingEndLines()); }

}  // namespace quillfern::testing

#endif  // QUILLFERN_BATCH_SCRIPT_FOR_TESTS_H_
