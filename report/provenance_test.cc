// A run's provenance: the digests of its case files, and the block that
// opens the report.
#include "report/provenance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/sha256.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/test_folder.h"
#include "os/path_bytes.h"
#include "picture/clock_text_for_tests.h"
#include "picture/picture_fingerprint.h"
#include "report/html_report.h"

namespace quillfern {
namespace {

// "2026-12-16T23:05:09Z": digits where the form has "d".
bool IsUtcTime(const std::string& text) {
  const std::string_view form = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (form[i] == 'd' ? !digit : text[i] != form[i]) return false;
  }
  return true;
}

std::string Sha256Of(const std::string& bytes) {
  Sha256 sha;
  sha.Add(bytes);
  return sha.HexDigest();
}

CaseOutcome Listed(std::string path, bool listingFile = false) {
  CaseOutcome outcome;
  outcome.path = std::move(path);
  outcome.listingFile = listingFile;
  return outcome;
}

// Every listed file of the user's is named with the digest that conversion
// took of the bytes it read, whatever the file holds now; one conversion
// never read is digested from its bytes, in a subfolder too and larger
// than one piece read; one that is gone is said to be unreadable; the
// listing's own entry is no file of the user's.
TEST(ProvenanceTest, EveryListedFileIsDigestedFromItsBytes) {
  TestFolder cases;
  const std::string small = "Output\r\nsmall case\n";
  std::string large(200000, 'k');
  large[123456] = '\0';
  cases.Write("a.kvr", small);
  {
    // Named as the program names paths (UTF-8 on every system), not in the
    // system's narrow code page.
    const std::filesystem::path file =
        cases.path() / PathFromBytes("Saker Ø/b.kvr");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << large;
  }
  BatchResult batch;
  batch.folder = cases.str();
  const std::string converted = "Output\r\nas converted\n";
  cases.Write("changed.kvr", converted + "and changed since\n");
  CaseOutcome digested = Listed("changed.kvr");
  digested.digested = true;
  digested.size = converted.size();
  digested.sha256 = Sha256Of(converted);
  batch.cases = {Listed("a.kvr"), Listed("fileNames.txt", true),
                 Listed("Saker Ø/b.kvr"), Listed("gone.kvr"), digested};

  const auto before = std::chrono::system_clock::now();
  RunProvenance provenance = BeginProvenance("quillfern-cli FOLDER");
  EndProvenance(batch, nullptr, &provenance);
  const auto after = std::chrono::system_clock::now();

  EXPECT_FALSE(provenance.quillfernVersion.empty());
  EXPECT_FALSE(provenance.operatingSystem.empty());
  EXPECT_TRUE(IsUtcTime(provenance.started)) << provenance.started;
  EXPECT_TRUE(IsUtcTime(provenance.ended)) << provenance.ended;
  EXPECT_LE(provenance.started, provenance.ended);
  // Times of the run, date and all.
  const std::set<std::string> run =
      testing::ClockTexts(before, after, "%Y-%m-%dT%H:%M:%SZ");
  EXPECT_EQ(run.count(provenance.started), 1u) << provenance.started;
  EXPECT_EQ(run.count(provenance.ended), 1u) << provenance.ended;
  EXPECT_EQ(provenance.rState, "not started");
  ASSERT_EQ(provenance.caseFiles.size(), 4u);
  const struct {
    const char* path;
    bool read;
    const std::string* bytes;
  } expected[] = {{"a.kvr", true, &small},
                  {"Saker Ø/b.kvr", true, &large},
                  {"gone.kvr", false, nullptr},
                  {"changed.kvr", true, &converted}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].path);
    const CaseFileDigest& digest = provenance.caseFiles[i];
    EXPECT_EQ(digest.path, expected[i].path);
    EXPECT_EQ(digest.read, expected[i].read);
    if (!expected[i].bytes) continue;
    EXPECT_EQ(digest.size, expected[i].bytes->size());
    EXPECT_EQ(digest.sha256, Sha256Of(*expected[i].bytes));
  }
}

