/*
 * Runs SplitCasePath over a table of paths in POSIX and Windows form. Both forms can be checked on
 * one machine because the separator is an argument and the function does no file access.
 */
#include "batch/case_paths.h"

#include <gtest/gtest.h>

namespace quillfern {
namespace {

// The first four fields are the arguments in call order, the last two the expected result.
struct PathCase {
  const char* folderPath;
  const char* entry;
  bool includeSubdirectories;
  char separator;
  const char* caseFolder;
  const char* fileBase;
};

TEST(SplitCasePathTest, FolderAndBaseForBothSeparators) {
  const PathCase cases[] = {
      {"/cases", "Case A.kvr", false, '/', "/cases", "Case A"},
      {"/cases/", "Case A.kvr", false, '/', "/cases/", "Case A"},
      {"/", "a.kvr", false, '/', "/", "a"},
      {"relative/dir", "notes.txt", false, '/', "relative/dir", "notes"},
      {"/cases", "/cases/x/y/Deep.kvr", true, '/', "/cases/x/y", "Deep"},
      {"/cases", "/cases/.kvr", true, '/', "/cases", ""},
      {"/cases", "/cases/abc", true, '/', "/cases", ""},
      {"/cases", "/a.kvr", true, '/', "", "a"},
      // A backslash is not a separator here; R quoting deals with it later.
      {"/cases", "back\\slash.kvr", false, '/', "/cases", "back\\slash"},
      {"C:\\Cases", "Case A.kvr", false, '\\', "C:/Cases", "Case A"},
      {"C:\\", "a.kvr", false, '\\', "C:/", "a"},
      {"C:\\Cases\\", "a.kvr", false, '\\', "C:/Cases/", "a"},
      {"C:\\Cases", "C:\\Cases\\Archive\\Case C.kvr", true, '\\',
       "C:/Cases/Archive", "Case C"},
      {"C:\\Cases", "C:\\Cases\\.kvr", true, '\\', "C:/Cases", ""},
      {"C:/Cases", "b.kvr", false, '\\', "C:/Cases", "b"},
      {"x", "a.kvr", true, '\\', "", "a"},
  };
  // Worked example: "/cases/" and "Case A.kvr" join to "/cases//Case A.kvr"; the last separator is
  // at index 7, so the folder keeps "/cases/" and the base is "Case A".
  for (const PathCase& c : cases) {
    const CasePaths paths = SplitCasePath(c.folderPath, c.entry,
                                          c.includeSubdirectories, c.separator);
    EXPECT_EQ(paths.caseFolder, c.caseFolder)
        << c.folderPath << " + " << c.entry << " sep " << c.separator;
    EXPECT_EQ(paths.fileBase, c.fileBase)
        << c.folderPath << " + " << c.entry << " sep " << c.separator;
  }
}

}  // namespace
}  // namespace quillfern
