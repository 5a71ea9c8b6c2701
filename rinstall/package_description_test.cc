// Which Kestrova package the fingerprints and the provenance name: the copy
// R loads, with the packages it needs, as their DESCRIPTION files say;
// not where the library lies.
#include "rinstall/package_description.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/test_folder.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

std::string Description(const std::string& name, const std::string& version,
                        const std::string& more = "") {
  return "Package: " + name + "\nVersion: " + version + "\n" + more +
         "Built: R 4.2.2; ; 2026-01-01 10:00:00 UTC; unix\n";
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(KestrovaVersionTest, TheCopyRLoadsWithWhatItNeeds) {
  TestFolder folder;
  const fs::path first = folder.path() / "first";
  const fs::path second = folder.path() / "second";
  const std::vector<fs::path> folders = {first, second};
  folder.Write("second/Kestrova/DESCRIPTION",
               Description("Kestrova", "1.0",
                           "Depends: R (>= 4.0), shapes\n"
                           "Imports: graphics,\n    colours (>= 2.1),\n"
                           "\tstats\nLinkingTo: headers\n"));
  folder.Write("second/shapes/DESCRIPTION", Description("shapes", "0.1"));
  folder.Write("second/colours/DESCRIPTION",
               Description("colours", "2.1", "Imports: palette\n"));
  folder.Write("second/palette/DESCRIPTION", Description("palette", "1"));
  folder.Write("second/headers/DESCRIPTION", Description("headers", "3"));
  folder.Write("second/graphics/DESCRIPTION", Description("graphics", "4.2.2"));
  folder.Write("second/stats/DESCRIPTION", Description("stats", "4.2.2"));
  folder.Write("second/unneeded/DESCRIPTION", Description("unneeded", "1"));
  const std::string base = KestrovaVersion(folders);
  for (const char* name : {"Kestrova", "shapes", "colours", "palette",
                           "headers", "graphics", "stats"}) {
    EXPECT_TRUE(Holds(base, std::string("Package: ") + name)) << name;
  }
  EXPECT_FALSE(Holds(base, "unneeded"));
  EXPECT_FALSE(Holds(base, second.string())) << "no path in it";

  // Each change to what R loads gives other text; a change to what it
  // does not load gives the same.
  const struct {
    const char* what;
    const char* file;
    std::string text;
    bool changes;
  } changes[] = {
      {"Kestrova reinstalled", "second/Kestrova/DESCRIPTION",
       Description("Kestrova", "1.0",
                   "Depends: R (>= 4.0), shapes\n"
                   "Imports: graphics,\n    colours (>= 2.1),\n"
                   "\tstats\nLinkingTo: headers\n") +
           "Packaged: again\n",
       true},
      {"a dependency upgraded", "second/colours/DESCRIPTION",
       Description("colours", "2.2", "Imports: palette\n"), true},
      {"a dependency's dependency upgraded", "second/palette/DESCRIPTION",
       Description("palette", "2"), true},
      {"a header package upgraded", "second/headers/DESCRIPTION",
       Description("headers", "4"), true},
      {"R's own package upgraded with R", "second/stats/DESCRIPTION",
       Description("stats", "4.3.0"), true},
      {"an unneeded package upgraded", "second/unneeded/DESCRIPTION",
       Description("unneeded", "2"), false},
      {"a newer Kestrova where R looks first", "first/Kestrova/DESCRIPTION",
       Description("Kestrova", "2.0"), true},
      {"the copy R no longer loads upgraded", "second/Kestrova/DESCRIPTION",
       Description("Kestrova", "1.5"), false},
  };
  std::string before = base;
  for (const auto& change : changes) {
    folder.Write(change.file, change.text);
    const std::string after = KestrovaVersion(folders);
    EXPECT_EQ(after != before, change.changes) << change.what;
    before = after;
  }
  EXPECT_TRUE(Holds(before, "Version: 2.0"));
  EXPECT_FALSE(Holds(before, "Version: 1.5"));
}

TEST(KestrovaVersionTest, ACopiedLibraryIsTheSamePackage) {
  TestFolder folder;
  folder.Write("library/Kestrova/DESCRIPTION",
               Description("Kestrova", "1.0", "Imports: shapes\n"));
  folder.Write("library/shapes/DESCRIPTION", Description("shapes", "0.1"));
  const std::string there = KestrovaVersion({folder.path() / "library"});
  fs::create_directories(folder.path() / "elsewhere");
  fs::copy(folder.path() / "library", folder.path() / "elsewhere" / "copy",
           fs::copy_options::recursive);
  EXPECT_EQ(KestrovaVersion({folder.path() / "elsewhere" / "copy"}), there);
  EXPECT_FALSE(there.empty());
}

TEST(KestrovaVersionTest, NoKestrovaMissingNeedsAndStrangeNames) {
  TestFolder folder;
  const std::vector<fs::path> folders = {folder.path() / "library"};
  EXPECT_EQ(KestrovaVersion(folders), "") << "not installed";
  // A missing dependency is named, so that installing it changes the text;
  // names that are no package name never lead outside the library.
  folder.Write("outside/DESCRIPTION", Description("outside", "1"));
  folder.Write("library/Kestrova/DESCRIPTION",
               Description("Kestrova", "1.0",
                           "Imports: lost, ../outside, /etc, ., x y\n"));
  const std::string version = KestrovaVersion(folders);
  EXPECT_TRUE(Holds(version, "lost\nmissing\n")) << version;
  EXPECT_FALSE(Holds(version, "Package: outside")) << version;
  folder.Write("library/lost/DESCRIPTION", Description("lost", "1"));
  EXPECT_NE(KestrovaVersion(folders), version);
  // A FIFO in place of a DESCRIPTION is passed over, not waited on.
  fs::remove(folder.path() / "library" / "lost" / "DESCRIPTION");
  ASSERT_EQ(mkfifo((folder.path() / "library/lost/DESCRIPTION").c_str(), 0600),
            0);
  EXPECT_EQ(KestrovaVersion(folders), version);
}

TEST(DescriptionFieldTest, FieldsAsRReadsThem) {
  const std::string text =
      "Package: Kestrova\r\nVersion:  1.0.3 \r\n"
      "Imports: graphics,\n    colours (>= 2.1),\n\tstats\n"
      "Description: Says Version: 9 inside.\n"
      "Depends:\n";
  const struct {
    const char* field;
    const char* value;
  } cases[] = {
      {"Package", "Kestrova"},
      {"Version", "1.0.3"},
      {"Imports", "graphics, colours (>= 2.1), stats"},
      {"Depends", ""},
      {"LinkingTo", ""},
      {"Vers", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DescriptionField(text, c.field), c.value) << c.field;
}

// The version the provenance names is Kestrova's, not that of a package it
// needs whose name sorts before it.
TEST(KestrovaVersionNumberTest, TheVersionOfKestrovaItself) {
  TestFolder folder;
  const std::vector<fs::path> folders = {folder.path() / "library"};
  folder.Write("library/Kestrova/DESCRIPTION",
               Description("Kestrova", "1.0.3", "Imports: Abacus, lost\n"));
  folder.Write("library/Abacus/DESCRIPTION", Description("Abacus", "7.7"));
  EXPECT_EQ(KestrovaVersionNumber(KestrovaVersion(folders)), "1.0.3");
  EXPECT_EQ(KestrovaVersionNumber(""), "");
  EXPECT_EQ(KestrovaVersionNumber("Kestrova\n99\nVersion: 1\n"), "")
      << "cut short";
  EXPECT_EQ(KestrovaVersionNumber("Kestrova\n12\nVersion: 1\n\n"), "1");
}

}  // namespace
}  // namespace quillfern
