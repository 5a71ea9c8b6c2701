// quillfern-cli --check in real R with the stand-in Kestrova package: a
// folder drawn once, then changed one way at a time, checked each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch/test_folder.h"
#include "cli/command_line.h"
#include "cli/run_cli_for_tests.h"
#include "convert/case_text_for_tests.h"
#include "convert/dvi_test_files.h"
#include "driver/stand_in_r_for_tests.h"
#include "picture/picture_fingerprint.h"
#include "picture/picture_font.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using testing::OrdinaryCase;
using testing::RunCli;
using testing::ScopedVariable;
using testing_files::DviCase;
using testing_files::FamiliesSection;
using testing_files::FamilyText;

std::string Paternity(const std::string& second = "H2: Unrelated",
                      const std::string& notes = "") {
  std::string text =
      OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}}, {},
                   {{"H1: Per is the father", {{0, 2}, {1, 2}}, 0, 0},
                    {second, {{1, 2}}, 0, 0}});
  return text + notes;
}

std::string Site(const std::string& family = "Hansen") {
  const testing_files::PedigreeText parents = {{"Far", "Barn"},
                                               {"Mor", "Barn"}};
  return DviCase(FamiliesSection({FamilyText(
      family, {{"Far", "Male", 1}, {"Mor", "Female", 1}, {"Barn", "Male", 0}},
      {parents, parents})}));
}

// Draws a picture at "file" with plain R, as a lab might by hand.
void DrawWithPlainR(const fs::path& file) {
  ScopedVariable target("QUILLFERN_TEST_PNG", file.string());
  ASSERT_EQ(std::system("Rscript -e 'png(Sys.getenv(\"QUILLFERN_TEST_PNG\")); "
                        "plot(1); invisible(dev.off())'"),
            0);
}

class CheckCommandTest : public testing::StandInRTest {
 protected:
  void SetUp() override {
    StandInRTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::copy(Library(), library_.path(), fs::copy_options::recursive);
    cases_.Write("Case A.kvr", Paternity());
    cases_.Write("Case B.kvr", Paternity());
    cases_.Write("Site.kvr", Site());
  }

  fs::path Plots() const { return cases_.path() / "Pedigree plots"; }

  testing::CliOutcome Draw(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--draw", "-o", script_};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(cases_.str());
    return RunCli(arguments);
  }

  testing::CliOutcome Check(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--check", "-o", script_, "--json",
                                          json_.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(cases_.str());
    return RunCli(arguments);
  }

  nlohmann::json Json() const {
    const auto json = nlohmann::json::parse(ReadBytes(json_), nullptr, false);
    EXPECT_FALSE(json.is_discarded());
    return json;
  }

  TestFolder cases_;
  TestFolder output_;
  TestFolder library_;
  const std::string script_ = (output_.path() / "Rcommands.R").string();
  const fs::path json_ = output_.path() / "check.json";
  ScopedVariable libraries_{"R_LIBS", library_.str()};
  ScopedVariable cache_{"XDG_CACHE_HOME", output_.str() + "/cache"};
};

constexpr const char* kAllCurrent =
    "Pedigree plots/Case A - H1- Per is the father.png: current\n"
    "Pedigree plots/Case A - H2- Unrelated.png: current\n"
    "Pedigree plots/Case B - H1- Per is the father.png: current\n"
    "Pedigree plots/Case B - H2- Unrelated.png: current\n"
    "Site - Pedigrees/Hansen.png: current\n";

