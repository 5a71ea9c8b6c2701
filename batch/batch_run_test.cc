#include "batch/batch_run.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/script_for_tests.h"
#include "batch/test_folder.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using testing::FakePlatform;

using testing::kInformationMessage;
using testing::kScriptHeader;
using testing::PaternityCase;
using testing::PaternitySection;
using testing::WithCrLf;

const std::string kInformation(kInformationMessage);
const std::string kHeader(kScriptHeader);

// A DVI case with two reference families, each missing one person.
std::string DviCase() {
  // Neither family lists the missing person among its persons, whose count is 1. The name comes up
  // just as the child in the relation of the second pedigree, and the run has to add the person
  // from there.
  std::string text =
      "#Output from the kinship program\n"
      "Site B\n"
      "3.0 (DVI)\n"
      "\"Two families\"\n"
      "0\n"
      "Relations\n---\nCommon\n"
      "0\n"
      "0\n"
      "[[DVI]]\n"
      "[[Reference Families]]\n"
      "Families: 2\n";
  // The number of names here must agree with the "Families: 2" line above, and the names and their
  // order with the loop in DviStatements().
  for (const char* family : {"Holt", "Moen"}) {
    text += std::string("Family\nName: ") + family +
            "\n"
            "Persons\nCount: 1\n"
            "Person 1\nName: Parent\nSex: Female\nData\nGroups: 0\n"
            "Pedigrees\nCount: 2\n"
            "Pedigree 1\nName: Unrelated\nRelations: 0\n"
            "Pedigree 2\nName: Missing child\nRelations: 1\n"
            "Parent: Parent\nChild: Missing person\n";
  }
  return text;
}

// What DviCase() gives in the script: its statements as they are, each
// family's picture named after the family.
std::string DviStatements() {
  // Each family has two pedigrees in the case but gets one drawing, of the pedigree that links the
  // missing person. "Unrelated" leaves no trace in the script, and the numbering starts again at
  // ped1 for each family.
  std::string statements;
  for (const char* family : {"Holt", "Moen"}) {
    statements += std::string(
                      "# -----------------------\r\n"
                      "# Family:  ") +
                  family +
                  "\r\n"
                  "# Define the persons involved in the case\r\n"
                  "persons <- c(\"Parent\",\"Missing person\")\r\n"
                  "genders <- c(\"female\",\"female\")\r\n"
                  "ped1 <- KestrovaPedigree(id=persons, dadid=c(NA,NA), "
                  "momid=c(NA,\"Parent\"), sex=genders)\r\n"
                  "png(\"" +
                  family +
                  ".png\", width=500, height=450)\r\n"
                  "plot(ped1, affected=c(0,0,0),cex=0.8, mar = c(4, 2, 4, 2),"
                  "col=c(1,2,1), angle=45, density=25); title(\"" +
                  family +
                  "\");\r\n"
                  "dev.off()\r\n";
  }
  return statements;
}

// "folder" as R gets it: with every separator written as "/".
std::string ForR(std::string folder) {
  // R reads a backslash in a string as an escape, so a Windows path needs "/" instead. The
  // separator is a wide character on Windows, hence the cast. On POSIX this replaces "/" by itself
  // and changes nothing.
  std::replace(folder.begin(), folder.end(),
               static_cast<char>(fs::path::preferred_separator), '/');
  return folder;
}

// The lines before an ordinary case's statements, where "progress" is text such as "1 out of 2".
// DVI cases have a picture folder of their own, so their tests spell these lines out. The folder
// is put between quotes without escaping, so it must not contain a quotation mark.
std::string Preamble(const std::string& progress, const std::string& folder) {
  return "\r\n# " + progress +
         " files processed\r\n"
         "mainDir <- \"" +
         ForR(folder) +
         "\"\r\n"
         "subDir <- \"Pedigree plots\"\r\n"
         "dir.create(file.path(mainDir, subDir), showWarnings = FALSE)\r\n"
         "setwd(file.path(mainDir, subDir))\r\n";
}

