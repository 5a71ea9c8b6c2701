// The reader of R's output: lines however the bytes come, and a line too
// long to keep.
#include "driver/driver_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hex.h"
#include "driver/prefix_checker_for_tests.h"

namespace quillfern {
namespace {

std::string Hex(const std::string& text) { return HexField(text); }

struct Read {
  DrawResult result;
  int drawn = 0;
};

Read ReadInPieces(const std::string& bytes, std::size_t piece, int expected) {
  Read read;
  const DrawProgressCallback none;
  testing::PrefixChecker written("/written/");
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
// Each "next" asks once, until the end; a picture counts only within
// what was handed out; without a taker, "next" is R's own text.
TEST(DriverOutputTest, AsksAreAnsweredAndBoundWhatCounts) {
  const std::string start =
      "@quillfern start " + Hex("a.png") + " " + Hex("/written/a.png") + "\n";
  const std::string bytes = start + "@quillfern next\n" + start +
                            "@quillfern done 1\n" + start +
                            "@quillfern next\n@quillfern end\n"
                            "@quillfern next\n";
  for (const bool taking : {true, false}) {
    SCOPED_TRACE(taking ? "asks taken" : "no taker");
    DrawResult result;
    const DrawProgressCallback none;
    testing::PrefixChecker written("");
    DriverOutput output(0, none, written, result);
    int asks = 0;
    if (taking) {
      output.OnAsk([&] {
        ++asks;
        output.Expect(1);
      });
    }
    output.StandardOutput(bytes);
    output.Finish();
    // Before the first ask no picture is expected; after it, one: the
    // third start is R's text. The ask after the end is not taken.
    EXPECT_EQ(asks, taking ? 2 : 0);
    EXPECT_EQ(result.pictures.size(), taking ? 1u : 0u);
    EXPECT_EQ(output.drawn(), taking ? 1 : 0);
    std::size_t told = 0;
    for (std::size_t at = result.rOutput.find("@quillfern next");
         at != std::string::npos;
         at = result.rOutput.find("@quillfern next", at + 1))
      ++told;
    EXPECT_EQ(told, taking ? 1u : 3u);
  }
}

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

// Records what the reader tells a checker: every picture it is given
// counts as drawn.
class RecordingChecker final : public PictureChecker {
 public:
  void Closed(std::size_t, bool rDrew, const std::string&,
              PictureOutcome& picture) override {
    picture.drawn = rDrew;
  }
  void Unfinished(std::size_t n, const std::string&) override {
    unfinished.push_back(n);
  }
  void CaseEnded(std::size_t index, std::size_t first, std::size_t end,
                 bool clean) override {
    cases.push_back(std::to_string(index) + ":" + std::to_string(first) + "-" +
                    std::to_string(end) + (clean ? " clean" : " failed"));
  }
  std::vector<std::string> cases;
  std::vector<std::size_t> unfinished;
};

// A case is over when the next begins or the script ends, and clean only
// when no statement of it, nor of the header, failed; a case R never
// finished is never over.
TEST(DriverOutputTest, CasesEndCleanOnlyWithoutAnError) {
  const std::string picture = "@quillfern start " + Hex("p.png") + " " +
                              Hex("/p.png") + "\n@quillfern done 1\n";
  const std::string error = "@quillfern error " + Hex("boom") + "\n";
  const std::string kase = "@quillfern case\n";
  const std::string end = "@quillfern end\n";
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> cases;
    std::vector<std::size_t> unfinished;
  } steps[] = {
      {"three cases, the second failing after its picture",
       kase + picture + kase + picture + error + kase + picture + end,
       {"0:0-1 clean", "1:1-2 failed", "2:2-3 clean"},
       {}},
      {"an error in the header fails every case",
       error + kase + picture + kase + picture + end,
       {"0:0-1 failed", "1:1-2 failed"},
       {}},
      {"R ends inside the second case, its picture begun",
       kase + picture + kase + picture +
           "@quillfern start " + Hex("q.png") + " " + Hex("/q.png") + "\n",
       {"0:0-1 clean"},
       {2}},
      {"nothing after the end is a case",
       kase + picture + end + kase + error + end,
       {"0:0-1 clean"},
       {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    DrawResult result;
    RecordingChecker checker;
    const DrawProgressCallback none;
    DriverOutput output(8, none, checker, result);
    output.StandardOutput(step.bytes);
    output.Finish();
    EXPECT_EQ(checker.cases, step.cases);
    EXPECT_EQ(checker.unfinished, step.unfinished);
  }
}

}  // namespace
}  // namespace quillfern

namespace quillfern {
namespace {

// Each picture's account: persons drawn apart or only named, placeholders
// with whose parent they are. Only an open picture takes an account; a
// malformed account line is R's output.
TEST(DriverOutputTest, AccountGoesToTheOpenPicture) {
  const std::string bytes =
      "@quillfern apart drawn " + Hex("Before") + "\n" + "@quillfern start " +
      Hex("a.png") + " " + Hex("/written/a.png") + "\n" +
      "@quillfern apart drawn " + Hex("Other") + "\n" +
      // A name whose digits go wrong is no name, not the part before.
      "@quillfern apart drawn x4f7zz2\n" + "@quillfern apart drawn " +
      Hex("Missing person") + "\n" + "@quillfern added " + Hex("added 1") +
      " father " + Hex("Daughter") + "\n" + "@quillfern added " +
      Hex("added 2") + " mother " + Hex("Son") + "\n" +
      "@quillfern apart somehow " + Hex("X") + "\n" + "@quillfern added " +
      Hex("added 3") + " parent " + Hex("Y") + "\n" + "@quillfern done 1\n" +
      "@quillfern start " + Hex("b.png") + " " + Hex("/written/b.png") + "\n" +
      "@quillfern apart named " + Hex("Alone \"A\"") + "\n" +
      "@quillfern done 1\n" + "@quillfern apart named " + Hex("After") + "\n";
  const Read read = ReadInPieces(bytes, 5, 2);
  ASSERT_EQ(read.result.pictures.size(), 2u);
  const PictureOutcome& a = read.result.pictures[0];
  EXPECT_EQ(a.drawnApart,
            (std::vector<std::string>{"Other", "Missing person"}));
  EXPECT_TRUE(a.leftOut.empty());
  ASSERT_EQ(a.placeholders.size(), 2u);
  EXPECT_EQ(a.placeholders[0].label, "added 1");
  EXPECT_TRUE(a.placeholders[0].father);
  EXPECT_EQ(a.placeholders[0].child, "Daughter");
  EXPECT_EQ(a.placeholders[1].label, "added 2");
  EXPECT_FALSE(a.placeholders[1].father);
  EXPECT_EQ(a.placeholders[1].child, "Son");
  const PictureOutcome& b = read.result.pictures[1];
  EXPECT_TRUE(b.drawnApart.empty());
  EXPECT_EQ(b.leftOut, std::vector<std::string>{"Alone \"A\""});
  EXPECT_TRUE(b.placeholders.empty());
  EXPECT_FALSE(a.accountCut || b.accountCut);
  EXPECT_EQ(read.result.rOutput,
            "@quillfern apart drawn " + Hex("Before") + "\n" +
                "@quillfern apart drawn x4f7zz2\n" +
                "@quillfern apart somehow " + Hex("X") + "\n" +
                "@quillfern added " + Hex("added 3") + " parent " + Hex("Y") +
                "\n" + "@quillfern apart named " + Hex("After") + "\n");
}

// However many account lines come, what is kept stays bounded, and the
// picture says that its account was cut.
// The picture's size, the legibility check and the vector version go to
// the open picture; a malformed one is R's output, or leaves the picture
// as it was.
TEST(DriverOutputTest, SizeLabelsAndVectorGoToTheOpenPicture) {
  struct Case {
    const char* what;
    std::string lines;  // told while the picture is open
    int width, height, cut, overlapping;
    std::vector<std::string> illegible;
    std::string vector;
  };
  const Case cases[] = {
      {"all told",
       "@quillfern size 1248 682 300\n@quillfern labels 2 8 " +
           Hex("Far\nMor \"Kari\"") + "\n@quillfern vector 1 " +
           Hex("/written/a.svg") + "\n",
       1248,
       682,
       2,
       8,
       {"Far", "Mor \"Kari\""},
       "/written/a.svg"},
      {"none cut, no names", "@quillfern labels 0 0 x\n", 0, 0, 0, 0, {}, ""},
      {"a vector not written",
       "@quillfern vector 0 " + Hex("/a.svg") + "\n",
       0,
       0,
       -1,
       -1,
       {},
       ""},
      {"numbers that are none",
       "@quillfern size -5 20\n@quillfern size 12x 20\n"
       "@quillfern size 1234567890 20\n@quillfern labels 1 -1 " +
           Hex("A") + "\n@quillfern labels 1\n",
       0,
       0,
       -1,
       -1,
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = "@quillfern size 9 9\n@quillfern start " +
                              Hex("a.png") + " " + Hex("/written/a.png") +
                              "\n" + c.lines + "@quillfern done 1\n";
    const Read read = ReadInPieces(bytes, bytes.size(), 1);
    ASSERT_EQ(read.result.pictures.size(), 1u);
    const PictureOutcome& picture = read.result.pictures[0];
    EXPECT_TRUE(picture.drawn);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.cutLabels, c.cut);
    EXPECT_EQ(picture.overlappingLabels, c.overlapping);
    EXPECT_EQ(picture.illegible, c.illegible);
    EXPECT_EQ(picture.vectorFile, c.vector);
    EXPECT_EQ(picture.dpi, c.width > 0 ? 300 : 0);
  }
}

TEST(DriverOutputTest, AccountIsBounded) {
  const std::string name(1000, 'n');
  const std::string line = "@quillfern apart named " + Hex(name) + "\n";
  std::string bytes =
      "@quillfern start " + Hex("a.png") + " " + Hex("/written/a.png") + "\n";
  const std::size_t lines = 2 * DriverOutput::kMaxAccount / name.size();
  for (std::size_t i = 0; i < lines; ++i) bytes += line;
  bytes += "@quillfern done 1\n";
  const Read read = ReadInPieces(bytes, 1 << 16, 1);
  ASSERT_EQ(read.result.pictures.size(), 1u);
  const PictureOutcome& a = read.result.pictures[0];
  EXPECT_TRUE(a.accountCut);
  EXPECT_LE(a.leftOut.size() * name.size(), DriverOutput::kMaxAccount);
  EXPECT_GT(a.leftOut.size(), lines / 4);
  EXPECT_TRUE(a.drawn);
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
