// What a drawing run writes down of itself (the provenance of the report
// and the JSON outcome, the stamp of every picture), through the command
// line in real R with the stand-in Kestrova package.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/sha256.h"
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

// The stand-in package's own version (tests/r/Kestrova/DESCRIPTION).
constexpr const char* kStandInVersion = "0.0.0.9000";

class RecordsCommandTest : public testing::StandInRTest {
 protected:
  void SetUp() override {
    StandInRTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cases_.Write(
        "Case A.kvr",
        OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}},
                     {}, {{"H1: Per is the father", {{0, 2}, {1, 2}}, 0, 0}}));
  }

  nlohmann::json Json(const fs::path& file) {
    const auto json = nlohmann::json::parse(ReadBytes(file), nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << file;
    return json;
  }

  TestFolder cases_;
  TestFolder output_;
  ScopedVariable library_{"R_LIBS", Library()};
  // Where R's libraries are, asked of R by this test alone.
  ScopedVariable cache_{"XDG_CACHE_HOME", output_.str() + "/cache"};
};

// The usual second run of a folder draws nothing and starts no R; its
// provenance still names the package that drew the pictures, found where
// the drawing looked for it, with or without --rscript.
TEST_F(RecordsCommandTest, ASecondRunNamesThePackageWithoutStartingR) {
  const std::string script = (output_.path() / "Rcommands.R").string();
  const fs::path first = output_.path() / "first.json";
  ASSERT_EQ(
      RunCli({"--draw", "-o", script, "--json", first.string(), cases_.str()})
          .code,
      kExitDone);
  const nlohmann::json drew = Json(first)["provenance"];
  EXPECT_EQ(drew["r"]["state"], "started");
  ASSERT_FALSE(drew["packages"].empty());
  EXPECT_EQ(drew["packages"][0]["name"], "Kestrova");
  EXPECT_EQ(drew["packages"][0]["version"], kStandInVersion);

  for (const std::vector<std::string>& rscript :
       {std::vector<std::string>{},
        std::vector<std::string>{"--rscript", FindRscript()}}) {
    SCOPED_TRACE(rscript.empty() ? "Rscript from the PATH" : "--rscript");
    const fs::path again = output_.path() / "again.json";
    std::vector<std::string> arguments = {"--draw", "-o", script, "--json",
                                          again.string()};
    arguments.insert(arguments.end(), rscript.begin(), rscript.end());
    arguments.push_back(cases_.str());
    const testing::CliOutcome outcome = RunCli(arguments);
    EXPECT_EQ(outcome.code, kExitDone) << outcome.report;
    const nlohmann::json provenance = Json(again)["provenance"];
    EXPECT_EQ(provenance["r"]["state"], "not started");
    EXPECT_EQ(provenance["packages"],
              nlohmann::json::parse(std::string("[{\"name\":\"Kestrova\","
                                                "\"version\":\"") +
                                    kStandInVersion + "\"}]"));
    const std::string html = ReadBytes(output_.path() / "Rcommands.html");
    EXPECT_NE(html.find(std::string("Kestrova ") + kStandInVersion),
              std::string::npos);
  }
}

// A case file changed after conversion, here by an Rscript that appends a
// line to it as R starts: the JSON outcome, the report and every picture's
// stamp name the bytes the pictures were drawn from, not the new ones.
TEST_F(RecordsCommandTest, TheDigestNamesTheBytesThatWereConverted) {
  const fs::path caseFile = cases_.path() / "Case A.kvr";
  const std::string converted = ReadBytes(caseFile);
  Sha256 sha;
  sha.Add(converted);
  const std::string digest = sha.HexDigest();
  const fs::path rscript = output_.Write(
      "Rscript", "#!/bin/sh\nprintf 'appended\\n' >> '" + caseFile.string() +
                     "'\nexec '" + FindRscript() + "' \"$@\"\n");
  fs::permissions(rscript, fs::perms::owner_all);
  const fs::path json = output_.path() / "run.json";

  const testing::CliOutcome outcome =
      RunCli({"--draw", "--rscript", rscript.string(), "-o",
              (output_.path() / "Rcommands.R").string(), "--json",
              json.string(), cases_.str()});

  ASSERT_EQ(outcome.code, kExitDone) << outcome.report;
  ASSERT_NE(ReadBytes(caseFile), converted) << "the case file was not changed";
  const nlohmann::json files = Json(json)["files"];
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["sha256"], digest);
  EXPECT_EQ(files[0]["size"], converted.size());
  EXPECT_NE(ReadBytes(output_.path() / "Rcommands.html").find(digest),
            std::string::npos);
  ASSERT_FALSE(files[0]["pictures"].empty());
  for (const auto& picture : files[0]["pictures"]) {
    const fs::path png = cases_.path() / picture["folder"].get<std::string>() /
                         picture["file"].get<std::string>();
    EXPECT_NE(
        ReadBytes(png).find(std::string("tEXtSource SHA-256\0", 19) + digest),
        std::string::npos)
        << png;
  }
}

}  // namespace
}  // namespace quillfern