// Everything below "folder" at any depth, folders included, with "/" between names on every
// platform. A set is used because directory iteration has no fixed order.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(entry.path().lexically_relative(folder).generic_string());
  return names;
}

// The parts of an EntryReport that the tests compare. The entry is a string of its own here
// because the report holds a view into the run's case list, which is gone once RunBatch() returns.
struct Reported {
  std::string entry;
  bool converted;
  bool isDvi;
  std::size_t count;
  RejectReason reason;
  friend bool operator==(const Reported&, const Reported&) = default;
};

// Lets a failed comparison print readable entries; the reason appears as the number of its
// enumerator.
std::ostream& operator<<(std::ostream& out, const Reported& r) {
  return out << r.entry << (r.converted ? " converted " : " rejected ")
             << r.count << " reason " << static_cast<int>(r.reason);
}

// The callback keeps the pointer, so "reports" must outlive each run that uses these options. No
// lock is needed, even with several jobs, since onEntry is called on the thread that called
// RunBatch().
BatchOptions Recording(std::vector<Reported>* reports) {
  BatchOptions options;
  options.onEntry = [reports](const EntryReport& report) {
    reports->push_back({std::string(report.entry), report.converted,
                        report.isDvi, report.pedigreeCount,
                        report.rejection.reason});
  };
  return options;
}

TEST(RunBatchTest, SampleScriptByteForByte) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", PaternityCase());
  const std::string scriptPath = (output.path() / "Rcommands.R").string();
  FakePlatform platform(scriptPath);

  const BatchResult result = RunBatch(cases.str(), false, platform);

  EXPECT_EQ(result.status, BatchStatus::kDone);
  // "Case A.kvr" is entry 1 and the listing's own "fileNames.txt" entry 2. The second names no
  // file that exists, so one entry converts.
  EXPECT_EQ(result.total, 2);
  EXPECT_EQ(result.converted, 1);
  EXPECT_EQ(result.scriptPath, scriptPath);
  EXPECT_EQ(ReadBytes(scriptPath), kHeader +
                                       Preamble("1 out of 2", cases.str()) +
                                       PaternitySection("Case A"));
  EXPECT_EQ(platform.messages, std::vector<std::string>{kInformation});
  EXPECT_EQ(platform.savePrompts, 1);
  EXPECT_EQ(platform.opened, std::vector<std::string>{scriptPath});
  // Nothing is left beside the script, and nothing is added to the folder.
  EXPECT_EQ(Names(output.path()), std::set<std::string>{"Rcommands.R"});
  // The listing's entry must not turn into a real "fileNames.txt" in the user's folder.
  EXPECT_EQ(Names(cases.path()), std::set<std::string>{"Case A.kvr"});
}

// Each case file is digested from the bytes conversion read, converted or
// rejected, on however many reading threads, in a subfolder too; one that
// cannot be read, or is not read whole since it does not start like a case
// file, has no digest, nor has the listing's own entry. Files of megabytes,
// which are digested while they are checked, are digested as read, not as
// decoded from another encoding.
TEST(RunBatchTest, EachCaseFileIsDigestedFromTheBytesConversionRead) {
  TestFolder cases;
  TestFolder output;
  std::string large = PaternityCase();
  large += std::string(300000, '\n');
  // Starts like a case file, and is cut short.
  const std::string broken = PaternityCase().substr(0, 40);
  const std::string huge = PaternityCase() + std::string(3 << 20, '\n');
  // "H1: F\u00e6r" in Windows-1252.
  const std::string huge1252 =
      PaternityCase("H1: F\xe6r") + std::string(3 << 20, '\n');
  cases.Write("a.kvr", PaternityCase());
  cases.Write("sub/large.kvr", large);
  cases.Write("broken.kvr", broken);
  cases.Write("huge.kvr", huge);
  cases.Write("sub/huge-1252.kvr", huge1252);
  cases.Write("notes.kvr", "no case at all, and long enough\n");
  fs::create_directories(cases.path() / "folder.kvr");
  for (const unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(jobs);
    FakePlatform platform((output.path() / "R.R").string());
    BatchOptions options;
    options.jobs = jobs;
    const BatchResult result = RunBatch(cases.str(), true, platform, options);
    ASSERT_EQ(result.status, BatchStatus::kDone);
    std::map<std::string, const CaseOutcome*> byName;
    for (const CaseOutcome& outcome : result.cases)
      byName[fs::path(outcome.path).filename().string()] = &outcome;
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"a.kvr", PaternityCase()},
          {"large.kvr", large},
          {"broken.kvr", broken},
          {"huge.kvr", huge},
          {"huge-1252.kvr", huge1252}}) {
      SCOPED_TRACE(name);
      ASSERT_EQ(byName.count(name), 1u);
      const CaseOutcome& outcome = *byName[name];
      Sha256 digest;
      digest.Add(bytes);
      EXPECT_TRUE(outcome.digested);
      EXPECT_EQ(outcome.size, bytes.size());
      EXPECT_EQ(outcome.sha256, digest.HexDigest());
      EXPECT_EQ(outcome.converted, name != "broken.kvr");
    }
    for (const CaseOutcome& outcome : result.cases) {
      if (outcome.listingFile || outcome.path.ends_with("folder.kvr") ||
          outcome.path.ends_with("notes.kvr")) {
        EXPECT_FALSE(outcome.digested) << outcome.path;
      }
    }
  }
}