// Each change alone, on a folder drawn just before: the lines as
// sha256sum --check prints them (those of pictures that stay current left
// out), the exit status and the JSON's part of the check.
TEST_F(CheckCommandTest, SaysOfEachPictureWhetherItIsCurrentAndWhy) {
  const fs::path a1 = Plots() / "Case A - H1- Per is the father.png";
  const fs::path a2 = Plots() / "Case A - H2- Unrelated.png";
  const fs::path b2 = Plots() / "Case B - H2- Unrelated.png";
  const struct {
    const char* what;
    std::function<void()> change;
    // The lines of the pictures not current, in order.
    std::string lines;
    std::vector<std::string> checkArguments = {};
  } steps[] = {
      {"nothing changed", [] {}, ""},
      {"a case file edited after drawing (its notes only)",
       [&] { cases_.Write("Case A.kvr", Paternity("H2: Unrelated", "\n")); },
       "Pedigree plots/Case A - H1- Per is the father.png: stale (the case "
       "file changed since it was drawn)\n"
       "Pedigree plots/Case A - H2- Unrelated.png: stale (the case file "
       "changed since it was drawn)\n"},
      {"a pedigree renamed",
       [&] { cases_.Write("Case B.kvr", Paternity("H2: Not related")); },
       // Its other picture draws the same, from other bytes.
       "Pedigree plots/Case B - H1- Per is the father.png: stale (the case "
       "file changed since it was drawn)\n"
       "Pedigree plots/Case B - H2- Not related.png: missing (there is no "
       "file)\n"
       "Pedigree plots/Case B - H2- Unrelated.png: left over (no pedigree "
       "of \"Case B.kvr\" is drawn into it any more)\n"},
      {"a DVI family renamed",
       [&] { cases_.Write("Site.kvr", Site("Hanssen")); },
       "Site - Pedigrees/Hanssen.png: missing (there is no file)\n"
       "Site - Pedigrees/Hansen.png: left over (no family of \"Site.kvr\" is "
       "drawn into it any more)\n"},
      {"a picture deleted", [&] { fs::remove(a2); },
       "Pedigree plots/Case A - H2- Unrelated.png: missing (there is no "
       "file)\n"},
      {"a picture cut short",
       [&] { fs::resize_file(a1, fs::file_size(a1) - 30); },
       "Pedigree plots/Case A - H1- Per is the father.png: incomplete (the "
       "file is cut short)\n"},
      {"a picture replaced by another case's",
       [&] { fs::copy_file(a2, b2, fs::copy_options::overwrite_existing); },
       "Pedigree plots/Case B - H2- Unrelated.png: stale (it is the picture "
       "\"Case A - H2- Unrelated.png\" of \"Case A.kvr\")\n"},
      {"a picture drawn by plain R", [&] { DrawWithPlainR(a2); },
       "Pedigree plots/Case A - H2- Unrelated.png: unstamped (no drawing run "
       "of this program's stamped it: it was drawn by something else)\n"},
      {"another picture quality",
       [] {},
       "Pedigree plots/Case A - H1- Per is the father.png: stale (it was "
       "drawn at screen quality, not print quality)\n"
       "Pedigree plots/Case A - H2- Unrelated.png: stale (it was drawn at "
       "screen quality, not print quality)\n"
       "Pedigree plots/Case B - H1- Per is the father.png: stale (it was "
       "drawn at screen quality, not print quality)\n"
       "Pedigree plots/Case B - H2- Unrelated.png: stale (it was drawn at "
       "screen quality, not print quality)\n"
       "Site - Pedigrees/Hansen.png: stale (it was drawn at screen quality, "
       "not print quality)\n",
       {"--picture", "print"}},
      {"drawn with another font",
       [&] {
         // Stamped as a run whose font was another would have stamped it.
         PictureStamp stamp = ReadPictureStamp(a1.string());
         ASSERT_TRUE(stamp.stamped);
         stamp.provenance.font =
             "Other Sans, OtherSans.ttf SHA-256 " + std::string(64, '0');
         ASSERT_TRUE(StampPicture(a1.string(), std::string(64, 'f'), "",
                                  nullptr, &stamp.provenance));
       },
       "Pedigree plots/Case A - H1- Per is the father.png: stale (the "
       "pictures' font changed: it was drawn with Other Sans, OtherSans.ttf "
       "SHA-256 " +
           std::string(64, '0') + ", now " +
           PictureFontText(PinnedPictureFont()) + ")\n"},
      {"the package upgraded",
       [&] {
         const fs::path description =
             library_.path() / "Kestrova" / "DESCRIPTION";
         std::string text = ReadBytes(description);
         text.replace(text.find("Version: 0.0.0.9000"), 19, "Version: 0.0.1");
         library_.Write("Kestrova/DESCRIPTION", text);
       },
       "Pedigree plots/Case A - H1- Per is the father.png: stale (the "
       "Kestrova package changed: it was drawn with 0.0.0.9000, now "
       "0.0.1)\n"
       "Pedigree plots/Case A - H2- Unrelated.png: stale (the Kestrova "
       "package changed: it was drawn with 0.0.0.9000, now 0.0.1)\n"
       "Pedigree plots/Case B - H1- Per is the father.png: stale (the "
       "Kestrova package changed: it was drawn with 0.0.0.9000, now "
       "0.0.1)\n"
       "Pedigree plots/Case B - H2- Unrelated.png: stale (the Kestrova "
       "package changed: it was drawn with 0.0.0.9000, now 0.0.1)\n"
       "Site - Pedigrees/Hansen.png: stale (the Kestrova package changed: it "
       "was drawn with 0.0.0.9000, now 0.0.1)\n"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Every step starts from the folder as first written, drawn anew.
    fs::remove_all(Plots());
    fs::remove_all(cases_.path() / "Site - Pedigrees");
    cases_.Write("Case A.kvr", Paternity());
    cases_.Write("Case B.kvr", Paternity());
    cases_.Write("Site.kvr", Site());
    fs::remove_all(library_.path());
    fs::copy(Library(), library_.path(), fs::copy_options::recursive);
    ASSERT_EQ(Draw().code, kExitDone);
    step.change();

    const testing::CliOutcome outcome = Check(step.checkArguments);
    std::string notCurrent;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < outcome.out.size(); ++lines) {
      const std::size_t end = outcome.out.find('\n', at);
      const std::string line = outcome.out.substr(at, end + 1 - at);
      if (!line.ends_with(": current\n")) notCurrent += line;
      at = end + 1;
    }
    EXPECT_EQ(notCurrent, step.lines);
    const bool allCurrent = step.lines.empty();
    EXPECT_EQ(outcome.code, allCurrent ? kExitDone : kExitNotCurrent);
    if (allCurrent) {
      EXPECT_EQ(outcome.out, kAllCurrent);
      EXPECT_NE(outcome.report.find("All 5 pictures are current\n"),
                std::string::npos)
          << outcome.report;
    }

    const nlohmann::json json = Json();
    EXPECT_EQ(json["exit_status"], outcome.code);
    const nlohmann::json& check = json["check"];
    EXPECT_EQ(check["all_current"], allCurrent);
    EXPECT_EQ(check["pictures"].size(), lines);
    // The JSON says what the lines say, picture by picture.
    std::string fromJson;
    std::map<std::string, int> counts;
    for (const nlohmann::json& picture : check["pictures"]) {
      const std::string state = picture["state"];
      ++counts[state == "left over" ? "left_over" : state];
      if (state == "current") {
        EXPECT_TRUE(picture["reason"].is_null());
        continue;
      }
      fromJson += picture["path"].get<std::string>() + ": " + state + " (" +
                  picture["reason"].get<std::string>() + ")\n";
    }
    EXPECT_EQ(fromJson, step.lines);
    for (const auto& [state, count] : check["counts"].items())
      EXPECT_EQ(count, counts[state]) << state;
    // Each case's pictures carry their state too.
    for (const nlohmann::json& file : json["files"]) {
      for (const nlohmann::json& picture : file["pictures"])
        EXPECT_TRUE(picture.contains("state")) << file["path"];
    }
  }
}

