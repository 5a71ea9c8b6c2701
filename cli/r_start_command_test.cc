// What the R that a drawing run starts reads as it starts, through the
// command line in real R with the stand-in Kestrova package: never a
// profile or environment file of the case folder, always the user's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "batch/test_folder.h"
#include "cli/command_line.h"
#include "cli/run_cli_for_tests.h"
#include "convert/case_text_for_tests.h"
#include "driver/stand_in_r_for_tests.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using testing::OrdinaryCase;
using testing::RunCli;
using testing::ScopedVariable;

// The working folder for the length of a test.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const fs::path& folder)
      : old_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~ScopedWorkingFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

class RStartCommandTest : public testing::StandInRTest {
 protected:
  // An R profile that leaves "mark" in the marks folder when R runs it.
  std::string Profile(const std::string& mark) const {
    return "cat('', file = '" + (marks_.path() / mark).string() + "')\n";
  }
  // An R environment file whose reading makes R run a profile that leaves
  // "mark": environment files override what the program sets.
  std::string Environ(const std::string& mark) const {
    const fs::path profile = marks_.Write(mark + ".R", Profile(mark));
    return "R_PROFILE_USER=" + profile.string() + "\n";
  }
  bool Marked(const std::string& mark) const {
    return fs::exists(marks_.path() / mark);
  }

  TestFolder marks_;
  TestFolder home_;
  ScopedVariable library_{"R_LIBS", Library()};
  ScopedVariable homeVariable_{"HOME", home_.str()};
  ScopedVariable cache_{"XDG_CACHE_HOME", home_.str() + "/cache"};
};

// A case folder received from elsewhere runs nothing in R when the command
// line is started inside it or below it; a start folder outside it, the
// home folder and R_PROFILE_USER still give R the user's own files.
TEST_F(RStartCommandTest, NoProfileOfTheCaseFolderIsRead) {
  const struct {
    const char* what;
    const char* startFolder;  // below the test's folder
    std::vector<std::string> read;
    std::vector<std::string> notRead;
    bool homeProfile = false;
    bool profileVariable = false;
    bool environFile = true;  // else only a .Rprofile in the start folder
  } cases[] = {
      {"started in the case folder, a profile alone",
       "cases",
       {},
       {"start-profile"},
       false,
       false,
       false},
      {"started outside the case folder, a profile alone",
       "elsewhere",
       {"start-profile"},
       {},
       false,
       false,
       false},
      {"started in the case folder",
       "cases",
       {},
       {"start-profile", "start-environ"}},
      {"started below the case folder",
       "cases/sub",
       {},
       {"start-profile", "start-environ"}},
      {"started outside the case folder", "elsewhere", {"start-environ"}, {}},
      {"started in the case folder, a profile at home",
       "cases",
       {"home-profile"},
       {"start-profile", "start-environ"},
       true},
      {"started in the case folder, R_PROFILE_USER named",
       "cases",
       {"named-profile"},
       {"start-profile", "start-environ"},
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    folder.Write(
        "cases/Case A.kvr",
        OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}},
                     {}, {{"H1: Per is the father", {{0, 2}, {1, 2}}, 0, 0}}));
    fs::create_directories(folder.path() / c.startFolder);
    folder.Write(std::string(c.startFolder) + "/.Rprofile",
                 Profile("start-profile"));
    if (c.environFile)
      folder.Write(std::string(c.startFolder) + "/.Renviron",
                   Environ("start-environ"));
    fs::remove(home_.path() / ".Rprofile");
    if (c.homeProfile) home_.Write(".Rprofile", Profile("home-profile"));
    std::optional<ScopedVariable> named;
    if (c.profileVariable)
      named.emplace("R_PROFILE_USER",
                    marks_.Write("named.R", Profile("named-profile")).string());
    for (const char* mark :
         {"start-profile", "start-environ", "home-profile", "named-profile"})
      fs::remove(marks_.path() / mark);

    testing::CliOutcome outcome;
    {
      ScopedWorkingFolder here(folder.path() / c.startFolder);
      outcome = RunCli({"--draw", "-o", (folder.path() / "R.R").string(),
                        (folder.path() / "cases").string()});
    }
    EXPECT_EQ(outcome.code, kExitDone) << outcome.report;
    for (const std::string& mark : c.read)
      EXPECT_TRUE(Marked(mark)) << mark << " was not read";
    for (const std::string& mark : c.notRead)
      EXPECT_FALSE(Marked(mark)) << mark << " was read";
  }
}

// The library R loads switched behind an unchanged environment: a link
// that R_LIBS names turned to another copy of the package, or a variable
// that ~/.Renviron refers to changed. The next run draws again, since R
// now loads another package, rather than take its pictures as current.
TEST_F(RStartCommandTest, ALibrarySwitchedBehindTheEnvironmentIsSeen) {
  TestFolder folder;
  folder.Write(
      "cases/Case A.kvr",
      OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}}, {},
                   {{"H1: Per is the father", {{0, 2}, {1, 2}}, 0, 0}}));
  // Two installed copies of the package that differ as a reinstall does.
  for (const char* copy : {"v1", "v2"}) {
    fs::create_directories(folder.path() / copy);
    fs::copy(fs::path(Library()) / "Kestrova",
             folder.path() / copy / "Kestrova", fs::copy_options::recursive);
  }
  {
    std::ofstream description(folder.path() / "v2" / "Kestrova" / "DESCRIPTION",
                              std::ios::app);
    description << "Packaged: again\n";
  }
  const fs::path link = folder.path() / "current";
  const std::string script = (folder.path() / "R.R").string();
  const std::string cases = (folder.path() / "cases").string();
  const auto allCurrent = [&] {
    const testing::CliOutcome outcome = RunCli({"--draw", "-o", script, cases});
    EXPECT_EQ(outcome.code, kExitDone) << outcome.report;
    return outcome.report.find(" current;") != std::string::npos;
  };
  const struct {
    const char* what;
    const char* renviron;  // the user's ~/.Renviron
    std::function<void(const char* copy)> use;
  } switches[] = {
      {"a link R_LIBS names", "",
       [&](const char* copy) {
         fs::remove(link);
         fs::create_directory_symlink(folder.path() / copy, link);
         setenv("R_LIBS", link.c_str(), 1);
       }},
      {"a variable ~/.Renviron refers to", "R_LIBS_USER=${LABLIB}\n",
       [&](const char* copy) {
         setenv("R_LIBS", "", 1);
         setenv("LABLIB", (folder.path() / copy).c_str(), 1);
       }},
  };
  for (const auto& s : switches) {
    SCOPED_TRACE(s.what);
    home_.Write(".Renviron", s.renviron);
    s.use("v1");
    allCurrent();
    EXPECT_TRUE(allCurrent()) << "nothing changed";
    s.use("v2");
    EXPECT_FALSE(allCurrent()) << "R loads the other copy now";
    EXPECT_TRUE(allCurrent()) << "nothing changed since";
  }
  unsetenv("LABLIB");
  fs::remove(home_.path() / ".Renviron");
}

}  // namespace
}  // namespace quillfern