TEST(RunBatchTest, NumberingFollowsTheCaseListAndRejectionsAreReported) {
  TestFolder cases;
  TestFolder output;
  cases.Write("a.kvr", "not a case file\n");
  cases.Write("b.kvr", PaternityCase());
  cases.Write("c.KVR", PaternityCase());  // ending in capitals: not listed
  cases.Write(".kvr", PaternityCase());   // too short without subfolders
  cases.Write("notes.txt", PaternityCase());
  FakePlatform platform((output.path() / "out.R").string());
  std::vector<Reported> reports;

  const BatchResult result =
      RunBatch(cases.str(), false, platform, Recording(&reports));

  // The list is a.kvr, b.kvr, fileNames.txt and notes.txt. Of these b.kvr and notes.txt convert,
  // so the script shows numbers 2 and 4 with gaps where the rejected entries 1 and 3 stand.
  EXPECT_EQ(result.total, 4);
  EXPECT_EQ(result.converted, 2);
  // The listing's own entry keeps its number but is no file of the user's.
  EXPECT_EQ(CaseFileCount(result), 3);
  EXPECT_EQ(ReadBytes(output.path() / "out.R"),
            kHeader + Preamble("2 out of 4", cases.str()) +
                PaternitySection("b") + Preamble("4 out of 4", cases.str()) +
                PaternitySection("notes"));
  EXPECT_EQ(reports,
            (std::vector<Reported>{
                {"a.kvr", false, false, 0, RejectReason::kHeaderNotOutput},
                {"b.kvr", true, false, 2, RejectReason::kNone},
                {"fileNames.txt", false, false, 0, RejectReason::kCannotOpen},
                {"notes.txt", true, false, 2, RejectReason::kNone}}));
}

TEST(RunBatchTest, SubfolderCasesGetTheirOwnFolder) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", PaternityCase());
  // With subfolders included this name is listed, unlike in the test above. It is entry 1, and its
  // pictures get an empty base name.
  cases.Write(".kvr", PaternityCase());
  cases.Write("Archive/Case C.kvr", PaternityCase());
  cases.Write("x/y/Deep.kvr", PaternityCase());
  FakePlatform platform((output.path() / "out.R").string());

  // A trailing separator does not show in the listed paths.
  const BatchResult result = RunBatch(cases.str() + "/", true, platform);

  const std::string root = cases.str();
  // The files of the folder itself come first, as entries 1 to 3 with "fileNames.txt" third, and
  // those of the subfolders follow: Archive/Case C.kvr is 4 and x/y/Deep.kvr is 5.
  EXPECT_EQ(result.total, 5);
  EXPECT_EQ(result.converted, 4);
  EXPECT_EQ(ReadBytes(output.path() / "out.R"),
            kHeader + Preamble("1 out of 5", root) + PaternitySection("") +
                Preamble("2 out of 5", root) + PaternitySection("Case A") +
                Preamble("4 out of 5", root + "/Archive") +
                PaternitySection("Case C") +
                Preamble("5 out of 5", root + "/x/y") +
                PaternitySection("Deep"));
}

