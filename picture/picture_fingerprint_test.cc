#include "picture/picture_fingerprint.h"

#include <gtest/gtest.h>

#include <random>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "batch/test_folder.h"
#include "rinstall/package_description.h"
#include "picture/png_for_tests.h"

namespace quillfern {
namespace {

TEST(PictureFingerprintTest, EveryInputCounts) {
  const std::string base = PictureFingerprint("1.0", "header", "case", "a.png");
  EXPECT_EQ(base, PictureFingerprint("1.0", "header", "case", "a.png"));
  for (const std::string& other :
       {PictureFingerprint("1.1", "header", "case", "a.png"),
        PictureFingerprint("1.0", "header2", "case", "a.png"),
        PictureFingerprint("1.0", "header", "case2", "a.png"),
        PictureFingerprint("1.0", "header", "case", "b.png"),
        // The same bytes split otherwise between the parts.
        PictureFingerprint("1.0", "headerc", "ase", "a.png")}) {
    EXPECT_NE(other, base);
  }
}

using testing::BigEndian;
using testing::Chunk;
using testing::Crc;

const std::string& kSignature = testing::kPngSignature;
const std::string kIend = Chunk("IEND", "");

// A PNG as far as its chunk layout goes: the checks read chunks, not pixels.
std::string Png(const std::string& pixels) {
  return kSignature + Chunk("IHDR", std::string(13, '\1')) +
         Chunk("tEXt", std::string("Software\0R", 10)) + Chunk("IDAT", pixels) +
         kIend;
}

TEST(PictureFingerprintTest, StampedPictureIsCurrentUntilChanged) {
  TestFolder folder;
  const std::string picture = folder.Write("a.png", Png("pixels")).string();
  const std::string fingerprint = PictureFingerprint("1", "h", "c", "a.png");
  EXPECT_FALSE(PictureIsCurrent(picture, fingerprint)) << "not yet stamped";
  ASSERT_TRUE(StampPicture(picture, fingerprint, "refused reason 41"));
  std::string note;
  EXPECT_TRUE(PictureIsCurrent(picture, fingerprint, &note));
  EXPECT_EQ(note, "refused reason 41");
  EXPECT_FALSE(
      PictureIsCurrent(picture, PictureFingerprint("2", "h", "c", "a.png")));

  // Stamping again replaces the stamp, it does not add one.
  const std::string stamped = ReadBytes(picture);
  ASSERT_TRUE(StampPicture(picture, fingerprint, "refused reason 41"));
  EXPECT_EQ(ReadBytes(picture), stamped);
  // The stamp sits just before IEND, after everything R wrote.
  const std::string plain = Png("pixels");
  EXPECT_EQ(stamped.substr(0, plain.size() - 12),
            plain.substr(0, plain.size() - 12));
  EXPECT_EQ(stamped.substr(stamped.size() - 12),
            plain.substr(plain.size() - 12));

  const std::string stamp =
      stamped.substr(plain.size() - 12, stamped.size() - plain.size());
  const struct {
    const char* what;
    std::string bytes;
  } changed[] = {
      {"the image redrawn by another program", Png("other pixels")},
      {"the image redrawn, the old stamp copied in",
       std::string(Png("other pixels"))
           .insert(Png("other pixels").size() - 12, stamp)},
      {"a second stamp", std::string(stamped).insert(plain.size() - 12, stamp)},
      {"cut short", stamped.substr(0, stamped.size() - 20)},
      {"no PNG", "GIF89a" + stamped.substr(6)},
      {"empty", ""},
  };
  for (const auto& c : changed) {
    folder.Write("b.png", c.bytes);
    EXPECT_FALSE(
        PictureIsCurrent((folder.path() / "b.png").string(), fingerprint))
        << c.what;
  }
  EXPECT_FALSE(
      PictureIsCurrent((folder.path() / "missing.png").string(), fingerprint));
}

TEST(PictureFingerprintTest, RefusesWhatIsNoPngOrNoFitNote) {
  TestFolder folder;
  const std::string picture = folder.Write("a.png", Png("pixels")).string();
  EXPECT_FALSE(StampPicture(picture, "f", "two\nlines"));
  EXPECT_FALSE(StampPicture(picture, "f", std::string(kLongestNote + 1, 'x')));
  EXPECT_EQ(ReadBytes(picture), Png("pixels"));
  const std::string text = folder.Write("b.png", "not a picture").string();
  EXPECT_FALSE(StampPicture(text, "f"));
  EXPECT_EQ(ReadBytes(text), "not a picture");
  EXPECT_FALSE(StampPicture((folder.path() / "missing.png").string(), "f"));
}

// Pixel data long enough that a cut at 4096 bytes falls inside it, in two
// IDAT chunks as R may write them.
std::string BigPng() {
  std::string pixels;
  for (int i = 0; i < 6000; ++i) pixels += static_cast<char>(i * 7 % 251);
  return kSignature + Chunk("IHDR", std::string(13, '\2')) +
         Chunk("IDAT", pixels.substr(0, 3000)) +
         Chunk("IDAT", pixels.substr(3000)) + kIend;
}

TEST(PictureIsCompleteTest, TellsWholePngsFromDamagedOnesAndOtherFiles) {
  TestFolder folder;
  const std::string whole = BigPng();
  std::string badCrc = whole;
  badCrc[kSignature.size() + 25 + 100] ^= 0x01;  // in the first IDAT
  const struct {
    const char* what;
    std::string bytes;
    PictureCheck expected;
  } files[] = {
      {"whole", whole, PictureCheck::kComplete},
      {"one chunk of each", Png(""), PictureCheck::kComplete},
      {"empty", "", PictureCheck::kEmpty},
      {"cut inside the signature", whole.substr(0, 5), PictureCheck::kCutShort},
      {"cut at 8", whole.substr(0, 8), PictureCheck::kCutShort},
      {"cut at 33", whole.substr(0, 33), PictureCheck::kCutShort},
      {"cut at 4096", whole.substr(0, 4096), PictureCheck::kCutShort},
      {"cut in IEND's CRC", whole.substr(0, whole.size() - 1),
       PictureCheck::kCutShort},
      {"bad CRC", badCrc, PictureCheck::kBadCrc},
      {"missing IEND", whole.substr(0, whole.size() - 12),
       PictureCheck::kCutShort},
      {"bytes after IEND", whole + "x", PictureCheck::kDataAfterEnd},
      {"a second IEND", whole + kIend, PictureCheck::kDataAfterEnd},
      {"no PNG", "GIF89a" + whole.substr(6), PictureCheck::kNoPng},
      {"no IDAT", kSignature + Chunk("IHDR", std::string(13, '\1')) + kIend,
       PictureCheck::kMalformed},
      {"IHDR not first",
       kSignature + Chunk("tEXt", "a\0b") +
           Chunk("IHDR", std::string(13, '\1')) + Chunk("IDAT", "x") + kIend,
       PictureCheck::kMalformed},
      {"IEND with data",
       kSignature + Chunk("IHDR", std::string(13, '\1')) + Chunk("IDAT", "x") +
           Chunk("IEND", "x"),
       PictureCheck::kMalformed},
      {"a length beyond what PNG allows, with nothing behind it",
       kSignature + Chunk("IHDR", std::string(13, '\1')) +
           std::string("\xff\xff\xff\xf0IDAT", 8),
       PictureCheck::kMalformed},
      {"a length of 2 GiB less one, with nothing behind it",
       kSignature + Chunk("IHDR", std::string(13, '\1')) +
           std::string("\x7f\xff\xff\xffIDAT", 8),
       PictureCheck::kCutShort},
  };
  for (const auto& f : files) {
    const std::string path = folder.Write("p.png", f.bytes).string();
    PictureFile seen;
    EXPECT_EQ(CheckPicture(path, &seen), f.expected) << f.what;
    std::string why;
    EXPECT_EQ(PictureIsComplete(path, nullptr, &why),
              f.expected == PictureCheck::kComplete)
        << f.what;
    if (f.expected != PictureCheck::kComplete) {
      EXPECT_EQ(why, PictureCheckText(f.expected)) << f.what;
      EXPECT_FALSE(StampPicture(path, "f")) << f.what;
      EXPECT_EQ(ReadBytes(path), f.bytes) << f.what;
    }
  }

  // Stamped, a picture is still complete, and a stamp of bad CRC is not.
  const std::string picture = folder.Write("s.png", Png("pixels")).string();
  ASSERT_TRUE(StampPicture(picture, "f", "note"));
  EXPECT_EQ(CheckPicture(picture), PictureCheck::kComplete);
  std::string bytes = ReadBytes(picture);
  bytes[bytes.size() - 14] ^= 0x01;  // the stamp's note
  folder.Write("s.png", bytes);
  EXPECT_EQ(CheckPicture(picture), PictureCheck::kBadCrc);
  EXPECT_FALSE(PictureIsCurrent(picture, "f"));
}

#ifndef _WIN32
// A FIFO or a device at a picture's name must not hold the run: a check,
// a stamp or a look for one returns at once (a hang here is the fault).
TEST(PictureIsCompleteTest, NeverOpensWhatIsNoRegularFile) {
  TestFolder folder;
  const std::filesystem::path fifo = folder.path() / "fifo.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path() / "folder.png");
  std::filesystem::create_symlink(fifo, folder.path() / "link.png");
  const struct {
    std::string path;
    PictureCheck expected;
  } others[] = {
      {fifo.string(), PictureCheck::kNotRegularFile},
      {(folder.path() / "folder.png").string(), PictureCheck::kNotRegularFile},
      {(folder.path() / "link.png").string(), PictureCheck::kNotRegularFile},
      {"/dev/zero", PictureCheck::kNotRegularFile},
      {(folder.path() / "missing.png").string(), PictureCheck::kMissing},
  };
  for (const auto& o : others) {
    EXPECT_EQ(CheckPicture(o.path), o.expected) << o.path;
    EXPECT_FALSE(StampPicture(o.path, "f")) << o.path;
    EXPECT_FALSE(PictureIsCurrent(o.path, "f")) << o.path;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            3)
      << "no temporary file is left";
}
#endif

// Changes "data" in four bytes from "at" on so that its CRC-32 is "crc"
// again: the edit a careful forger would make.
void RestoreCrc(std::string& data, std::size_t at, std::uint32_t crc) {
  // The CRC of equally long texts is linear in their difference: solve for
  // the 32 bits that take the CRC back.
  std::uint32_t columns[32];
  const std::uint32_t base = Crc(data);
  for (int bit = 0; bit < 32; ++bit) {
    std::string flipped = data;
    flipped[at + static_cast<std::size_t>(bit / 8)] ^=
        static_cast<char>(1 << (bit % 8));
    columns[bit] = Crc(flipped) ^ base;
  }
  std::uint32_t choice[32];
  for (int bit = 0; bit < 32; ++bit) choice[bit] = 1u << bit;
  // Gaussian elimination over GF(2): rows are the columns' images.
  std::uint32_t want = crc ^ base;
  std::uint32_t pick = 0;
  for (int row = 0, pivot = 31; pivot >= 0; --pivot) {
    int found = -1;
    for (int i = row; i < 32; ++i)
      if (columns[i] >> pivot & 1) found = i;
    if (found < 0) continue;
    std::swap(columns[row], columns[found]);
    std::swap(choice[row], choice[found]);
    for (int i = 0; i < 32; ++i) {
      if (i != row && (columns[i] >> pivot & 1)) {
        columns[i] ^= columns[row];
        choice[i] ^= choice[row];
      }
    }
    if (want >> pivot & 1) {
      want ^= columns[row];
      pick ^= choice[row];
    }
    ++row;
  }
  for (int bit = 0; bit < 32; ++bit)
    if (pick >> bit & 1)
      data[at + static_cast<std::size_t>(bit / 8)] ^=
          static_cast<char>(1 << (bit % 8));
}

// An edit of the image that keeps its length is seen whatever was done to
// the chunk's CRC: left as it was, recomputed, or kept by a forged edit.
TEST(PictureFingerprintTest, EditOfTheSameLengthInsideAChunkIsNotCurrent) {
  TestFolder folder;
  const std::string pixels = "pixel data of a pedigree drawing";
  const std::string original = Png(pixels);
  const std::string path = folder.Write("a.png", original).string();
  ASSERT_TRUE(StampPicture(path, "f"));
  const std::string stamped = ReadBytes(path);
  ASSERT_TRUE(PictureIsCurrent(path, "f"));
  const std::size_t data = stamped.find("IDAT") + 4;
  ASSERT_EQ(stamped.substr(data, pixels.size()), pixels);

  std::string edited = pixels;
  edited[3] ^= 0x20;
  // The CRC covers the chunk's type and data.
  std::string forgedChunk = "IDAT" + edited;
  RestoreCrc(forgedChunk, 14, Crc("IDAT" + pixels));
  ASSERT_EQ(Crc(forgedChunk), Crc("IDAT" + pixels));
  ASSERT_NE(forgedChunk.substr(4), pixels);

  const std::size_t crcAt = data + pixels.size();
  const struct {
    const char* what;
    std::string pixels;
    std::string crc;
  } edits[] = {
      {"CRC left stale", edited, stamped.substr(crcAt, 4)},
      {"CRC recomputed", edited, BigEndian(Crc("IDAT" + edited))},
      {"CRC kept by a forged edit", forgedChunk.substr(4),
       stamped.substr(crcAt, 4)},
  };
  for (const auto& e : edits) {
    std::string bytes = stamped;
    bytes.replace(data, pixels.size(), e.pixels);
    bytes.replace(crcAt, 4, e.crc);
    ASSERT_EQ(bytes.size(), stamped.size());
    folder.Write("a.png", bytes);
    EXPECT_FALSE(PictureIsCurrent(path, "f")) << e.what;
  }
  folder.Write("a.png", stamped);
  EXPECT_TRUE(PictureIsCurrent(path, "f")) << "the unchanged picture";
}

// On Windows the whole path of such a name would pass MAX_PATH.
#ifndef _WIN32
TEST(PictureFingerprintTest, StampsNamesAsLongAsTheSystemAllows) {
  TestFolder folder;
  const std::string name = std::string(251, 'n') + ".png";
  ASSERT_EQ(name.size(), 255u);
  const std::string path = folder.Write(name, Png("pixels")).string();
  ASSERT_TRUE(StampPicture(path, "f", "note"));
  std::string note;
  EXPECT_TRUE(PictureIsCurrent(path, "f", &note));
  EXPECT_EQ(note, "note");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left";
}
#endif  // _WIN32

// A stamp given what a check saw goes onto that very file only: a picture
// that another run put at the path since is not made current.
TEST(PictureFingerprintTest, StampsOnlyTheFileThatWasChecked) {
  TestFolder folder;
  const std::filesystem::path path = folder.Write("a.png", Png("mine"));
  const std::string other = Png("them");
  ASSERT_EQ(other.size(), Png("mine").size());
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"nothing changed", [] {}},
      {"another picture moved into place",
       [&] {
         folder.Write("new.png", other);
         std::filesystem::rename(folder.path() / "new.png", path);
       }},
      {"the same bytes moved into place",
       [&] {
         folder.Write("new.png", Png("mine"));
         std::filesystem::rename(folder.path() / "new.png", path);
       }},
      {"rewritten in place, as long",
       [&] {
         std::fstream out(path,
                          std::ios::binary | std::ios::in | std::ios::out);
         out.write(other.data(), static_cast<std::streamsize>(other.size()));
       }},
      {"rewritten in place, as long, within one tick of the clock",
       [&] {
         const auto time = std::filesystem::last_write_time(path);
         std::fstream out(path,
                          std::ios::binary | std::ios::in | std::ios::out);
         out.write(other.data(), static_cast<std::streamsize>(other.size()));
         out.close();
         std::filesystem::last_write_time(path, time);
       }},
      {"stamped in between", [&] { StampPicture(path.string(), "g"); }},
  };
  for (const auto& c : changes) {
    folder.Write("a.png", Png("mine"));
    PictureFile seen;
    ASSERT_TRUE(PictureIsComplete(path.string(), &seen)) << c.what;
    c.change();
    const std::string before = ReadBytes(path);
    const bool unchanged = std::string_view(c.what) == "nothing changed";
    EXPECT_EQ(StampPicture(path.string(), "f", "", &seen), unchanged) << c.what;
    EXPECT_EQ(PictureIsCurrent(path.string(), "f"), unchanged) << c.what;
    if (!unchanged) {
      EXPECT_EQ(ReadBytes(path), before) << c.what;
    }
  }
}

