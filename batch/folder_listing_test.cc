/*
 * Checks the listing on real folders made for each test, and the case file filter and the name
 * order on plain strings. Successful listings are compared as whole vectors, so a missing, extra
 * or misplaced line fails. Tests that need links, FIFOs, file modes or paths joined with "/" are
 * left out on Windows.
 */
#include "batch/folder_listing.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "batch/test_folder.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// The length is that of the whole line: the bare ".kvr" has just four characters and is dropped,
// while "/c/d/.kvr" is kept. The listing file's own name passes as well, since it ends in ".txt".
TEST(CaseListFilterTest, KeepsOnlyLongEnoughKvrAndTxtEndings) {
  const struct {
    const char* line;
    bool kept;
  } cases[] = {
      {"a.kvr", true},         {"notes.txt", true}, {"/c/d/.kvr", true},
      {".kvr", false},         {".txt", false},     {"b.KVR", false},
      {"c.Txt", false},        {"a.kvr ", false},   {"a.kvrx", false},
      {"kvr", false},          {"", false},         {"Rcommands.R", false},
      {"fileNames.txt", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsCaseListEntry(c.line), c.kept) << '"' << c.line << '"';
}

TEST(ListingOrderTest, LettersComparedAsCapitalsThenRawBytes) {
  // "B.kvr" and "b.kvr" tie as capitals, so the raw bytes 0x42 and 0x62 decide. "_" is 0x5F, above
  // "Z" at 0x5A, and so follows both spellings of zeta. The last name starts with 0xC3, which
  // comes last only if bytes compare unsigned.
  const Lines sorted = {".hidden", "a",    "a.txt", "B.kvr",  "b.kvr",
                        "b0",      "Zeta", "zeta",  "_under", "\xc3\xa9"};
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_TRUE(ListingOrderLess(sorted[i], sorted[i + 1]))
        << sorted[i] << " < " << sorted[i + 1];
    EXPECT_FALSE(ListingOrderLess(sorted[i + 1], sorted[i]))
        << sorted[i + 1] << " !< " << sorted[i];
  }
  // std::sort needs a strict order, in which a name is not less than itself.
  EXPECT_FALSE(ListingOrderLess("same", "same"));
}

#ifndef _WIN32  // links and FIFOs as POSIX has them
TEST(ListFolderTest, FolderOwnEntriesInOrderWithTheListingFile) {
  TestFolder folder;
  for (const char* name : {"b.kvr", "B.kvr", "a.txt", ".hidden.kvr",
                           "_under.kvr", "Zeta.kvr", "zeta.KVR"}) {
    folder.Write(name, "x");
  }
  folder.Write("sub/inner.kvr", "x");
  // Three kinds of link: one to a file is listed under its own name, one to a folder is left out,
  // and a broken one is listed because it does not lead to a folder.
  fs::create_symlink("a.txt", folder.path() / "link.kvr");
  fs::create_symlink("sub", folder.path() / "dirlink");
  fs::create_symlink("missing", folder.path() / "broken.kvr");
  // Opening a FIFO for reading waits for a writer, so a listing that opened its entries would hang
  // here.
  ASSERT_EQ(mkfifo((folder.path() / "pipe.kvr").c_str(), 0600), 0);

  FolderListing listing;
  std::string error;
  ASSERT_TRUE(ListFolder(folder.str(), false, &listing, &error)) << error;
  EXPECT_EQ(listing.lines,
            (Lines{".hidden.kvr", "a.txt", "B.kvr", "b.kvr", "broken.kvr",
                   "fileNames.txt", "link.kvr", "pipe.kvr", "Zeta.kvr",
                   "zeta.KVR", "_under.kvr"}));
  // The name is in the listing, yet no file was made for it.
  EXPECT_FALSE(fs::exists(folder.path() / "fileNames.txt"));
}
#endif

// AddListingFile finds the name among the real files and adds nothing, so the entry is not
// doubled.
TEST(ListFolderTest, RealListingFileIsListedOnceAndLeftAlone) {
  TestFolder folder;
  folder.Write("fileNames.txt", "kept as it is");
  folder.Write("a.kvr", "x");
  FolderListing listing;
  std::string error;
  ASSERT_TRUE(ListFolder(folder.str(), false, &listing, &error)) << error;
  EXPECT_EQ(listing.lines, (Lines{"a.kvr", "fileNames.txt"}));
  EXPECT_EQ(ReadBytes(folder.path() / "fileNames.txt"), "kept as it is");
}