TEST(RunBatchTest, TrailingSeparatorWithoutSubfolders) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", PaternityCase());
  FakePlatform platform((output.path() / "out.R").string());

  RunBatch(cases.str() + "/", false, platform);

  // Without subfolders the folder goes into the script as it was given, so here the trailing "/"
  // does stay in mainDir.
  EXPECT_EQ(ReadBytes(output.path() / "out.R"),
            kHeader + Preamble("1 out of 2", cases.str() + "/") +
                PaternitySection("Case A"));
}

TEST(RunBatchTest, EmptyFolderGivesTheHeaderAlone) {
  TestFolder cases;
  TestFolder output;
  FakePlatform platform((output.path() / "out.R").string());
  const BatchResult result = RunBatch(cases.str(), true, platform);
  EXPECT_EQ(result.status, BatchStatus::kDone);
  // The one entry is the listing's own. It is rejected, so no section follows the header, yet the
  // run still counts as done.
  EXPECT_EQ(result.total, 1);
  EXPECT_EQ(result.converted, 0);
  EXPECT_EQ(ReadBytes(output.path() / "out.R"), kHeader);
  EXPECT_TRUE(fs::is_empty(cases.path()));
}

TEST(RunBatchTest, RunningTwiceWritesTheScriptAfresh) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", PaternityCase());
  // The old script is made 100,010 bytes long so that writing over its start without cutting it
  // off would leave old bytes behind the new text.
  const fs::path script =
      output.Write("out.R", std::string(100000, 'x') + "old script");
  FakePlatform platform(script.string());

  RunBatch(cases.str(), false, platform);
  RunBatch(cases.str(), false, platform);

  EXPECT_EQ(ReadBytes(script), kHeader + Preamble("1 out of 2", cases.str()) +
                                   PaternitySection("Case A"));
  // One platform serves both runs, so it has recorded an opening for each.
  EXPECT_EQ(platform.opened.size(), 2u);
  EXPECT_EQ(Names(output.path()), std::set<std::string>{"out.R"});
}

#ifndef _WIN32  // links need rights that Windows seldom grants
TEST(RunBatchTest, LinkedScriptPathKeepsItsLink) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", PaternityCase());
  const fs::path real = output.Write("real/out.R", "old script");
  const fs::path link = output.path() / "out.R";
  // The save path is a link to a file in another folder. Putting a new file in the link's place
  // would lose the link and leave the real file with its old text, so the script has to reach the
  // file behind it.
  fs::create_symlink(real, link);
  FakePlatform platform(link.string());

  EXPECT_EQ(RunBatch(cases.str(), false, platform).status, BatchStatus::kDone);

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), kHeader + Preamble("1 out of 2", cases.str()) +
                                 PaternitySection("Case A"));
  // The document is opened by the path the user chose, not by the one the link leads to.
  EXPECT_EQ(platform.opened, std::vector<std::string>{link.string()});
}
#endif

TEST(RunBatchTest, RealListingFileIsConvertedOnceAndLeftAsItWas) {
  TestFolder cases;
  TestFolder output;
  cases.Write("fileNames.txt", PaternityCase());
  FakePlatform platform((output.path() / "out.R").string());

  const BatchResult result = RunBatch(cases.str(), false, platform);

  // The real file and the listing's own entry share one name and must give one entry, so the total
  // is 1 and not 2.
  EXPECT_EQ(result.total, 1);
  EXPECT_EQ(ReadBytes(output.path() / "out.R"),
            kHeader + Preamble("1 out of 1", cases.str()) +
                PaternitySection("fileNames"));
  EXPECT_EQ(ReadBytes(cases.path() / "fileNames.txt"), PaternityCase());
}

