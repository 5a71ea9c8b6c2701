// Names outside ASCII, from case text in several encodings and from file
// and folder names, on their way into the command script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/script_for_tests.h"
#include "batch/test_folder.h"
#include "os/path_bytes.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using testing::FakePlatform;

// A std::string, so that the expected scripts below can be put together with +.
const std::string kHeader(testing::kScriptHeader);

// A mother and her child in the older layout, one pedigree; the names are
// the file's bytes, in whatever encoding the test gives them.
std::string MotherAndChild(const std::string& mother, const std::string& child,
                           const std::string& pedigree) {
  // The three arguments go between the quotes byte for byte. All the rest is ASCII, so they alone
  // decide which encoding the case text is in.
  return "#Output from the kinship program\n"
         "Case\n"
         "2.5\n"
         "2\n"
         "\"" +
         mother +
         "\"\n-\n0\nBlood\n#FALSE#\n1\n1\n12\n14\n"
         "\"" +
         child +
         "\"\n-\n0\nBuccal\n#TRUE#\n1\n1\n12\n15\n"
         "-\n-\n-\n"
         "1\n0\n1\n"
         "1\n"
         "-\n\"" +
         pedigree + "\"\n0\n0\n0\n";
}

// What MotherAndChild gives in the script, with the names as written there.
std::string MotherAndChildSection(const std::string& progress,
                                  const std::string& folder,
                                  const std::string& fileBase,
                                  const std::string& mother,
                                  const std::string& child,
                                  const std::string& pedigree,
                                  const std::string& pictureName) {
  // Compared as text with the real script, so callers pass names already escaped and every line
  // ends in CR LF. "mother" appears twice, as the first id and as the child's momid. The title and
  // the picture's file name are separate arguments, as they are separate strings in the script.
  return "\r\n# " + progress + " files processed\r\n" + "mainDir <- \"" +
         folder + "\"\r\n" +
         "subDir <- \"Pedigree plots\"\r\n"
         "dir.create(file.path(mainDir, subDir), showWarnings = FALSE)\r\n"
         "setwd(file.path(mainDir, subDir))\r\n"
         "ped1 <- KestrovaPedigree(id=c(\"" +
         mother + "\",\"" + child + "\"), dadid=c(NA,NA), momid=c(NA,\"" +
         mother +
         "\"), sex=c(\"female\",\"male\"))\r\n"
         "affected1 <- c(1,1,0)\r\n"
         "pedigrees <- list(ped1)\r\n"
         "\r\n"
         "png(\"" +
         fileBase + " - " + pictureName +
         ".png\", width=500, height=450)\r\n"
         "plot(ped1, affected=affected1,cex=0.6, mar = c(4, 2, 4, 2), "
         "angle=45, density=25); title(\"" +
         pedigree +
         "\");\r\n"
         "dev.off()\r\n";
}

// Writes "bytes" as "name" (UTF-8, or raw bytes where names are bytes)
// below "folder".
void WriteNamed(const TestFolder& folder, const std::string& name,
                const std::string& bytes) {
  // A folder that cannot be made is not reported here; it shows up later as a case missing from
  // the result.
  std::error_code ignored;
  const fs::path file = folder.path() / PathFromBytes(name);
  fs::create_directories(file.parent_path(), ignored);
  // Binary mode keeps "\n" and the bytes above 0x7F as given on every platform.
  std::ofstream(file, std::ios::binary) << bytes;
}

// Brings a folder path into the form the script uses, with "/" for the platform's separator. Where
// that is "/" already, nothing changes.
std::string ForR(std::string folder) {
  std::replace(folder.begin(), folder.end(),
               static_cast<char>(fs::path::preferred_separator), '/');
  return folder;
}

// Every line but comments is plain ASCII.
void ExpectAsciiOutsideComments(const std::string& script) {
  // Splitting at "\n" leaves the "\r" on each line, which is ASCII and passes.
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("#")) continue;
    // Without the cast a signed char would hold 0xC3 as a negative number and pass the comparison.
    // A failed ASSERT leaves this helper, not the test that called it.
    for (char c : line) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << line;
  }
}