// A check changes nothing and deletes nothing, and a drawing run names the
// pictures left over, keeping them.
TEST_F(CheckCommandTest, PicturesLeftOverAreNamedAndKept) {
  ASSERT_EQ(Draw().code, kExitDone);
  cases_.Write("Case B.kvr", Paternity("H2: Not related"));
  const fs::path old = Plots() / "Case B - H2- Unrelated.png";
  const std::string before = ReadBytes(old);

  const testing::CliOutcome checked = Check();
  EXPECT_EQ(checked.code, kExitNotCurrent);
  EXPECT_NE(checked.report.find("5 pictures: 3 current, 1 stale, 1 missing; "
                                "1 picture left over\n"),
            std::string::npos)
      << checked.report;
  EXPECT_FALSE(fs::exists(Plots() / "Case B - H2- Not related.png"));

  const testing::CliOutcome drawn = Draw({"--json", json_.string()});
  EXPECT_EQ(drawn.code, kExitDone);
  EXPECT_NE(drawn.report.find(
                "1 picture in Pedigree plots belongs to no pedigree of the "
                "case any more (kept):\n"
                "  Pedigree plots/Case B - H2- Unrelated.png\n"),
            std::string::npos)
      << drawn.report;
  EXPECT_EQ(ReadBytes(old), before);
  const nlohmann::json leftOver = Json()["drawing"]["left_over"];
  ASSERT_EQ(leftOver.size(), 1u);
  EXPECT_EQ(leftOver[0]["file"], "Case B - H2- Unrelated.png");
  EXPECT_EQ(leftOver[0]["case"], "Case B.kvr");
  const std::string html = ReadBytes(output_.path() / "Rcommands.html");
  EXPECT_NE(html.find("1 picture in Pedigree plots belongs to no pedigree of "
                      "the case any more"),
            std::string::npos);

  // The check's report, where it is asked for, gives each picture's state.
  const fs::path checkReport = output_.path() / "check.html";
  Check({"--report", checkReport.string()});
  const std::string report = ReadBytes(checkReport);
  EXPECT_NE(report.find("Current: nothing that draws it has changed"),
            std::string::npos);
  EXPECT_NE(report.find("Pictures left over"), std::string::npos);
  EXPECT_NE(report.find("<td>Converted</td><td>2 pictures: 2 current</td>"),
            std::string::npos);
}

// Lines in "file", 0 when there is none.
std::size_t LineCount(const fs::path& file) {
  const std::string text = ReadBytes(file);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A check starts no R beyond the question where R's libraries are, which
// the drawing run asks too: answered from the cache the drawing left, it
// starts none at all.
TEST_F(CheckCommandTest, StartsNoRBeyondTheLibraryQuestion) {
  const fs::path starts = output_.path() / "starts.log";
  const fs::path rscript = output_.path() / "Rscript";
  output_.Write("Rscript", "#!/bin/sh\necho start >> '" + starts.string() +
                               "'\nexec Rscript \"$@\"\n");
  fs::permissions(rscript, fs::perms::owner_all);
  ASSERT_EQ(Draw({"--rscript", rscript.string()}).code, kExitDone);
  const std::size_t drawing = LineCount(starts);
  ASSERT_GT(drawing, 0u);

  EXPECT_EQ(Check({"--rscript", rscript.string()}).code, kExitDone);
  EXPECT_EQ(LineCount(starts), drawing);

  // Without the cache, R is asked that one question.
  fs::remove_all(output_.path() / "cache");
  EXPECT_EQ(Check({"--rscript", rscript.string()}).code, kExitDone);
  EXPECT_EQ(LineCount(starts), drawing + 1);
}

}  // namespace
}  // namespace quillfern