TEST(RunBatchTest, DviCaseIsWrittenWholeInItsOwnPictureFolder) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Site B.kvr", DviCase());
  cases.Write("Case A.kvr", PaternityCase());
  FakePlatform platform((output.path() / "out.R").string());
  std::vector<Reported> reports;

  RunBatch(cases.str(), false, platform, Recording(&reports));

  // "Site B.kvr" is number 3 because the listing puts it after "fileNames.txt". Plain byte order
  // would put a capital S before a small f and make it number 2.
  EXPECT_EQ(
      ReadBytes(output.path() / "out.R"),
      kHeader + Preamble("1 out of 3", cases.str()) +
          PaternitySection("Case A") +
          "\r\n# 3 out of 3 files processed\r\n"
          "mainDir <- \"" +
          ForR(cases.str()) +
          "\"\r\n"
          "subDir <- \"Site B - Pedigrees\"\r\n"
          "dir.create(file.path(mainDir, subDir), showWarnings = FALSE)\r\n"
          "setwd(file.path(mainDir, subDir))\r\n" +
          DviStatements() + "\r\n");
  ASSERT_EQ(reports.size(), 3u);
  // The count of 2 is that of the reference families; counting pedigrees would give 4, two for
  // each family.
  EXPECT_EQ(reports[2],
            (Reported{"Site B.kvr", true, true, 2, RejectReason::kNone}));
}

#ifndef _WIN32  // Windows file names cannot hold '"' or '\\'
TEST(RunBatchTest, DviPictureFolderNameIsQuotedForR) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Site \"B\" \\ 2.kvr", DviCase());
  FakePlatform platform((output.path() / "out.R").string());

  RunBatch(cases.str(), false, platform);

  // R needs a backslash before each quotation mark and each backslash of the name, and the C++
  // literal doubles these once more. The case is number 2 because "fileNames.txt" comes before it.
  EXPECT_EQ(ReadBytes(output.path() / "out.R"),
            kHeader +
                "\r\n# 2 out of 2 files processed\r\n"
                "mainDir <- \"" +
                cases.str() +
                "\"\r\n"
                "subDir <- \"Site \\\"B\\\" \\\\ 2 - Pedigrees\"\r\n"
                "dir.create(file.path(mainDir, subDir), showWarnings = "
                "FALSE)\r\n"
                "setwd(file.path(mainDir, subDir))\r\n" +
                DviStatements() + "\r\n");
}
#endif

#ifndef _WIN32  // FIFOs exist on POSIX only
TEST(RunBatchTest, FifoIsRejectedWithoutBeingOpened) {
  TestFolder cases;
  TestFolder output;
  // Opening a FIFO for reading blocks until something writes to it, and nothing here does. A run
  // that opened it would hang instead of failing an expectation.
  ASSERT_EQ(mkfifo((cases.path() / "x.kvr").c_str(), 0600), 0);
  cases.Write("y.kvr", PaternityCase());
  FakePlatform platform((output.path() / "out.R").string());
  std::vector<Reported> reports;

  const BatchResult result =
      RunBatch(cases.str(), false, platform, Recording(&reports));

  EXPECT_EQ(result.status, BatchStatus::kDone);
  ASSERT_EQ(reports.size(), 3u);
  // The order is fileNames.txt, x.kvr, y.kvr, so index 1 is the FIFO. Its rejection does not stop
  // the run: y.kvr is still written as number 3.
  EXPECT_EQ(reports[1],
            (Reported{"x.kvr", false, false, 0, RejectReason::kCannotOpen}));
  EXPECT_EQ(
      ReadBytes(output.path() / "out.R"),
      kHeader + Preamble("3 out of 3", cases.str()) + PaternitySection("y"));
}
#endif

