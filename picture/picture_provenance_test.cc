// The standard text a stamp writes beside the fingerprint: what drew the
// picture and from which case file, in text any PNG reader shows, and no
// part of what decides whether the picture is current.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "batch/test_folder.h"
#include "picture/clock_text_for_tests.h"
#include "picture/picture_fingerprint.h"
#include "picture/png_for_tests.h"

namespace quillfern {
namespace {

using testing::BigEndian;
using testing::Chunk;
using testing::Crc;

// As R writes one, with its own "Software" text.
std::string Png() {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         Chunk("IHDR", std::string(13, '\1')) +
         Chunk("tEXt", std::string("Software\0R", 10)) +
         Chunk("IDAT", "pixels") + Chunk("IEND", "");
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(PictureProvenanceTest, StampWritesTheStandardTextBesideTheFingerprint) {
  TestFolder folder;
  const std::string picture = folder.Write("a.png", Png()).string();
  const std::string digest(64, 'c');
  PictureProvenance provenance;
  provenance.software = "Quillfern 1.1.0; Kestrova 1.0.3";
  provenance.source = "Łódź 2024.kvr";
  provenance.sourceSha256 = digest;

  const auto before = std::chrono::system_clock::now();
  ASSERT_TRUE(StampPicture(picture, "f", "", nullptr, &provenance));
  const auto after = std::chrono::system_clock::now();
  const std::string once = ReadBytes(picture);
  // The time of the stamp, its date and all, in the form PNG suggests.
  const std::string key("tEXtCreation Time\0", 18);
  const std::size_t time = once.find(key);
  ASSERT_NE(time, std::string::npos);
  ASSERT_GE(time, 4u);
  std::uint32_t length = 0;
  for (std::size_t i = time - 4; i < time; ++i)
    length = length << 8 | static_cast<unsigned char>(once[i]);
  const std::string stamped = once.substr(time + key.size(), length - 14);
  const std::set<std::string> run =
      testing::ClockTexts(before, after, "%a, %d %b %Y %H:%M:%S GMT");
  EXPECT_EQ(run.count(stamped), 1u)
      << stamped << " is not a time of the run, from " << *run.begin();
  // R's own text stays; ours follows the fingerprint; a name beyond ASCII
  // goes in iTXt, as UTF-8.
  EXPECT_EQ(Count(once, std::string("tEXtSoftware\0R", 14)), 1u);
  EXPECT_EQ(Count(once, std::string("tEXtSoftware\0Quillfern 1.1.0; "
                                    "Kestrova 1.0.3",
                                    44)),
            1u);
  EXPECT_EQ(Count(once, std::string("iTXtSource\0\0\0\0\0Łódź 2024.kvr", 31)),
            1u);
  EXPECT_EQ(Count(once, std::string("tEXtCreation Time\0", 18)), 1u);
  EXPECT_EQ(Count(once, std::string("tEXtSource SHA-256\0", 19) + digest), 1u);
  EXPECT_LT(once.find("Quillfern fingerprint"), once.find("Creation Time"));
  EXPECT_TRUE(PictureIsComplete(picture));
  // Not part of what decides "current".
  EXPECT_TRUE(PictureIsCurrent(picture, "f"));

  // A restamp replaces the text rather than adding more.
  provenance.sourceSha256 = std::string(64, 'd');
  ASSERT_TRUE(StampPicture(picture, "g", "", nullptr, &provenance));
  const std::string twice = ReadBytes(picture);
  EXPECT_EQ(Count(twice, "Creation Time"), 1u);
  EXPECT_EQ(Count(twice, std::string(64, 'c')), 0u);
  EXPECT_EQ(Count(twice, std::string(64, 'd')), 1u);
  EXPECT_TRUE(PictureIsCurrent(picture, "g"));
  EXPECT_FALSE(PictureIsCurrent(picture, "f"));

  // The image itself changed: not current, text or no text.
  std::string edited = twice;
  edited.replace(edited.find("pixels"), 6, "pixelz");
  const std::size_t idat = edited.find("IDAT");
  edited.replace(idat + 10, 4, BigEndian(Crc(edited.substr(idat, 10))));
  folder.Write("a.png", edited);
  EXPECT_FALSE(PictureIsCurrent(picture, "g"));
}

}  // namespace
}  // namespace quillfern