TEST(EncodedNamesTest, EveryEncodingEndsAsUnicodeEscapes) {
  TestFolder cases;
  // Windows-1252 text, a file name in UTF-8.
  WriteNamed(
      cases, "\xC3\x98stby.kvr",
      MotherAndChild("\xC5se \xD8stby", "Bj\xF8rn", "H1: Far er Bj\xF8rn"));
  // UTF-8 text with letters that Windows-1252 lacks, and a four-byte one.
  WriteNamed(cases, "\xC5\x81ukasz.kvr",
             MotherAndChild("Ewa \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87",
                            "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87",
                            "Matka \xF0\x9F\x98\x80"));
  FakePlatform platform;
  std::ostringstream script;
  BatchOptions options;
  options.scriptStream = &script;

  const BatchResult result = RunBatch(cases.str(), false, platform, options);

  ASSERT_EQ(result.status, BatchStatus::kDone);
  EXPECT_EQ(result.converted, 2);
  const std::string folder = ForR(BytesFromPath(cases.path()));
  // Numbering starts at 2 out of 3 because "fileNames.txt" is listed first: its "f" sorts below
  // the lead bytes C3 and C5 of the two case files. The colon in "H1: Far" comes out as "-" in
  // title and file name alike. The bytes F0 9F 98 80 are U+1F600, which does not fit four hex
  // digits and so takes the \U{...} form.
  EXPECT_EQ(
      script.str(),
      kHeader +
          MotherAndChildSection("2 out of 3", folder, "\\u00d8stby",
                                "\\u00c5se \\u00d8stby", "Bj\\u00f8rn",
                                "H1- Far er Bj\\u00f8rn",
                                "H1- Far er Bj\\u00f8rn") +
          MotherAndChildSection("3 out of 3", folder, "\\u0141ukasz",
                                "Ewa \\u017b\\u00f3\\u0142\\u0107",
                                "\\u0141ukasz \\u017b\\u00f3\\u0142\\u0107",
                                "Matka \\U{1f600}", "Matka \\U{1f600}"));
  ExpectAsciiOutsideComments(script.str());
}

// The bytes are also valid Windows-1252, so the result shows that the named encoding was used: A3
// would be a pound sign there, but is U+0141 in ISO-8859-2.
TEST(EncodedNamesTest, AnEncodingNamedByHandReadsTextThatIsNotUtf8) {
  TestFolder cases;
  WriteNamed(cases, "Case.kvr",
             MotherAndChild("Ewa \xAF\xF3\xB3\xE6",
                            "\xA3ukasz \xAF\xF3\xB3\xE6", "H1: Matka"));
  FakePlatform platform;
  std::ostringstream script;
  BatchOptions options;
  options.scriptStream = &script;
  options.caseEncoding = *CaseEncoding::Named("ISO-8859-2");

  RunBatch(cases.str(), false, platform, options);

  // "Case.kvr" sorts before "fileNames.txt", hence 1 out of 2.
  EXPECT_EQ(script.str(),
            kHeader + MotherAndChildSection(
                          "1 out of 2", ForR(BytesFromPath(cases.path())),
                          "Case", "Ewa \\u017b\\u00f3\\u0142\\u0107",
                          "\\u0141ukasz \\u017b\\u00f3\\u0142\\u0107",
                          "H1- Matka", "H1- Matka"));
}

// Flattens the result to one "folder|file|title" string per picture, in case order and then
// picture order, so that a single comparison covers number, order and all three fields.
std::vector<std::string> Pictures(const BatchResult& result) {
  std::vector<std::string> pictures;
  for (const CaseOutcome& outcome : result.cases) {
    for (const ExpectedPicture& picture : outcome.pictures)
      pictures.push_back(picture.folder + "|" + picture.file + "|" +
                         picture.title);
  }
  return pictures;
}

// The record of pictures holds plain UTF-8 where the script holds escapes, so the two are checked
// separately on the same run.
TEST(EncodedNamesTest, RecordedPicturesCarryTheirNamesInUtf8) {
  TestFolder cases;
  WriteNamed(cases, "\xC3\x98stby.kvr",
             MotherAndChild("\xC5se", "Bj\xF8rn", "H1: Far er Bj\xF8rn"));
  // A DVI case under a name outside ASCII: its picture folder is named
  // after it.
  WriteNamed(cases, "\xC3\x85sulykke.kvr",
             "#Output from the kinship program\n"
             "Case\n"
             "3.0 (DVI)\n"
             "\"Ulykke p\xE5 fjellet\"\n"
             "0\n"
             "Relations\n--\n--\n0\n0\n"
             "[[DVI]]\n"
             "[[Reference Families]]\n"
             "Families: 1\n"
             "Family 1\nName: S\xE6ther \"\xD8st\"\n"
             "Persons\nCount: 1\n"
             "Person 1\nName: \xC5shild\nSex: Female\nData\nGroups: 0\n"
             "Pedigrees\nCount: 2\n"
             "Pedigree 1\nName: Unrelated\nRelations: 0\n"
             "Pedigree 2\nName: Missing son\nRelations: 1\n"
             "Parent: \xC5shild\nChild: Missing person\n");
  FakePlatform platform;
  std::ostringstream script;
  BatchOptions options;
  options.scriptStream = &script;

  const BatchResult result = RunBatch(cases.str(), false, platform, options);

  ASSERT_EQ(result.converted, 2);
  const std::string folder = ForR(BytesFromPath(cases.path()));
  // The DVI case comes first because its name starts with C3 85, below C3 98. Its text is in
  // Windows-1252 and is recorded in UTF-8, so byte E6 of the family name becomes C3 A6. Its two
  // pedigrees share one picture, named after the family.
  EXPECT_EQ(Pictures(result),
            (std::vector<std::string>{
                folder + "/\xC3\x85sulykke - Pedigrees|S\xC3\xA6ther "
                         "\"\xC3\x98st\".png|"
                         "S\xC3\xA6ther \"\xC3\x98st\"",
                folder + "/Pedigree plots|\xC3\x98stby - H1- Far er "
                         "Bj\xC3\xB8rn.png|H1- Far er Bj\xC3\xB8rn"}));
  // The family name stands unescaped in a comment line of the script, which is why the ASCII check
  // at the end passes over lines that start with "#".
  EXPECT_NE(script.str().find("# Family:  S\xC3\xA6ther \"\xC3\x98st\"\r\n"),
            std::string::npos);
  // The picture folder takes its name from the case file, so here the escape is needed in subDir
  // and not just in names and titles.
  EXPECT_NE(script.str().find("mainDir <- \"" + folder +
                              "\"\r\n"
                              "subDir <- \"\\u00c5sulykke - Pedigrees\"\r\n"),
            std::string::npos)
      << script.str();
  ExpectAsciiOutsideComments(script.str());
}