TEST(RunBatchTest, ScriptThatCannotBeCreatedIsReportedAndNotOpened) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", PaternityCase());
  output.Write("folder/inside", "");
  // The first path lies in a folder that does not exist, the second is itself a folder.
  for (const std::string& scriptPath :
       {(output.path() / "missing" / "out.R").string(),
        (output.path() / "folder").string()}) {
    FakePlatform platform(scriptPath);
    const BatchResult result = RunBatch(cases.str(), false, platform);
    EXPECT_EQ(result.status, BatchStatus::kScriptNotWritable) << scriptPath;
    EXPECT_NE(result.error.find("\"" + scriptPath + "\""), std::string::npos)
        << result.error;
    EXPECT_EQ(result.converted, 0) << scriptPath;
    // No case is read when the script cannot be opened, but the entries are still recorded: 2 in
    // total, less the listing's own, leaves 1.
    EXPECT_EQ(CaseFileCount(result), 1) << scriptPath;
    EXPECT_EQ(platform.messages, std::vector<std::string>{kInformation});
    EXPECT_TRUE(platform.opened.empty());
  }
  // Neither failure may leave a temporary file behind or create the missing folder.
  EXPECT_EQ(Names(output.path()),
            (std::set<std::string>{"folder", "folder/inside"}));
}

#ifndef _WIN32  // POSIX file modes
TEST(RunBatchTest, ReadOnlyScriptIsNotReplaced) {
  // Root is not held back by file modes, so the read-only script would not stop the run.
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  TestFolder cases;
  TestFolder output;
  const fs::path script = output.Write("out.R", "old script");
  // On POSIX, renaming a new file over this one needs write permission for the folder, which the
  // test leaves in place. The mode of the script itself has to be what ends the run.
  fs::permissions(script, fs::perms::owner_read);
  FakePlatform platform(script.string());

  const BatchResult result = RunBatch(cases.str(), false, platform);

  EXPECT_EQ(result.status, BatchStatus::kScriptNotWritable);
  EXPECT_NE(result.error.find("\"" + script.string() + "\""),
            std::string::npos);
  EXPECT_EQ(ReadBytes(script), "old script");
  EXPECT_TRUE(platform.opened.empty());
}
#endif

#ifndef _WIN32  // a device that is always full
TEST(RunBatchTest, WriteFailureIsReportedAndNotOpened) {
  TestFolder cases;
  cases.Write("Case A.kvr", PaternityCase());
  // On Linux this device can be opened, but writing to it fails as on a full disk. The failure
  // therefore comes from writing the script and not from a bad path.
  FakePlatform platform(std::string("/dev/full"));
  const BatchResult result = RunBatch(cases.str(), false, platform);
  EXPECT_EQ(result.status, BatchStatus::kScriptNotWritable);
  EXPECT_NE(result.error.find("\"/dev/full\""), std::string::npos);
  EXPECT_TRUE(platform.opened.empty());
}
#endif

TEST(RunBatchTest, FolderThatCannotBeListedKeepsTheOldScript) {
  TestFolder output;
  const fs::path script = output.Write("out.R", "old script");
  const std::string folderPath = (output.path() / "no such folder").string();
  // Listing with and without subfolders must fail in the same way.
  for (bool includeSubdirectories : {false, true}) {
    FakePlatform platform(script.string());
    const BatchResult result =
        RunBatch(folderPath, includeSubdirectories, platform);
    EXPECT_EQ(result.status, BatchStatus::kFolderNotListable);
    EXPECT_NE(result.error.find("\"" + folderPath + "\""), std::string::npos)
        << result.error;
    // The information message and the save prompt come before the folder is listed, so the user
    // has seen the message by the time the failure is known.
    EXPECT_EQ(platform.messages, std::vector<std::string>{kInformation});
    EXPECT_TRUE(platform.opened.empty());
  }
  EXPECT_EQ(ReadBytes(script), "old script");
  EXPECT_EQ(Names(output.path()), std::set<std::string>{"out.R"});
}

