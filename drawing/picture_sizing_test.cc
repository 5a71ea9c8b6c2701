// How the drawing run sizes and draws each picture, in real R with the
// stand-in Kestrova package of the build's library (QUILLFERN_R_LIBRARY):
// fitted to its labels or at the script's size, at screen, print or vector
// quality, with the legibility check's findings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/test_folder.h"
#include "convert/case_text_for_tests.h"
#include "drawing/batch_drawing.h"
#include "driver/drawing_run.h"
#include "driver/listed_pictures_for_tests.h"
#include "driver/stand_in_r_for_tests.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using testing::FakePlatform;
using testing::OrdinaryCase;
using testing::ScopedVariable;
using testing::TestPerson;

class PictureSizingTest : public testing::StandInRTest {};

// A family whose six children, with names of a real lab's length, stand on
// one row: at 500 pixels their names run into each other and past the
// edges. And a trio whose picture fits the script's size.
constexpr char kWide[] = "Wide - Siblings.png";
constexpr char kTrio[] = "Trio - H1.png";

void WriteCases(const TestFolder& cases) {
  std::vector<TestPerson> persons = {
      {"Father of the family, lab number 2026-0001", true, 1},
      {"Mother of the family, lab number 2026-0002", false, 1}};
  std::vector<std::pair<int, int>> links;
  for (int k = 0; k < 6; ++k) {
    persons.push_back({"LAB-2026-000" + std::to_string(k + 3) +
                           " [half-sister of the missing]",
                       k % 2 == 1, 1});
    links.push_back({0, k + 2});
    links.push_back({1, k + 2});
  }
  cases.Write("Wide.kvr", OrdinaryCase(persons, links, {{"Siblings", {}}}));
  cases.Write(
      "Trio.kvr",
      OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}}, {},
                   {{"H1", {{0, 2}, {1, 2}}}}));
}

BatchResult Convert(const TestFolder& cases, const TestFolder& output) {
  FakePlatform platform((output.path() / "Rcommands.R").string());
  BatchOptions options;
  options.keepGoing = true;
  return RunBatch(cases.str(), false, platform, options);
}

DrawResult DrawWith(const BatchResult& batch, PictureChoice choice) {
  BatchDrawOptions options;
  options.draw.picture = choice;
  options.jobs = 1;
  const std::atomic<bool> cancel{false};
  return DrawBatchPictures(batch, options, nullptr, cancel);
}

// One R process over the whole script, without the batch drawing's look
// at which pictures are current.
DrawResult DrawScript(const BatchResult& batch, PictureChoice choice) {
  DrawOptions options;
  options.picture = choice;
  const std::atomic<bool> cancel{false};
  return testing::DrawListed(batch, options, nullptr, cancel);
}

const PictureOutcome& Picture(const DrawResult& result, const char* file) {
  for (const PictureOutcome& picture : result.pictures) {
    if (picture.file == file) return picture;
  }
  static const PictureOutcome kNone;
  ADD_FAILURE() << "no picture " << file;
  return kNone;
}

