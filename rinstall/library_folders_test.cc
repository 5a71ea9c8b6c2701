// Where R looks for packages: asked of R once, then remembered while
// nothing it depends on changes.
#include "rinstall/library_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/hex.h"
#include "batch/test_folder.h"
#include "os/subprocess.h"
#include "rinstall/package_description.h"
#include "rinstall/rscript_location.h"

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

// Sets and restores environment variables; the test's own home and cache.
class Environment {
 public:
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (saved_.count(name) == 0) {
      const char* old = getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // A home of the test's own, and no variable of R's from outside.
  void Isolate(const fs::path& home) {
    Set("HOME", home.string());
    for (const char* name :
         {"XDG_CACHE_HOME", "R_LIBS", "R_LIBS_USER", "R_LIBS_SITE", "R_ENVIRON",
          "R_ENVIRON_USER", "R_PROFILE", "R_PROFILE_USER", "LABLIB", "SITELIB"})
      Set(name, std::nullopt);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::size_t Lines(const fs::path& file) {
  const std::string text = ReadBytes(file);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// R is asked once; its answer is used again until something it depends on
// changes. A stand-in R counts its starts and gives the answer a file
// holds, after a line of the user's profile.
TEST(RLibraryFoldersTest, RIsAskedAgainOnlyWhenItsAnswerMayChange) {
  TestFolder folder;
  Environment environment;
  const fs::path home = folder.path() / "home";
  fs::create_directories(home);
  environment.Isolate(home);
  const fs::path starts = folder.path() / "starts";
  const fs::path answer = folder.path() / "answer";
  const fs::path rscript = folder.Write(
      "bin/Rscript", "#!/bin/sh\necho R >> '" + starts.string() +
                         "'\necho 'Hello from the profile'\ncat '" +
                         answer.string() + "'\n");
  fs::permissions(rscript, fs::perms::owner_all);
  const fs::path rHome = folder.path() / "R";
  const fs::path library = folder.path() / "library";
  const fs::path notYet = folder.path() / "user-library";
  fs::create_directories(library);
  folder.Write("R/etc/Renviron.site", "R_LIBS_SITE=x\n");
  // A link to a library, as R_LIBS names it: R answers with where it
  // leads.
  const fs::path link = folder.path() / "current";
  fs::create_directory_symlink(library, link);
  const auto answerWith = [&](const std::vector<fs::path>& libraries,
                              const std::vector<fs::path>& absent) {
    std::string text = "@quillfern-library home " + Hex(rHome.string()) + "\n";
    for (const fs::path& l : libraries)
      text += "@quillfern-library lib " + Hex(l.string()) + " \n";
    for (const fs::path& a : absent)
      text += "@quillfern-library absent " + Hex(a.string()) + "\n";
    text += "@quillfern-library written " + Hex(link.string()) + "\n";
    folder.Write("answer", text + "@quillfern-library end\n");
  };
  answerWith({library}, {notYet});

  EXPECT_EQ(RLibraryFolders(RStart{rscript.string(), {}}),
            std::vector<fs::path>{library});
  EXPECT_EQ(Lines(starts), 1u);
  const fs::path cache = home / ".cache" / "quillfern" / "r-libraries";
  EXPECT_TRUE(fs::is_regular_file(cache));
  EXPECT_EQ(fs::status(cache.parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);

  const fs::path other = folder.path() / "other";
  fs::create_directories(other);
  const struct {
    const char* what;
    std::function<void()> change;
    bool asks;
  } steps[] = {
      {"nothing", [] {}, false},
      {"R_LIBS set", [&] { environment.Set("R_LIBS", other.string()); }, true},
      {"nothing again", [] {}, false},
      {"~/.Renviron written",
       [&] { folder.Write("home/.Renviron", "R_LIBS=/x\n"); }, true},
      {"~/.Renviron edited",
       [&] { folder.Write("home/.Renviron", "R_LIBS=/xy\n"); }, true},
      {"~/.Rprofile written",
       [&] { folder.Write("home/.Rprofile", ".libPaths('/y')\n"); }, true},
      {"R_ENVIRON_USER named",
       [&] {
         environment.Set("R_ENVIRON_USER",
                         folder.Write("env", "A=1\n").string());
       },
       true},
      {"the file R_ENVIRON_USER names edited",
       [&] { folder.Write("env", "A=12\n"); }, true},
      {"R's site file edited",
       [&] { folder.Write("R/etc/Renviron.site", "R_LIBS_SITE=xy\n"); }, true},
      {"R's site profile made",
       [&] { folder.Write("R/etc/Rprofile.site", "\n"); }, true},
      {"a folder R named, missing then, made",
       [&] {
         fs::create_directories(notYet);
         answerWith({library, notYet}, {});
       },
       true},
      {"nothing, with that folder there", [] {}, false},
      {"a library of R's answer gone",
       [&] {
         fs::remove(notYet);
         answerWith({library}, {notYet});
       },
       true},
      {"the link a variable names turned to another library",
       [&] {
         fs::remove(link);
         fs::create_directory_symlink(other, link);
       },
       true},
      {"nothing, with the link turned", [] {}, false},
      {"~/.Renviron refers to a variable",
       [&] { folder.Write("home/.Renviron", "R_LIBS_USER=${LABLIB}\n"); },
       true},
      {"the variable ~/.Renviron refers to set",
       [&] { environment.Set("LABLIB", other.string()); }, true},
      {"nothing, with the variable set", [] {}, false},
      {"the variable ~/.Renviron refers to changed",
       [&] { environment.Set("LABLIB", library.string()); }, true},
      {"R's site file refers to a variable",
       [&] {
         folder.Write("R/etc/Renviron.site", "R_LIBS_SITE=${SITELIB:-/site}\n");
       },
       true},
      {"the variable R's site file refers to set",
       [&] { environment.Set("SITELIB", other.string()); }, true},
      {"nothing, with the site's variable set", [] {}, false},
      {"the Rscript program replaced",
       [&] { std::ofstream(rscript, std::ios::app) << "# upgraded\n"; }, true},
      {"the home folder moved",
       [&] {
         fs::create_directories(folder.path() / "home2");
         environment.Set("HOME", (folder.path() / "home2").string());
       },
       true},
      {"nothing, last", [] {}, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const std::size_t before = Lines(starts);
    step.change();
    const std::vector<fs::path> folders =
        RLibraryFolders(RStart{rscript.string(), {}});
    EXPECT_EQ(Lines(starts), before + (step.asks ? 1 : 0));
    EXPECT_EQ(folders.front(), library);
  }
}

TEST(RLibraryFoldersTest, NoAnswerFromRIsNoLibraryAndNothingKept) {
  TestFolder folder;
  Environment environment;
  environment.Isolate(folder.path());
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"R fails", "echo '@quillfern-library end'\nexit 1\n"},
      {"R's answer cut short", "echo '@quillfern-library lib 2f'\n"},
      {"an answer that is no hex",
       "echo '@quillfern-library lib /usr'\necho '@quillfern-library end'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path rscript = folder.Write("Rscript", "#!/bin/sh\n" + c.body);
    fs::permissions(rscript, fs::perms::owner_all);
    EXPECT_TRUE(RLibraryFolders(RStart{rscript.string(), {}}).empty());
    EXPECT_FALSE(fs::exists(folder.path() / ".cache/quillfern/r-libraries"));
  }
  EXPECT_TRUE(
      RLibraryFolders(RStart{(folder.path() / "no-such-R").string(), {}})
          .empty());
}

// Runs that ask R at the same time keep both answers: each R answers only
// once both have started, and neither is asked again afterwards.
TEST(RLibraryFoldersTest, RunsThatAskTogetherKeepBothAnswers) {
  TestFolder folder;
  Environment environment;
  environment.Isolate(folder.path() / "home");
  const fs::path starts = folder.path() / "starts";
  const fs::path library = folder.path() / "library";
  fs::create_directories(library);
  std::vector<fs::path> rscripts;
  for (const char* name : {"a/Rscript", "b/Rscript"}) {
    rscripts.push_back(folder.Write(
        name, "#!/bin/sh\necho R >> '" + starts.string() +
                  "'\ni=0\nwhile [ $(wc -l < '" + starts.string() +
                  "') -lt 2 ] && [ $i -lt 2000 ]; do sleep 0.01; "
                  "i=$((i+1)); done\necho '@quillfern-library lib " +
                  Hex(library.string()) +
                  "'\necho '@quillfern-library end'\n"));
    fs::permissions(rscripts.back(), fs::perms::owner_all);
  }
  std::vector<std::vector<fs::path>> answers(2);
  {
    std::thread first([&] {
      answers[0] = RLibraryFolders(RStart{rscripts[0].string(), {}});
    });
    answers[1] = RLibraryFolders(RStart{rscripts[1].string(), {}});
    first.join();
  }
  ASSERT_EQ(Lines(starts), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(answers[i], std::vector<fs::path>{library});
    EXPECT_EQ(RLibraryFolders(RStart{rscripts[i].string(), {}}),
              std::vector<fs::path>{library});
  }
  EXPECT_EQ(Lines(starts), 2u) << "an answer was lost";
}

// The cache is never read through a link, nor written through one.
TEST(RLibraryFoldersTest, ALinkInPlaceOfTheCacheIsNotFollowed) {
  TestFolder folder;
  Environment environment;
  environment.Isolate(folder.path() / "home");
  const fs::path starts = folder.path() / "starts";
  const fs::path library = folder.path() / "library";
  fs::create_directories(library);
  const fs::path rscript =
      folder.Write("Rscript", "#!/bin/sh\necho R >> '" + starts.string() +
                                  "'\necho '@quillfern-library lib " +
                                  Hex(library.string()) +
                                  "'\necho '@quillfern-library end'\n");
  fs::permissions(rscript, fs::perms::owner_all);
  ASSERT_FALSE(RLibraryFolders(RStart{rscript.string(), {}}).empty());
  const fs::path cache = folder.path() / "home/.cache/quillfern/r-libraries";
  const std::string answer = ReadBytes(cache);
  // The same answer, now behind a link.
  const fs::path elsewhere = folder.Write("elsewhere", answer);
  fs::remove(cache);
  fs::create_symlink(elsewhere, cache);
  EXPECT_EQ(RLibraryFolders(RStart{rscript.string(), {}}),
            std::vector<fs::path>{library});
  EXPECT_EQ(Lines(starts), 2u) << "the answer behind the link was used";
  EXPECT_FALSE(fs::is_symlink(cache)) << "the link was written through";
  EXPECT_EQ(ReadBytes(elsewhere), answer);
}

// Real R: a newer Kestrova in a library that the user's .Renviron names
// comes before an older one in the user's own library, as R loads it.
TEST(RLibraryFoldersTest, RealRFindsTheLibraryOfTheUsersRenviron) {
  const std::string realR = FindRscript();
  if (realR.empty()) GTEST_SKIP() << "Rscript is not installed";
  TestFolder folder;
  Environment environment;
  const fs::path home = folder.path() / "home";
  fs::create_directories(home);
  environment.Isolate(home);

  // Where this R keeps a user's own library, in the test's home.
  Subprocess ask;
  std::string error, out, err;
  ASSERT_TRUE(ask.Start(
      realR, {"-e", "cat(path.expand(Sys.getenv('R_LIBS_USER')))"}, &error))
      << error;
  while (ask.Read(1000, &out, &err)) {
  }
  ASSERT_EQ(ask.Wait(), 0) << err;
  const fs::path userLibrary = out;
  ASSERT_TRUE(userLibrary.string().starts_with(home.string())) << out;

  const fs::path starts = folder.path() / "starts";
  const fs::path rscript =
      folder.Write("Rscript", "#!/bin/sh\necho R >> '" + starts.string() +
                                  "'\nexec '" + realR + "' \"$@\"\n");
  fs::permissions(rscript, fs::perms::owner_all);

  // First no user library: R leaves it out, until it is made.
  const std::vector<fs::path> without =
      RLibraryFolders(RStart{rscript.string(), {}});
  ASSERT_FALSE(without.empty());
  EXPECT_EQ(std::count(without.begin(), without.end(), userLibrary), 0);
  folder.Write((userLibrary / "Kestrova" / "DESCRIPTION")
                   .lexically_relative(folder.path())
                   .string(),
               Description("Kestrova", "1.0", "Imports: graphics\n"));
  const std::vector<fs::path> with =
      RLibraryFolders(RStart{rscript.string(), {}});
  ASSERT_FALSE(with.empty());
  EXPECT_EQ(with.front(), userLibrary);
  const std::string older = KestrovaVersion(with);
  EXPECT_TRUE(Holds(older, "Version: 1.0")) << older;
  EXPECT_TRUE(Holds(older, "Package: graphics")) << "R's own, from R";

  // A newer copy in a library that ~/.Renviron names, through R_LIBS.
  const fs::path newer = home / "newer";
  folder.Write("home/newer/Kestrova/DESCRIPTION",
               Description("Kestrova", "2.0", "Imports: graphics\n"));
  folder.Write("home/.Renviron", "R_LIBS=${HOME}/newer\n");
  const std::vector<fs::path> withRenviron =
      RLibraryFolders(RStart{rscript.string(), {}});
  ASSERT_GE(withRenviron.size(), 2u);
  EXPECT_EQ(withRenviron[0], newer);
  EXPECT_EQ(withRenviron[1], userLibrary);
  const std::string version = KestrovaVersion(withRenviron);
  EXPECT_TRUE(Holds(version, "Version: 2.0")) << version;
  EXPECT_FALSE(Holds(version, "Version: 1.0")) << version;

  // Asked again with nothing changed: the same, without starting R.
  const std::size_t asked = Lines(starts);
  EXPECT_EQ(RLibraryFolders(RStart{rscript.string(), {}}), withRenviron);
  EXPECT_EQ(Lines(starts), asked);
}

}  // namespace
}  // namespace quillfern