TEST(RunBatchTest, EmptyFolderTextAndCancelledPromptEndTheRun) {
  FakePlatform noFolder(std::string("/nowhere/out.R"));
  EXPECT_EQ(RunBatch("", false, noFolder).status, BatchStatus::kNoFolder);
  EXPECT_EQ(noFolder.messages,
            std::vector<std::string>{"Please select a directory"});
  EXPECT_EQ(noFolder.savePrompts, 0);

  TestFolder cases;
  FakePlatform cancelled(std::nullopt);
  EXPECT_EQ(RunBatch(cases.str(), false, cancelled).status,
            BatchStatus::kCancelled);
  EXPECT_EQ(cancelled.messages, std::vector<std::string>{kInformation});
  EXPECT_EQ(cancelled.savePrompts, 1);
  EXPECT_TRUE(cancelled.opened.empty());

  // A front end that goes on to draw says so in the message instead.
  FakePlatform drawing(std::nullopt);
  BatchOptions options;
  options.information = "R draws the pictures";
  EXPECT_EQ(RunBatch(cases.str(), false, drawing, options).status,
            BatchStatus::kCancelled);
  EXPECT_EQ(drawing.messages, std::vector<std::string>{"R draws the pictures"});
}

TEST(RunBatchTest, StreamGetsTheSameBytesWithoutPromptOrOpening) {
  TestFolder cases;
  cases.Write("Case A.kvr", PaternityCase());
  std::ostringstream stream;
  BatchOptions options;
  options.scriptStream = &stream;
  // There is no save path to give: if the run asked for one, it would end as cancelled instead of
  // done.
  FakePlatform platform(std::nullopt);

  const BatchResult result = RunBatch(cases.str(), false, platform, options);

  EXPECT_EQ(result.status, BatchStatus::kDone);
  EXPECT_TRUE(result.scriptPath.empty());
  EXPECT_EQ(stream.str(), kHeader + Preamble("1 out of 2", cases.str()) +
                              PaternitySection("Case A"));
  EXPECT_EQ(platform.savePrompts, 0);
  EXPECT_TRUE(platform.opened.empty());
}

// The keep-going lines come right after the header; the lines that remove
// their definitions end the script; nothing else changes.
TEST(RunBatchTest, KeepGoingAddsItsLinesAfterTheHeaderAndAtTheEndOnly) {
  TestFolder cases;
  cases.Write("Case A.kvr", PaternityCase());
  std::ostringstream stream;
  BatchOptions options;
  options.scriptStream = &stream;
  options.keepGoing = true;
  FakePlatform platform(std::nullopt);

  RunBatch(cases.str(), false, platform, options);

  // The lines are the R file they are kept in, byte for byte; the end
  // lines take back what they defined.
  const std::string keepGoing = WithCrLf(ReadBytes(QUILLFERN_KEEP_GOING_R));
  // Stops with the path in the message when nothing was read, before the long comparison below.
  ASSERT_NE(keepGoing, "") << QUILLFERN_KEEP_GOING_R;
  EXPECT_EQ(stream.str(),
            kHeader + keepGoing + Preamble("1 out of 2", cases.str()) +
                PaternitySection("Case A") + testing::KeepGoingEndText());
}