#ifndef _WIN32  // paths joined with "/"; win/ tests the Windows form
TEST(ListFolderTest, SubfoldersDepthFirstAfterTheFolderOwnFiles) {
  TestFolder folder;
  folder.Write("b.kvr", "x");
  folder.Write("a.kvr", "x");
  folder.Write("c/z.kvr", "x");
  // Byte order would put "C" before "b".
  folder.Write("C/w.kvr", "x");
  folder.Write("b/v.kvr", "x");
  folder.Write("A/x.kvr", "x");
  folder.Write("A/deeper/y.kvr", "x");
  folder.Write("A/deeper/.hidden", "x");
  fs::create_directories(folder.path() / "empty");
  // A linked folder is neither listed nor entered, so a loop is harmless.
  fs::create_directory_symlink(folder.path(), folder.path() / "A" / "loop");

  const std::string root = folder.str();
  // "A/deeper" follows A's own file at once, before "b", because a folder's subfolders go on top
  // of the stack. "C" and "c" tie as capitals and the raw bytes put "C" first. The empty folder
  // adds no line.
  const Lines expected = {root + "/a.kvr",
                          root + "/b.kvr",
                          root + "/fileNames.txt",
                          root + "/A/x.kvr",
                          root + "/A/deeper/.hidden",
                          root + "/A/deeper/y.kvr",
                          root + "/b/v.kvr",
                          root + "/C/w.kvr",
                          root + "/c/z.kvr"};
  // The folder path is normalised: a trailing separator or "." components
  // do not show in the listed paths.
  for (const std::string& folderPath : {root, root + "/", root + "/./A/.."}) {
    FolderListing listing;
    std::string error;
    ASSERT_TRUE(ListFolder(folderPath, true, &listing, &error)) << error;
    // The third form normalises to the root with a trailing separator, which is then cut off, so
    // all three give the same lines.
    EXPECT_EQ(listing.lines, expected) << folderPath;
    EXPECT_TRUE(listing.skippedFolders.empty());
  }
}
#endif

#ifndef _WIN32  // POSIX file modes
TEST(ListFolderTest, UnreadableSubfolderIsSkippedAndNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "every folder is readable for root";
  TestFolder folder;
  folder.Write("a.kvr", "x");
  folder.Write("locked/b.kvr", "x");
  folder.Write("open/c.kvr", "x");
  fs::permissions(folder.path() / "locked", fs::perms::none);

  FolderListing listing;
  std::string error;
  const bool listed = ListFolder(folder.str(), true, &listing, &error);
  // Done before the first ASSERT, which may leave the test early: with no permissions left on it,
  // the folder could not be emptied in a cleanup.
  fs::permissions(folder.path() / "locked", fs::perms::owner_all);

  ASSERT_TRUE(listed) << error;
  const std::string root = folder.str();
  EXPECT_EQ(listing.lines, (Lines{root + "/a.kvr", root + "/fileNames.txt",
                                  root + "/open/c.kvr"}));
  // The skipped folder is named by its full path, and its file is missing from the lines above.
  EXPECT_EQ(listing.skippedFolders, Lines{root + "/locked"});
}
#endif

TEST(ListFolderTest, FolderThatCannotBeListedIsNamed) {
  TestFolder folder;
  const fs::path file = folder.Write("plain.kvr", "x");
  // Two ways to fail: a path that does not exist and a path that is a regular file. Making a path
  // absolute does not need it to exist, so with subfolders too the error comes from reading the
  // root.
  for (const std::string& folderPath :
       {(folder.path() / "missing").string(), file.string()}) {
    for (bool includeSubdirectories : {false, true}) {
      FolderListing listing;
      std::string error;
      EXPECT_FALSE(
          ListFolder(folderPath, includeSubdirectories, &listing, &error));
      // The message quotes the path as the caller gave it, not its normalised form.
      EXPECT_NE(error.find("\"" + folderPath + "\""), std::string::npos)
          << error;
      EXPECT_TRUE(listing.lines.empty());
    }
  }
}

}  // namespace
}  // namespace quillfern