#ifndef _WIN32  // names that are bytes, not characters
// One unreachable folder must cost its own cases and nothing more: entries before and after it are
// still worked through, and each rejection gives its reason.
TEST(EncodedNamesTest, FolderNotInUtf8IsRejectedAndTheRestConverts) {
  TestFolder cases;
  const std::string ascii = MotherAndChild("Mother", "Child", "H1");
  // A file name in Windows-1252 is read like case text; a folder name
  // that is not UTF-8 cannot be reached from R.
  WriteNamed(cases, "\xC5se.kvr", ascii);
  // D8 opens a two-byte sequence in UTF-8, but the "r" after it cannot continue one, so the folder
  // name is invalid.
  WriteNamed(cases, "Sak\xD8r/Case.kvr", ascii);
  WriteNamed(cases, "Sak\xD8r/notes.txt", "no case\n");
  WriteNamed(cases, "Saker \xC3\x98/Case.kvr", ascii);
  FakePlatform platform;
  std::ostringstream script;
  BatchOptions options;
  options.scriptStream = &script;
  std::vector<std::string> reports;
  // The callback holds "reports" by reference, so the vector has to outlive the RunBatch call
  // below.
  options.onEntry = [&reports](const EntryReport& report) {
    reports.push_back(
        std::string(report.entry) + ": " +
        (report.converted ? "converted" : DescribeRejection(report.rejection)));
  };

  const BatchResult result = RunBatch(cases.str(), true, platform, options);

  // Used without ForR, as this test is built only where the separator is "/" already.
  const std::string root = cases.str();
  // Four files were written; the fifth entry is the listing file's name, which counts although no
  // such file exists.
  EXPECT_EQ(result.total, 5);
  EXPECT_EQ(result.converted, 2);
  // The file name byte C5 is recorded as C3 85, its UTF-8 form.
  EXPECT_EQ(Pictures(result),
            (std::vector<std::string>{
                root + "/Pedigree plots|\xC3\x85se - H1.png|H1",
                root + "/Saker \xC3\x98/Pedigree plots|Case - H1.png|H1"}));
  // Entries are reported with their raw bytes, in listing order. "Saker" comes before the invalid
  // name because its "e", compared as "E", is 0x45 and so below 0xD8. notes.txt lies in the
  // rejected folder too, but its seven-character first line is the reason given.
  EXPECT_EQ(reports,
            (std::vector<std::string>{
                root + "/fileNames.txt: cannot be opened as a regular file",
                root + "/\xC5se.kvr: converted",
                root + "/Saker \xC3\x98/Case.kvr: converted",
                root + "/Sak\xD8r/Case.kvr: the folder name is not valid "
                       "UTF-8, so R cannot reach it",
                root + "/Sak\xD8r/notes.txt: header line shorter than 9 "
                       "characters (line 1)"}));
  // The numbers count entries and not conversions: the listing file's name took 1 out of 5, so the
  // first converted case is number 2.
  EXPECT_EQ(script.str(),
            kHeader +
                MotherAndChildSection("2 out of 5", root, "\\u00c5se", "Mother",
                                      "Child", "H1", "H1") +
                MotherAndChildSection("3 out of 5", root + "/Saker \\u00d8",
                                      "Case", "Mother", "Child", "H1", "H1"));
  ExpectAsciiOutsideComments(script.str());
}
#endif

}  // namespace
}  // namespace quillfern
