/*
 * Compares the exact bytes that reach a string stream, first for ScriptWriter's line ends and
 * buffering, then for the section framing a case. Section() drives the WriteCaseSection() overload
 * that takes ready statements. The writer holds bytes back until its buffer fills, so the stream
 * is read only after Flush().
 */
#include "batch/script_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "batch/script_writer.h"

namespace quillfern {
namespace {

std::string Section(std::size_t number, std::size_t total,
                    const CasePaths& paths, bool isDvi,
                    std::string_view statements,
                    const std::vector<std::string>& pedigreeNames) {
  std::ostringstream stream;
  ScriptWriter writer(stream);
  WriteCaseSection(writer, number, total, paths, isDvi, statements,
                   pedigreeNames);
  // EXPECT and not ASSERT, because ASSERT works only in functions that return void.
  EXPECT_TRUE(writer.Flush());
  return stream.str();
}

TEST(ScriptWriterTest, EveryLineFeedBecomesCarriageReturnLineFeed) {
  std::ostringstream stream;
  ScriptWriter writer(stream);
  // The "\r\n" already in the text comes out as "\r\r\n": only the line feed is translated, and
  // the carriage return passes through like any other byte.
  writer.Write("a\nb\r\n\n");
  // No line end is added, so the first "line" of the large text follows directly.
  writer.Write("no line end");
  // A large text crosses the buffer's size without losing or doubling bytes.
  std::string large;
  for (int i = 0; i < 30000; ++i) large += "line\n";
  writer.Write(large);
  // Lines longer than the buffer keep their place among the short ones.
  const std::string longLine(200000, 'x');
  // About 180,000 bytes are waiting by now, and the buffer holds 262,144. Neither long line of
  // 200,000 fits behind what is waiting when its turn comes.
  writer.Write("short\n" + longLine + "\nafter" + longLine);
  writer.Write("\nend");
  ASSERT_TRUE(writer.Flush());

  std::string expectedLarge;
  for (int i = 0; i < 30000; ++i) expectedLarge += "line\r\n";
  EXPECT_EQ(stream.str(), "a\r\nb\r\r\n\r\nno line end" + expectedLarge +
                              "short\r\n" + longLine + "\r\nafter" +
                              longLine + "\r\nend");
}

// Pieces one byte short of the buffer, as large as it and one byte larger,
// into a buffer that is empty, nearly full, or full to the last byte: each
// is written once and in its place.
TEST(ScriptWriterTest, PiecesAtTheBufferSize) {
  constexpr std::size_t kSize = ScriptWriter::kBufferSize;
  for (std::size_t before :
       {std::size_t{0}, std::size_t{1}, kSize - 1, kSize}) {
    for (std::size_t piece : {kSize - 1, kSize, kSize + 1}) {
      std::ostringstream stream;
      ScriptWriter writer(stream);
      const std::string first(before, 'a');
      const std::string second(piece, 'b');
      writer.Write(first);
      writer.Write(second);
      // A piece of kSize or more bypasses the buffer, so this short text shows that later bytes
      // still land behind it.
      writer.Write("c\n");
      ASSERT_TRUE(writer.Flush());
      // Comparing inside EXPECT_TRUE keeps a failure from printing strings of a quarter megabyte
      // or more; the two sizes identify the case.
      EXPECT_TRUE(stream.str() == first + second + "c\r\n")
          << before << " then " << piece;
    }
  }
}

// A ':' turns into '-' in both title and file name, but '/' and '\' do so only in the file name.
// Thus "A/B" is saved as "A-B" yet titled "A/B", and a backslash kept in a title is doubled for R.
// The quotes in the folder and the backslash in the file base are escaped the same way.
TEST(ScriptTextTest, OrdinaryCaseWithNamesNeedingCare) {
  const std::string section =
      Section(2, 5, {"/cases/Say \"x\"", "Case \\B"}, false, "ped1 <- x\n",
              {"H3: Uncle: maternal", "A/B", "plain", "back\\slash \"q\""});
  EXPECT_EQ(
      section,
      "\r\n"
      "# 2 out of 5 files processed\r\n"
      "mainDir <- \"/cases/Say \\\"x\\\"\"\r\n"
      "subDir <- \"Pedigree plots\"\r\n"
      "dir.create(file.path(mainDir, subDir), showWarnings = FALSE)\r\n"
      "setwd(file.path(mainDir, subDir))\r\n"
      "ped1 <- x\r\n"
      "\r\n"
      "png(\"Case \\\\B - H3- Uncle- maternal.png\", width=500, height=450)\r\n"
      "plot(ped1, affected=affected1,cex=0.6, mar = c(4, 2, 4, 2), angle=45, "
      "density=25); title(\"H3- Uncle- maternal\");\r\n"
      "dev.off()\r\n"
      "png(\"Case \\\\B - A-B.png\", width=500, height=450)\r\n"
      "plot(ped2, affected=affected2,cex=0.6, mar = c(4, 2, 4, 2), angle=45, "
      "density=25); title(\"A/B\");\r\n"
      "dev.off()\r\n"
      "png(\"Case \\\\B - plain.png\", width=500, height=450)\r\n"
      "plot(ped3, affected=affected3,cex=0.6, mar = c(4, 2, 4, 2), angle=45, "
      "density=25); title(\"plain\");\r\n"
      "dev.off()\r\n"
      "png(\"Case \\\\B - back-slash \\\"q\\\".png\", width=500, "
      "height=450)\r\n"
      "plot(ped4, affected=affected4,cex=0.6, mar = c(4, 2, 4, 2), angle=45, "
      "density=25); title(\"back\\\\slash \\\"q\\\"\");\r\n"
      "dev.off()\r\n");
}

// The last empty line comes from WriteCaseSection(), which ends the statements with a line feed of
// its own even when no plot block follows.
TEST(ScriptTextTest, OrdinaryCaseWithoutPedigreesHasNoPlotBlock) {
  EXPECT_EQ(Section(1, 1, {"/c", "x"}, false, "pedigrees <- list()\n", {}),
            "\r\n# 1 out of 1 files processed\r\n"
            "mainDir <- \"/c\"\r\n"
            "subDir <- \"Pedigree plots\"\r\n"
            "dir.create(file.path(mainDir, subDir), showWarnings = FALSE)\r\n"
            "setwd(file.path(mainDir, subDir))\r\n"
            "pedigrees <- list()\r\n"
            "\r\n");
}

// The DVI flag only selects the folder name, here "Site B - Pedigrees". Plot blocks are absent
// because the list of names is empty, so a DVI caller must pass no names.
TEST(ScriptTextTest, DviCaseGetsItsOwnPictureFolderAndNoPlotBlock) {
  EXPECT_EQ(Section(12, 340, {"C:/Sites", "Site B"}, true,
                    "# -----------------------\ndev.off()\n", {}),
            "\r\n# 12 out of 340 files processed\r\n"
            "mainDir <- \"C:/Sites\"\r\n"
            "subDir <- \"Site B - Pedigrees\"\r\n"
            "dir.create(file.path(mainDir, subDir), showWarnings = FALSE)\r\n"
            "setwd(file.path(mainDir, subDir))\r\n"
            "# -----------------------\r\n"
            "dev.off()\r\n"
            "\r\n");
}

}  // namespace
}  // namespace quillfern