#ifndef _WIN32
// A picture reached through a link is stamped where the link leads; the
// link stays. (On Windows links need rights a user rarely has.)
TEST(PictureFingerprintTest, StampsThroughALink) {
  TestFolder folder;
  const std::filesystem::path target = folder.Write("real.png", Png("pixels"));
  const std::filesystem::path link = folder.path() / "link.png";
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  if (ec) GTEST_SKIP() << "no links here: " << ec.message();
  ASSERT_TRUE(StampPicture(link.string(), "f"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(PictureIsCurrent(target.string(), "f"));
}
#endif  // _WIN32

TEST(KestrovaVersionTest, NamesEveryCopyAndChangesWithIt) {
  TestFolder folder;
  EXPECT_EQ(KestrovaVersion({folder.path() / "a", folder.path() / "b"}), "")
      << "no copy installed";
  folder.Write("b/Kestrova/DESCRIPTION", "Package: Kestrova\nVersion: 1.0\n");
  const std::string one =
      KestrovaVersion({folder.path() / "a", folder.path() / "b"});
  EXPECT_NE(one.find("Version: 1.0"), std::string::npos) << one;
  // A copy that R would find first changes the version too.
  folder.Write("a/Kestrova/DESCRIPTION", "Package: Kestrova\nVersion: 2.0\n");
  EXPECT_NE(KestrovaVersion({folder.path() / "a", folder.path() / "b"}), one);
  // The same folder named twice counts once.
  EXPECT_EQ(KestrovaVersion({folder.path() / "b", folder.path() / "b"}),
            KestrovaVersion({folder.path() / "b"}));
}

}  // namespace
}  // namespace quillfern
