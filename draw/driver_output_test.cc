// The reader of R's output: lines however the bytes come, and a line too
// long to keep.
#include "draw/driver_output.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfern {
namespace {

std::string Hex(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex = "x";
  for (const unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xf];
  }
  return hex;
}

struct Read {
  DrawResult result;
  int drawn = 0;
};

Read ReadInPieces(const std::string& bytes, std::size_t piece, int expected) {
  Read read;
  const DrawProgressCallback none;
  const PictureWrittenCheck written = [](const std::string& path) {
    return path.starts_with("/written/");
  };
  DriverOutput output(expected, none, written, read.result);
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    output.StandardOutput(std::string_view(bytes).substr(at, piece));
  output.Finish();
  read.drawn = output.drawn();
  return read;
}

// Events and R's own lines come apart however the bytes are cut, with
// CR LF or a last line without its line feed.
TEST(DriverOutputTest, LinesAreTheSameHoweverTheBytesCome) {
  const std::string bytes = "Loading\r\n@quillfern start " + Hex("a.png") +
                            " " + Hex("/written/a.png") +
                            "\n@quillfern done 1\r\n" + "@quillfern start " +
                            Hex("b.png") + " " + Hex("/old/b.png") +
                            "\n@quillfern done 1\nlast words";
  for (const std::size_t piece :
       {bytes.size(), std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE(piece);
    const Read read = ReadInPieces(bytes, piece, 2);
    EXPECT_EQ(read.result.rOutput, "Loading\nlast words\n");
    ASSERT_EQ(read.result.pictures.size(), 2u);
    EXPECT_TRUE(read.result.pictures[0].drawn);
    EXPECT_FALSE(read.result.pictures[1].drawn);
    EXPECT_EQ(read.drawn, 1);
  }
}

// A line longer than a line may be is kept only in part, as R's output,
// and is never read as an event, however it ends.
TEST(DriverOutputTest, ALineTooLongIsCutAndNeverAnEvent) {
  const std::string start =
      "@quillfern start " + Hex("a.png") + " " + Hex("/written/a.png") + " ";
  const std::string padding(DriverOutput::kMaxLine, 'x');
  for (const bool lineFeed : {true, false}) {
    SCOPED_TRACE(lineFeed ? "line feed" : "no line feed");
    const std::string bytes =
        start + padding + (lineFeed ? "\n@quillfern done 1\nafter\n" : "");
    for (const std::size_t piece : {bytes.size(), std::size_t{4096}}) {
      const Read read = ReadInPieces(bytes, piece, 2);
      EXPECT_TRUE(read.result.pictures.empty());
      EXPECT_EQ(read.result.rOutput,
                (start + padding).substr(0, DriverOutput::kMaxLine) +
                    " [the rest of this line is left out]\n" +
                    (lineFeed ? "@quillfern done 1\nafter\n" : ""));
    }
  }
  // One byte shorter fits, and is the event it says.
  const std::string fits =
      start + std::string(DriverOutput::kMaxLine - start.size(), 'x');
  EXPECT_EQ(ReadInPieces(fits + "\n", 1000, 2).result.pictures.size(), 1u);
  EXPECT_TRUE(ReadInPieces(fits + "x\n", 1000, 2).result.pictures.empty());
}

}  // namespace
}  // namespace quillfern

namespace quillfern {
namespace {

// R's and the packages' versions are taken once, before any picture, and
// only as short printable words: a package's code printing a look-alike
// line later cannot change what the report says drew the pictures.
TEST(DriverOutputTest, VersionsAreTakenOnceAtTheStartAndBounded) {
  using Packages = std::vector<std::pair<std::string, std::string>>;
  const std::string start = "@quillfern start " + Hex("a.png") + " " +
                            Hex("/written/a.png") + "\n@quillfern done 1\n";
  const std::string told = "@quillfern versions " + Hex("4.2.2") + " " +
                           Hex("Kestrova 1.0.3\nkinship2 1.9.6") + "\n";
  const std::string other =
      "@quillfern versions " + Hex("9.9") + " " + Hex("Kestrova 6.6.6") + "\n";
  const struct {
    const char* name;
    std::string bytes;
    std::string rVersion;
    Packages packages;
    bool otherIsOutput;
  } cases[] = {
      {"told at the start",
       told + start,
       "4.2.2",
       {{"Kestrova", "1.0.3"}, {"kinship2", "1.9.6"}},
       false},
      {"a second line is R's output",
       told + other + start,
       "4.2.2",
       {{"Kestrova", "1.0.3"}, {"kinship2", "1.9.6"}},
       true},
      {"after a picture started, R's output", start + other, "", {}, true},
      {"no packages when Kestrova does not load",
       "@quillfern versions " + Hex("4.3.1") + " x\n",
       "4.3.1",
       {},
       false},
      {"blanks, control characters and overlong words are left out",
       "@quillfern versions " + Hex("4.2.2 \x1b[2J") + " " +
           Hex("Kestrova\n\nKestrova 1.0\x07\nok 1.2\nlong " +
               std::string(65, '1') + "\nbad \x1b" + "\n") +
           "\n",
       "",
       {{"ok", "1.2"}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = ReadInPieces(c.bytes, 5, 1);
    EXPECT_EQ(read.result.rVersion, c.rVersion);
    EXPECT_EQ(read.result.packageVersions, c.packages);
    EXPECT_EQ(read.result.rOutput.find(other) != std::string::npos,
              c.otherIsOutput);
  }
}

}  // namespace
}  // namespace quillfern
