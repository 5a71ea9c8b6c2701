#include "draw/picture_fingerprint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "batch/test_folder.h"
#include "draw/kestrova_version.h"

namespace quillfern {
namespace {

TEST(Sha256Test, KnownDigests) {
  // The lengths are chosen for the padding: SHA-256 adds at least 9 bytes and works in 64-byte
  // blocks, so 56 bytes of input need 65 and spill into a second block. The million bytes run
  // through many blocks.
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    Sha256 whole;
    whole.Add(c.input);
    EXPECT_EQ(whole.HexDigest(), c.digest) << c.input.size();
    // Fed in uneven pieces, across the block boundaries.
    Sha256 pieces;
    // Seven does not divide 64, so the tenth piece holds bytes 63 to 69 and straddles the first
    // block's end. For the empty input the loop never runs, and the digest is taken without a
    // single Add.
    for (std::size_t at = 0; at < c.input.size(); at += 7)
      pieces.Add(std::string_view(c.input).substr(at, 7));
    EXPECT_EQ(pieces.HexDigest(), c.digest) << c.input.size();
  }
}

TEST(PictureFingerprintTest, EveryInputCounts) {
  const std::string base = PictureFingerprint("1.0", "header", "case", "a.png");
  EXPECT_EQ(base, PictureFingerprint("1.0", "header", "case", "a.png"));
  // Each entry differs from the base in one part, except the last: "headerc" and "ase" join to the
  // same text as "header" and "case", so a digest over the bare concatenation would come out equal
  // to the base.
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

std::uint32_t Crc(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (const char b : bytes) {
    crc ^= static_cast<unsigned char>(b);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xffffffffu;
}

std::string BigEndian(std::uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes += static_cast<char>((value >> shift) & 0xff);
  return bytes;
}

// A chunk with its right CRC.
std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
         BigEndian(Crc(type + data));
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
const std::string kIend = Chunk("IEND", "");

// A PNG as far as its chunk layout goes: the checks read chunks, not pixels.
std::string Png(const std::string& pixels) {
  return kSignature + Chunk("IHDR", std::string(13, '\1')) +
         Chunk("tEXt", std::string("Software\0R", 10)) +
         Chunk("IDAT", pixels) + kIend;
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
  // The same fingerprint and note must give the very same bytes, so a stamp written without
  // looking for an old one would show up here as a longer file.
  ASSERT_TRUE(StampPicture(picture, fingerprint, "refused reason 41"));
  EXPECT_EQ(ReadBytes(picture), stamped);
  // The stamp sits just before IEND, after everything R wrote.
  const std::string plain = Png("pixels");
  EXPECT_EQ(stamped.substr(0, plain.size() - 12),
            plain.substr(0, plain.size() - 12));
  EXPECT_EQ(stamped.substr(stamped.size() - 12),
            plain.substr(plain.size() - 12));

  // Everything the stamp added, cut out by the growth in size: it begins where IEND stood in the
  // plain picture and is as long as the difference between the two files.
  const std::string stamp =
      stamped.substr(plain.size() - 12, stamped.size() - plain.size());
  // The copied stamp carries the right fingerprint over other pixels, so matching the fingerprint
  // alone is not enough: the stamp must also depend on the image. Cutting 20 bytes removes IEND
  // and the last 8 bytes before it.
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
  // One character over the limit, the shortest note that is too long. The comparison after it
  // covers both refusals at once, as neither may touch the picture.
  EXPECT_FALSE(StampPicture(picture, "f", std::string(kLongestNote + 1, 'x')));
  EXPECT_EQ(ReadBytes(picture), Png("pixels"));
  const std::string text = folder.Write("b.png", "not a picture").string();
  EXPECT_FALSE(StampPicture(text, "f"));
  EXPECT_EQ(ReadBytes(text), "not a picture");
  EXPECT_FALSE(StampPicture((folder.path() / "missing.png").string(), "f"));
}

TEST(KestrovaVersionTest, NamesEveryCopyAndChangesWithIt) {
  TestFolder folder;
  // Neither folder exists yet, so a library folder that is missing counts as one without a copy.
  EXPECT_EQ(KestrovaVersion({folder.path() / "a", folder.path() / "b"}), "")
      << "no copy installed";
  folder.Write("b/Kestrova/DESCRIPTION", "Package: Kestrova\nVersion: 1.0\n");
  // Taken while only "b" holds a copy, as the comparison below needs the text from before "a" gets
  // one.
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