// R's and the packages' versions come from what R told, or from the
// package's version the drawing found when R did not run; a run whose
// pictures were all current started no R, and still names the package.
// "Started" is when the run itself began, after the information message
// and the save prompt, not when the button was pressed: what a person
// took over them is no part of the run.
TEST(ProvenanceTest, StartedIsWhenTheRunBeganAfterTheSavePrompt) {
  TestFolder cases;
  cases.Write("Case A.kvr", "not a case\n");
  class SlowPrompt : public testing::FakePlatform {
   public:
    using FakePlatform::FakePlatform;
    std::optional<std::string> AskSavePath() override {
      answered = std::chrono::system_clock::now();
      return FakePlatform::AskSavePath();
    }
    std::chrono::system_clock::time_point answered;
  } platform((cases.path() / "R.R").string());
  RunProvenance provenance = BeginProvenance("\"Create file\" in the dialog");
  const BatchResult batch = RunBatch(cases.str(), false, platform);
  ASSERT_EQ(batch.status, BatchStatus::kDone);
  EXPECT_GE(batch.started, platform.answered);

  BatchResult later = batch;
  later.started = std::chrono::sys_days{std::chrono::year{2027} /
                                        std::chrono::January / 5} +
                  std::chrono::hours{3} + std::chrono::minutes{4} +
                  std::chrono::seconds{5};
  EndProvenance(later, nullptr, &provenance);
  EXPECT_EQ(provenance.started, "2027-01-05T03:04:05Z");
}

TEST(ProvenanceTest, RIsNamedOnlyWhenItRan) {
  BatchResult batch;
  DrawResult told;
  told.pictures.resize(1);
  told.rVersion = "4.2.2";
  told.packageVersions = {{"Kestrova", "1.0.3"}, {"graphics", "4.2.2"}};
  DrawResult current;
  current.pictures.resize(2);
  for (PictureOutcome& picture : current.pictures)
    picture.drawn = picture.unchanged = true;
  current.installedKestrova = "1.0.3";
  DrawResult silent;
  silent.pictures.resize(1);
  DrawResult missing;
  missing.status = DrawStatus::kRMissing;
  const struct {
    const char* name;
    const DrawResult* draw;
    const char* state;
    const char* version;
    std::vector<std::pair<std::string, std::string>> packages;
  } cases[] = {
      {"R told", &told, "started", "4.2.2", told.packageVersions},
      {"every picture current", &current, "not started", "",
       {{"Kestrova", "1.0.3"}}},
      {"R said nothing", &silent, "unknown", "", {}},
      {"no R", &missing, "not started", "", {}},
      {"not asked to draw", nullptr, "not started", "", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunProvenance provenance = BeginProvenance("");
    EndProvenance(batch, c.draw, &provenance);
    EXPECT_EQ(provenance.rState, c.state);
    EXPECT_EQ(provenance.rVersion, c.version);
    EXPECT_EQ(provenance.packageVersions, c.packages);
  }
}

// The report opens with the block: every fact of it, names escaped as
// HTML, before the summary.
TEST(ProvenanceTest, ReportOpensWithTheBlock) {
  BatchResult batch;
  batch.folder = "/cases";
  RunProvenance provenance;
  provenance.quillfernVersion = "1.1.0";
  provenance.rState = "started";
  provenance.rVersion = "4.2.2";
  provenance.packageVersions = {{"Kestrova", "1.0.3"}, {"graphics", "4.2.2"}};
  provenance.operatingSystem = "Linux 6.1 x86_64";
  provenance.started = "2026-12-16T23:10:05Z";
  provenance.ended = "2026-12-16T23:11:00Z";
  provenance.command = "quillfern-cli --draw '<cases>'";
  provenance.caseFiles = {{"a&b.kvr", true, 1234, std::string(64, 'f')},
                          {"gone.kvr", false, 0, ""}};
  const std::string html =
      ReportHtml(batch, nullptr, "/cases/Rcommands.html", &provenance);
  const std::size_t block = html.find("<table class=\"provenance\">");
  ASSERT_NE(block, std::string::npos) << html;
  EXPECT_LT(block, html.find("<table class=\"summary\">"));
  for (const std::string& fact :
       {std::string("<th>Quillfern</th><td>1.1.0</td>"),
        std::string("<th>R</th><td>4.2.2</td>"),
        std::string("<td>Kestrova 1.0.3, graphics 4.2.2</td>"),
        std::string("<td>Linux 6.1 x86_64</td>"),
        std::string("<td>2026-12-16T23:10:05Z</td>"),
        std::string("<td>2026-12-16T23:11:00Z</td>"),
        std::string("quillfern-cli --draw &#39;&lt;cases&gt;&#39;"),
        std::string("2 files, with size and SHA-256"),
        "<li>a&amp;b.kvr: 1234 bytes, <span class=\"digest\">" +
            std::string(64, 'f') + "</span></li>",
        std::string("<li>gone.kvr: could not be read</li>")}) {
    EXPECT_NE(html.find(fact), std::string::npos) << fact;
  }
  // Without a provenance, as before.
  EXPECT_EQ(
      ReportHtml(batch, nullptr, "/cases/Rcommands.html").find("provenance\">"),
      std::string::npos);
}

}  // namespace
}  // namespace quillfern