// A case is read and checked in full before any of it is written: one that
// passes the limit on a case's statements, or that is rejected at its very
// end, leaves no trace in the script, and the cases around it are whole.
TEST(RunBatchTest, RejectedCaseWritesNothing) {
  // PaternityCase()'s statements, with "\n" line ends.
  const std::size_t statementsSize =
      std::string(
          "ped1 <- KestrovaPedigree(id=c(\"Mother\",\"Child\",\"AF\"), "
          "dadid=c(NA,\"AF\",NA), momid=c(NA,\"Mother\",NA), "
          "sex=c(\"female\",\"male\",\"male\"))\n"
          "affected1 <- c(1,1,1)\n"
          "ped2 <- KestrovaPedigree(id=c(\"Mother\",\"Child\",\"AF\"), "
          "dadid=c(NA,NA,NA), momid=c(NA,\"Mother\",NA), "
          "sex=c(\"female\",\"male\",\"male\"))\n"
          "affected2 <- c(1,1,1,0)\n"
          "pedigrees <- list(ped1,ped2)\n")
          .size();
  // The last pedigree's one relation names a parent who is not a person.
  std::string badLast = PaternityCase();
  // The last "0\n" is the relation count of the last pedigree. It becomes 1, followed by a
  // relation whose parent is 7, a number that fits none of the case's three persons.
  badLast.replace(badLast.rfind("0\n"), 2, "1\n7\n2\n");
  struct Case {
    const char* label;
    std::string middle;
    std::size_t maxCaseOutput;
    RejectReason reason;  // of the middle case
    // One letter for each file expected in the script: "ac" means a.kvr and c.kvr are written and
    // b.kvr is not.
    std::string writtenCases;
  };
  // The limit is inclusive and counts the statements with "\n" line ends, before they become
  // "\r\n" in the script. It holds for each case of the run, so in the second row a.kvr and c.kvr
  // are rejected along with b.kvr and the script is the header alone.
  const Case cases[] = {
      {"statements exactly at the limit", PaternityCase(), statementsSize,
       RejectReason::kNone, "abc"},
      {"statements one byte over the limit", PaternityCase(),
       statementsSize - 1, RejectReason::kTooLarge, ""},
      {"bad parent in the last pedigree", badLast, kMaxStatementsSize,
       RejectReason::kBadParent, "ac"},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    folder.Write("a.kvr", PaternityCase());
    folder.Write("b.kvr", c.middle);
    folder.Write("c.kvr", PaternityCase());
    std::ostringstream stream;
    std::vector<Reported> reports;
    BatchOptions options = Recording(&reports);
    options.scriptStream = &stream;
    options.maxCaseOutput = c.maxCaseOutput;
    FakePlatform platform(std::nullopt);

    RunBatch(folder.str(), false, platform, options);

    std::string expected = kHeader;
    for (char name : c.writtenCases) {
      // The numbers follow the position in the list, not the count of written cases, so in the
      // "ac" row c.kvr is still "3 out of 4". Entry 4 is "fileNames.txt".
      const std::string number = name == 'a' ? "1" : name == 'b' ? "2" : "3";
      expected += Preamble(number + " out of 4", folder.str()) +
                  PaternitySection(std::string(1, name));
    }
    EXPECT_EQ(stream.str(), expected) << c.label;
    ASSERT_EQ(reports.size(), 4u) << c.label;
    EXPECT_EQ(reports[1].reason, c.reason) << c.label;
  }
}

// The cases are read on worker threads, but written in listing order: the
// script and the reports are those of a run on one thread.
TEST(RunBatchTest, ScriptIsTheSameWhateverTheJobs) {
  TestFolder generated;
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i);
    // Multiples of 5 are DVI cases, and this test comes first, so 10 is one although 10 % 7 is 3.
    // Of the 60 cases 12 are DVI, 7 are broken (3, 17, 24, 31, 38, 52 and 59) and 41 are ordinary.
    // The mix of kinds lets a result that lands at the wrong place show in the script or the
    // reports.
    std::string bytes = i % 5 == 0   ? DviCase()
                        : i % 7 == 3 ? "#Output\nbroken\n"
                                     : PaternityCase("H" + n, "G" + n);
    generated.Write("site " + std::to_string(i % 3) + "/case " + n + ".kvr",
                    bytes);
  }
  for (const std::string& folder :
       {generated.str(), std::string(QUILLFERN_EXAMPLES_DIR)}) {
    std::string single;
    std::vector<Reported> singleReports;
    // The run with 1 job must come first, since the others are compared with what it stores. The
    // value 0 is left out because it depends on the machine's processor cores.
    for (unsigned jobs : {1u, 2u, 4u, 8u}) {
      std::ostringstream stream;
      std::vector<Reported> reports;
      BatchOptions options = Recording(&reports);
      options.scriptStream = &stream;
      options.jobs = jobs;
      FakePlatform platform(std::nullopt);

      const BatchResult result = RunBatch(folder, true, platform, options);

      // Keeps the comparison from passing on scripts that are equal because hardly anything
      // converted.
      EXPECT_GT(result.converted, 2) << folder;
      if (jobs == 1) {
        single = stream.str();
        singleReports = reports;
        continue;
      }
      EXPECT_EQ(stream.str(), single) << folder << ", jobs " << jobs;
      EXPECT_EQ(reports, singleReports) << folder << ", jobs " << jobs;
    }
  }
}

}  // namespace
}  // namespace quillfern
