// The "after a run" sequence that every front end calls: one provenance
// for the report and the JSON outcome, and the exit status decided once
// the report's fate is known.
#include "report/after_run.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "batch/test_folder.h"

namespace quillfern {
namespace {

TEST(AfterRunTest, OneProvenanceForTheReportAndTheJson) {
  TestFolder folder;
  folder.Write("a.kvr", "Output\r\n");
  BatchResult batch;
  batch.folder = folder.str();
  CaseOutcome outcome;
  outcome.path = "a.kvr";
  batch.cases.push_back(outcome);
  DrawResult draw;
  draw.installedKestrova = "1.0.3";
  draw.pictures.resize(1);
  draw.pictures[0].drawn = draw.pictures[0].unchanged = true;

  const struct {
    const char* what;
    std::string reportPath;
    bool json;
    bool written;
    std::optional<bool> failedSeen;  // what the exit status was given
  } cases[] = {
      {"report and JSON", folder.str() + "/R.html", true, true, false},
      {"a report that cannot be written", folder.str() + "/no/R.html", true,
       false, true},
      {"JSON alone", "", true, false, false},
      {"report alone", folder.str() + "/R.html", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<bool> failedSeen;
    AfterRunRequest request;
    request.reportPath = c.reportPath;
    request.json = c.json;
    request.exitStatus = [&](bool reportFailed) {
      failedSeen = reportFailed;
      return reportFailed ? 1 : 0;
    };
    RunProvenance provenance = BeginProvenance("test");
    const AfterRun after = RecordRun(batch, &draw, request, &provenance);

    EXPECT_EQ(after.reportWritten, c.written);
    EXPECT_EQ(after.reportError.empty(), c.written || c.reportPath.empty());
    EXPECT_EQ(failedSeen, c.failedSeen);
    EXPECT_EQ(after.exitStatus, *c.failedSeen ? 1 : 0);
    EXPECT_FALSE(provenance.ended.empty());
    ASSERT_EQ(provenance.caseFiles.size(), 1u);
    if (!c.json) {
      EXPECT_TRUE(after.json.empty());
      continue;
    }
    const auto json = nlohmann::json::parse(after.json, nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    EXPECT_EQ(json["exit_status"], after.exitStatus);
    EXPECT_EQ(json["provenance"]["ended"], provenance.ended);
    EXPECT_EQ(json["provenance"]["packages"][0]["version"], "1.0.3");
    if (c.written) {
      const std::string html = ReadBytes(c.reportPath);
      EXPECT_NE(html.find(provenance.ended), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quillfern