fs::path PicturePath(const TestFolder& cases, const char* file) {
  return cases.path() / "Pedigree plots" / file;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t BigEndianAt(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4 && i < bytes.size(); ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

// The PNG's own width and height (its IHDR) and its pixels per metre (its
// pHYs; 0 when it has none).
struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t perMetre = 0;
};

PngSize ReadPngSize(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  PngSize size;
  if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return size;
  size.width = BigEndianAt(bytes, 16);
  size.height = BigEndianAt(bytes, 20);
  const std::size_t phys = bytes.find("pHYs");
  if (phys != std::string::npos) size.perMetre = BigEndianAt(bytes, phys + 4);
  return size;
}

// At the script's size the check finds the cramped family's names
// overlapping, but none cut (the side margins hold half the outermost
// names), and the trio's fine; fitted, the family's picture grows until
// none overlaps, and the trio's keeps the script's size.
TEST_F(PictureSizingTest, FittedPicturesLeaveNoLabelCutOrOverlapping) {
  ScopedVariable library("R_LIBS", Library());
  struct Case {
    bool fit;
    bool wideLegible;
  };
  for (const Case& c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.fit ? "fitted" : "the script's size");
    TestFolder cases, output;
    WriteCases(cases);
    const BatchResult batch = Convert(cases, output);
    ASSERT_EQ(batch.status, BatchStatus::kDone);

    const DrawResult result =
        DrawScript(batch, {PictureQuality::kScreen, c.fit});

    ASSERT_EQ(result.status, DrawStatus::kDone)
        << result.message << result.rOutput;
    const PictureOutcome& wide = Picture(result, kWide);
    const PngSize wideSize = ReadPngSize(PicturePath(cases, kWide));
    EXPECT_EQ(wideSize.width, static_cast<std::uint32_t>(wide.width));
    EXPECT_EQ(wideSize.height, static_cast<std::uint32_t>(wide.height));
    if (c.wideLegible) {
      EXPECT_GT(wide.width, 500);
      EXPECT_GE(wide.height, 450);
      EXPECT_EQ(wide.cutLabels, 0);
      EXPECT_EQ(wide.overlappingLabels, 0);
      EXPECT_TRUE(wide.illegible.empty());
    } else {
      EXPECT_EQ(wide.width, 500);
      EXPECT_EQ(wide.height, 450);
      EXPECT_EQ(wide.cutLabels, 0);
      EXPECT_GT(wide.overlappingLabels, 0);
      EXPECT_NE(std::find(wide.illegible.begin(), wide.illegible.end(),
                          "LAB-2026-0005 [half-sister of the missing]"),
                wide.illegible.end());
    }

    const PictureOutcome& trio = Picture(result, kTrio);
    const PngSize trioSize = ReadPngSize(PicturePath(cases, kTrio));
    EXPECT_EQ(trioSize.width, 500u);
    EXPECT_EQ(trioSize.height, 450u);
    EXPECT_EQ(trio.cutLabels, 0);
    EXPECT_EQ(trio.overlappingLabels, 0);
  }
}

// Print draws the same layout at 300 dpi: the screen picture's size, fitted
// or not, times 300/72 (text at 300 dpi measures a few percent narrower,
// which must not make the print picture smaller); vector draws the screen
// picture and, beside it, the same as SVG.
TEST_F(PictureSizingTest, PrintAndVectorQualities) {
  ScopedVariable library("R_LIBS", Library());
  TestFolder cases, output;
  WriteCases(cases);
  const BatchResult batch = Convert(cases, output);
  ASSERT_EQ(batch.status, BatchStatus::kDone);

  const DrawResult screen = DrawScript(batch, {PictureQuality::kScreen, true});
  ASSERT_EQ(screen.status, DrawStatus::kDone)
      << screen.message << screen.rOutput;
  const DrawResult print = DrawScript(batch, {PictureQuality::kPrint, true});
  ASSERT_EQ(print.status, DrawStatus::kDone) << print.message << print.rOutput;
  for (const char* file : {kTrio, kWide}) {
    SCOPED_TRACE(file);
    const PictureOutcome& picture = Picture(print, file);
    EXPECT_EQ(picture.width, Picture(screen, file).width);
    EXPECT_EQ(picture.height, Picture(screen, file).height);
    const PngSize size = ReadPngSize(PicturePath(cases, file));
    EXPECT_TRUE(picture.print);
    EXPECT_EQ(picture.dpi, 300);
    EXPECT_EQ(size.width, static_cast<std::uint32_t>(
                              std::lround(picture.width * 300.0 / 72)));
    EXPECT_EQ(size.height, static_cast<std::uint32_t>(
                               std::lround(picture.height * 300.0 / 72)));
    EXPECT_EQ(size.perMetre, 11811u);  // 300 dpi
    EXPECT_EQ(picture.cutLabels, 0);
    EXPECT_EQ(picture.overlappingLabels, 0);
    EXPECT_TRUE(picture.vectorFile.empty());
  }
  EXPECT_EQ(Picture(print, kTrio).width, 500);

  const DrawResult vector = DrawScript(batch, {PictureQuality::kVector, true});
  ASSERT_EQ(vector.status, DrawStatus::kDone)
      << vector.message << vector.rOutput;
  for (const char* file : {kTrio, kWide}) {
    SCOPED_TRACE(file);
    const PictureOutcome& picture = Picture(vector, file);
    fs::path svg = PicturePath(cases, file);
    svg.replace_extension(".svg");
    EXPECT_EQ(picture.vectorFile, svg.string());
    EXPECT_FALSE(picture.print);
    EXPECT_NE(ReadBytes(svg).find("<svg"), std::string::npos);
    EXPECT_EQ(ReadPngSize(PicturePath(cases, file)).width,
              static_cast<std::uint32_t>(picture.width));
  }
}

