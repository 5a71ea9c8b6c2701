#include "picture/drawn_picture.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "batch/test_folder.h"
#include "picture/png_for_tests.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSvg =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500pt\" "
    "height=\"450pt\" viewBox=\"0 0 500 450\" version=\"1.1\">\n"
    "<g id=\"surface1\">\n<path d=\"M 0 0 L 500 450\"/>\n</g>\n</svg>\n";

std::string Png() {
  return testing::kPngSignature +
         testing::Chunk("IHDR", std::string(13, '\1')) +
         testing::Chunk("IDAT", "pixels") + testing::Chunk("IEND", "");
}

// A vector picture is a whole SVG document, as R's SVG device writes one;
// what an emptied, cut or replaced file holds is none.
TEST(CheckVectorPictureTest, TellsWholeSvgDocumentsFromTheRest) {
  TestFolder folder;
  fs::create_directory(folder.path() / "folder.svg");
  const struct {
    const char* what;
    std::string bytes;  // written unless "none"
    PictureCheck expected;
  } cases[] = {
      {"as R writes it", kSvg, PictureCheck::kComplete},
      {"without a declaration, blanks at the end",
       kSvg.substr(kSvg.find("<svg")) + "\r\n\t \n", PictureCheck::kComplete},
      {"behind a byte order mark", "\xef\xbb\xbf" + kSvg,
       PictureCheck::kComplete},
      {"empty", "", PictureCheck::kEmpty},
      {"cut short", kSvg.substr(0, kSvg.size() - 3), PictureCheck::kCutShort},
      {"cut inside its closing tag", kSvg.substr(0, kSvg.rfind('>')),
       PictureCheck::kCutShort},
      {"cut to its beginning", kSvg.substr(0, 60), PictureCheck::kCutShort},
      {"more after the document", kSvg + "<svg>", PictureCheck::kCutShort},
      {"a PNG", Png(), PictureCheck::kNoPng},
      {"a page", "<html><body></body></html>\n</svg>", PictureCheck::kNoPng},
      {"a declaration and no svg element",
       "<?xml version=\"1.0\"?>\n" + std::string(5000, ' ') + "<svg></svg>",
       PictureCheck::kNoPng},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.Write("a.svg", c.bytes).string();
    std::string digest;
    EXPECT_EQ(CheckVectorPicture(path, &digest), c.expected);
    EXPECT_EQ(digest.empty(), c.expected != PictureCheck::kComplete);
  }
  EXPECT_EQ(CheckVectorPicture((folder.path() / "folder.svg").string()),
            PictureCheck::kNotRegularFile);
  EXPECT_EQ(CheckVectorPicture((folder.path() / "missing.svg").string()),
            PictureCheck::kMissing);
#ifndef _WIN32
  // Never opened in a way that could block.
  const fs::path fifo = folder.path() / "fifo.svg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(CheckVectorPicture(fifo.string()), PictureCheck::kNotRegularFile);
#endif
}

// A picture R closed counts as drawn only when the files at the script's
// path are whole and this run wrote them: the PNG, and for a vector
// picture the SVG beside it.
TEST(CheckDrawnPictureTest, WholeFilesThisRunWroteAndNothingElse) {
  TestFolder folder;
  const std::string png = (folder.path() / "a.png").string();
  const std::string svg = (folder.path() / "a.svg").string();
  const auto runStart = fs::file_time_type::clock::now() - 1min;
  const auto old = [](const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - 1h);
  };
  const struct {
    const char* what;
    PictureQuality quality;
    std::string pngBytes;  // none when empty
    std::string svgBytes;  // none when empty
    bool oldPng = false;
    bool oldSvg = false;
    std::string error;  // empty: drawn
  } cases[] = {
      {"a whole PNG", PictureQuality::kScreen, Png(), "", false, false, ""},
      {"no PNG", PictureQuality::kScreen, "", "", false, false,
       "R wrote no picture file at \"" + png + "\""},
      {"a PNG cut short", PictureQuality::kPrint, Png().substr(0, 30), "",
       false, false, "the picture file is incomplete: the file is cut short"},
      {"a whole PNG of an hour ago", PictureQuality::kScreen, Png(), "", true,
       false,
       "the picture file at \"" + png + "\" was not written by this run"},
      {"a PNG and its SVG", PictureQuality::kVector, Png(), kSvg, false, false,
       ""},
      {"a PNG without its SVG", PictureQuality::kVector, Png(), "", false,
       false, "R wrote no vector picture file at \"" + svg + "\""},
      {"a PNG and its SVG cut short", PictureQuality::kVector, Png(),
       kSvg.substr(0, 100), false, false,
       "the vector picture file is incomplete: the file is cut short"},
      {"a PNG and an SVG of an hour ago", PictureQuality::kVector, Png(), kSvg,
       false, true,
       "the vector picture file at \"" + svg +
           "\" was not written by this run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(png);
    fs::remove(svg);
    if (!c.pngBytes.empty()) folder.Write("a.png", c.pngBytes);
    if (!c.svgBytes.empty()) folder.Write("a.svg", c.svgBytes);
    if (c.oldPng) old(png);
    if (c.oldSvg) old(svg);
    const DrawnCheck check = CheckDrawnPicture(png, c.quality, runStart);
    EXPECT_EQ(check.drawn, c.error.empty());
    EXPECT_EQ(check.error, c.error);
    EXPECT_EQ(check.vectorFile,
              check.drawn && c.quality == PictureQuality::kVector ? svg : "");
    EXPECT_EQ(check.file.vector.empty(), check.vectorFile.empty());
    // What this run wrote that is not whole is removed, and nothing else.
    EXPECT_EQ(fs::exists(png), c.pngBytes.size() > 30);
    EXPECT_EQ(fs::exists(svg), !c.svgBytes.empty());
  }
}