// What a current picture tells of itself, as its drawing told it.
std::string Told(const PictureOutcome& p) {
  std::string text = std::to_string(p.width) + " x " +
                     std::to_string(p.height) + " at " + std::to_string(p.dpi) +
                     " dpi, " + std::to_string(p.cutLabels) + " cut, " +
                     std::to_string(p.overlappingLabels) + " overlapping:";
  for (const std::string& label : p.illegible) text += " [" + label + "]";
  return text;
}

// Each part of the choice, changed alone, makes a picture not current
// (drawn again); the same choice again leaves it alone, and it tells what
// its drawing found, the names of its illegible labels too. A vector
// picture is current only with the whole SVG it was drawn with.
TEST_F(PictureSizingTest, TheChoiceIsPartOfWhatMakesAPictureCurrent) {
  ScopedVariable library("R_LIBS", Library());
  TestFolder cases, output;
  WriteCases(cases);
  const BatchResult batch = Convert(cases, output);
  ASSERT_EQ(batch.status, BatchStatus::kDone);
  fs::path svg = PicturePath(cases, kWide);
  svg.replace_extension(".svg");
  fs::path trioSvg = PicturePath(cases, kTrio);
  trioSvg.replace_extension(".svg");

  constexpr PictureChoice kScreenFit{PictureQuality::kScreen, true};
  constexpr PictureChoice kScreenScript{PictureQuality::kScreen, false};
  constexpr PictureChoice kPrintFit{PictureQuality::kPrint, true};
  constexpr PictureChoice kPrintScript{PictureQuality::kPrint, false};
  constexpr PictureChoice kVectorFit{PictureQuality::kVector, true};
  constexpr PictureChoice kVectorScript{PictureQuality::kVector, false};
  struct Step {
    const char* what;
    PictureChoice choice;
    bool unchanged;
    std::function<void()> change = [] {};
  };
  const std::string whole = "</svg>";
  const Step steps[] = {
      {"fitted", kScreenFit, false},
      {"fitted again", kScreenFit, true},
      {"at the script's size", kScreenScript, false},
      {"at the script's size again", kScreenScript, true},
      {"fitted once more", kScreenFit, false},
      {"print", kPrintFit, false},
      {"print at the script's size", kPrintScript, false},
      {"print at the script's size again", kPrintScript, true},
      {"vector at the script's size", kVectorScript, false},
      {"vector", kVectorFit, false},
      {"vector again", kVectorFit, true},
      {"vector, its SVG removed", kVectorFit, false,
       [&] { ASSERT_TRUE(fs::remove(svg)); }},
      {"vector, its SVG cut short", kVectorFit, false,
       [&] { fs::resize_file(svg, fs::file_size(svg) - whole.size() - 1); }},
      {"vector, its SVG emptied", kVectorFit, false,
       [&] { fs::resize_file(svg, 0); }},
      {"vector, its SVG replaced by another picture's", kVectorFit, false,
       [&] {
         fs::copy_file(trioSvg, svg, fs::copy_options::overwrite_existing);
       }},
      {"vector, nothing changed since", kVectorFit, true},
  };
  std::string told;  // by the last run
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const DrawResult result = DrawWith(batch, step.choice);
    ASSERT_EQ(result.status, DrawStatus::kDone)
        << result.message << result.rOutput;
    const PictureOutcome& wide = Picture(result, kWide);
    EXPECT_TRUE(wide.drawn);
    EXPECT_EQ(wide.unchanged, step.unchanged);
    if (step.choice.fit) {
      EXPECT_GT(wide.width, 500);
      EXPECT_EQ(wide.cutLabels, 0);
      EXPECT_EQ(wide.overlappingLabels, 0);
      EXPECT_TRUE(wide.illegible.empty());
    } else {
      EXPECT_EQ(wide.width, 500);
      EXPECT_GT(wide.cutLabels + wide.overlappingLabels, 0);
      EXPECT_FALSE(wide.illegible.empty());
    }
    if (step.unchanged) {
      EXPECT_EQ(Told(wide), told);
    }
    told = Told(wide);
    EXPECT_EQ(wide.print, step.choice.quality == PictureQuality::kPrint);
    EXPECT_EQ(wide.vectorFile.empty(),
              step.choice.quality != PictureQuality::kVector);
    if (!wide.vectorFile.empty()) {
      EXPECT_EQ(wide.vectorFile, svg.string());
      const std::string bytes = ReadBytes(svg);
      EXPECT_NE(bytes.rfind(whole), std::string::npos);
      EXPECT_NE(bytes, ReadBytes(trioSvg));
    }
  }
}

}  // namespace
}  // namespace quillfern