// Of two pictures at one path the later is drawn over the earlier, drawn
// or current; pictures that are not there stay as they are.
TEST(MarkDrawnOverTest, TheEarlierOfTwoAtOnePathIsNotThere) {
  std::vector<PictureOutcome> pictures(4);
  pictures[0].drawn = true;
  pictures[1].drawn = true;
  pictures[1].unchanged = true;
  pictures[2].drawn = true;
  pictures[3].error = "R failed";
  MarkDrawnOver({"/c/a.png", "/c/b.png", "/c/a.png", "/c/b.png"},
                {"H1: Per", "H2", "H1- Per", "H2 again"}, pictures);
  EXPECT_FALSE(pictures[0].drawn);
  EXPECT_EQ(pictures[0].error,
            "the picture of \"H1- Per\" has the same file name and was drawn "
            "over it");
  EXPECT_FALSE(pictures[1].drawn);
  EXPECT_FALSE(pictures[1].unchanged);
  EXPECT_EQ(pictures[1].error,
            "the picture of \"H2 again\" has the same file name and was "
            "drawn over it");
  EXPECT_TRUE(pictures[2].drawn);
  EXPECT_EQ(pictures[3].error, "R failed");
}

// A picture's state as a check tells it, each case changed one way from a
// picture stamped for "fingerprint" with its case file's digest "digest".
TEST(StateOfPictureTest, EachWayAPictureCanBeFound) {
  const std::string fingerprint(64, 'a');
  const std::string digest(64, 'd');
  const struct {
    const char* what;
    std::function<void(const fs::path&)> change;
    PictureQuality quality;
    std::string sourceSha256;  // the case file's digest now
    PictureState state;
  } cases[] = {
      {"as stamped", [](const fs::path&) {}, PictureQuality::kScreen, digest,
       PictureState::kCurrent},
      {"case digest not known", [](const fs::path&) {}, PictureQuality::kScreen,
       "", PictureState::kCurrent},
      {"the case file's bytes changed", [](const fs::path&) {},
       PictureQuality::kScreen, std::string(64, 'e'), PictureState::kStale},
      {"deleted", [](const fs::path& p) { fs::remove(p); },
       PictureQuality::kScreen, digest, PictureState::kMissing},
      {"cut short",
       [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 5); },
       PictureQuality::kScreen, digest, PictureState::kIncomplete},
      {"drawn by something else",
       [](const fs::path& p) {
         std::ofstream(p, std::ios::binary | std::ios::trunc) << Png();
       },
       PictureQuality::kScreen, digest, PictureState::kUnstamped},
      {"its image changed since the stamp",
       [](const fs::path& p) {
         std::string bytes = ReadBytes(p);
         bytes.replace(bytes.find("pixels"), 6, "pixelz");
         // The chunk stays whole: its CRC made anew.
         const std::string png = testing::kPngSignature +
                                 testing::Chunk("IHDR", std::string(13, '\1')) +
                                 testing::Chunk("IDAT", "pixelz");
         std::ofstream(p, std::ios::binary | std::ios::trunc)
             << png << bytes.substr(png.size());
       },
       PictureQuality::kScreen, digest, PictureState::kUnstamped},
      {"checked for a vector picture, no SVG beside it", [](const fs::path&) {},
       PictureQuality::kVector, digest, PictureState::kMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const fs::path picture = folder.Write("P - H1.png", Png());
    PictureProvenance provenance;
    provenance.source = "P.kvr";
    provenance.sourceSha256 = digest;
    ASSERT_TRUE(
        StampPicture(picture.string(), fingerprint, "", nullptr, &provenance));
    c.change(picture);
    PictureFound found;
    EXPECT_EQ(StateOfPicture(picture.string(), fingerprint, c.quality,
                             c.sourceSha256, &found),
              c.state);
    // The current rule of the drawing run says the same.
    EXPECT_EQ(PictureIsCurrentFor(picture.string(), fingerprint, c.quality,
                                  nullptr, c.sourceSha256),
              c.state == PictureState::kCurrent);
    if (found.stamp.stamped) {
      EXPECT_EQ(found.stamp.provenance.source, "P.kvr");
      EXPECT_EQ(found.stamp.provenance.sourceSha256, digest);
    }
  }
  TestFolder folder;
  const fs::path picture = folder.Write("P - H1.png", Png());
  ASSERT_TRUE(StampPicture(picture.string(), fingerprint));
  EXPECT_EQ(StateOfPicture(picture.string(), std::string(64, 'b'),
                           PictureQuality::kScreen),
            PictureState::kStale);
  // What another way of drawing would have stamped is told apart.
  const PictureStamp stamp = ReadPictureStamp(picture.string());
  EXPECT_TRUE(StampIsFor(stamp, picture.string(), fingerprint,
                         PictureQuality::kScreen));
  EXPECT_FALSE(StampIsFor(stamp, picture.string(), std::string(64, 'b'),
                          PictureQuality::kScreen));
  EXPECT_EQ(PictureStateWord(PictureState::kLeftOver), "left over");
}

TEST(PicturePathTest, TheFolderAndTheFileJoined) {
  EXPECT_EQ(PicturePath("/cases/Pedigree plots", "Case A - H1.png"),
            (fs::path("/cases/Pedigree plots") / "Case A - H1.png").string());
  EXPECT_EQ(PicturePath("/cases/Pedigree plots/", "b.png"),
            (fs::path("/cases/Pedigree plots/") / "b.png").string());
}

}  // namespace
}  // namespace quillfern
