/*
 * Checks the generator by feeding its texts to the converter and counting what comes out, so a
 * generated case counts as valid when the converter accepts it and returns the expected pedigrees
 * or families. Further tests compare texts for equal and different seeds. The file tests work in a
 * temporary folder of their own and hold the bytes on disk against the text built in memory for
 * the same shape and seed.
 */
#include "bench/case_generator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/case_file.h"

namespace quillfern::bench {
namespace {

// What one conversion gave back. The rejection is there for the message when ok is false.
struct Converted {
  bool ok = false;
  bool isDvi = false;
  std::vector<std::string> pedigreeNames;
  std::string statements;
  Rejection rejection;
};

Converted Convert(const std::string& text) {
  Converted result;
  std::string affectedList;
  result.ok =
      ConvertCaseText(text, result.pedigreeNames, affectedList,
                      result.statements, &result.isDvi, &result.rejection);
  return result;
}

// Counts matches that do not overlap, as the search goes on behind each hit: "aa" occurs once in
// "aaa". The searched text must not be empty, or the search would stay in place.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

std::string ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps "\r\n" as it is, which a comparison byte by byte needs. A file that cannot
  // be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CaseGeneratorTest, TypicalCasesConvertWithEveryPedigree) {
  bool sawOlder = false;
  bool sawCrLf = false;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    const OrdinaryShape shape = TypicalShape(seed);
    EXPECT_GE(shape.persons, 3);
    EXPECT_LE(shape.persons, 20);
    EXPECT_GE(shape.pedigrees, 2);
    EXPECT_LE(shape.pedigrees, 6);
    // These two flags guard the test itself: if no seed gave an older layout or "\r\n" line ends,
    // those variants would go unchecked without notice.
    sawOlder |= shape.version != "3.0.2";
    sawCrLf |= shape.crlf;
    const Converted converted = Convert(OrdinaryCaseText(shape, seed));
    // Stops at the first rejected case and names its seed, with which the same text can be
    // generated again.
    ASSERT_TRUE(converted.ok)
        << "seed " << seed << ": " << DescribeRejection(converted.rejection);
    EXPECT_FALSE(converted.isDvi) << seed;
    EXPECT_EQ(converted.pedigreeNames.size(),
              static_cast<std::size_t>(shape.pedigrees))
        << seed;
    EXPECT_EQ(Count(converted.statements, "KestrovaPedigree("),
              static_cast<std::size_t>(shape.pedigrees))
        << seed;
  }
  EXPECT_TRUE(sawOlder);
  EXPECT_TRUE(sawCrLf);
}

TEST(CaseGeneratorTest, HugeShapesConvertWithTheirRelations) {
  struct Case {
    std::int64_t persons, relations, pedigrees, parentWindow;
  } cases[] = {{1, 0, 1, 0},       {2, 10, 1, 0},      {500, 500, 10, 0},
               {3000, 6000, 4, 0}, {3000, 6000, 4, 1}, {3000, 6000, 4, 50}};
  for (const Case& c : cases) {
    OrdinaryShape shape = HugeShape(c.persons, c.relations, c.pedigrees);
    shape.parentWindow = c.parentWindow;
    // Holds because the numbers of these cases divide evenly: 500 relations over 10 pedigrees are
    // 250 common and 25 each. A new case has to do so too, since HugeShape rounds down.
    EXPECT_EQ(
        shape.commonRelations + shape.pedigrees * shape.relationsPerPedigree,
        c.relations)
        << c.persons;
    const Converted converted = Convert(OrdinaryCaseText(shape, 7));
    ASSERT_TRUE(converted.ok)
        << c.persons << ": " << DescribeRejection(converted.rejection);
    EXPECT_EQ(converted.pedigreeNames.size(),
              static_cast<std::size_t>(c.pedigrees));
    // Relations point from a person to a later one, so some persons have
    // parents once there are two persons at all.
    if (c.persons >= 2) {
      // The limit is two entries per person and pedigree, 24000 for 3000 persons in 4 pedigrees.
      // The count has to stay below it, so some parents must have come through.
      EXPECT_LT(Count(converted.statements, "NA"),
                static_cast<std::size_t>(2 * c.persons * c.pedigrees))
          << c.persons;
    }
  }
}

TEST(CaseGeneratorTest, DviCasesDrawEveryFamilyWithItsMissingPerson) {
  // Size 1 is the edge case in which the generator writes no relation at all, yet a drawing is
  // still expected for the family.
  struct Case {
    std::int64_t families, familySize;
  } cases[] = {{1, 1}, {1, 2}, {40, 10}, {5, 30}};
  for (const Case& c : cases) {
    DviShape shape;
    shape.families = c.families;
    shape.familySize = c.familySize;
    const Converted converted = Convert(DviCaseText(shape, 3));
    ASSERT_TRUE(converted.ok) << c.families << "x" << c.familySize << ": "
                              << DescribeRejection(converted.rejection);
    EXPECT_TRUE(converted.isDvi);
    EXPECT_TRUE(converted.pedigreeNames.empty());
    EXPECT_EQ(Count(converted.statements, "png(\""),
              static_cast<std::size_t>(c.families));
    // The first two persons of every family are the missing person's
    // parents.
    if (c.familySize >= 2) {
      // The closing quote and bracket are part of the search, so "P10" does not match, and neither
      // does a "P1" that is followed by further entries. One match per family is left.
      EXPECT_EQ(Count(converted.statements, " P1\")"),
                static_cast<std::size_t>(c.families))
          << "a father entry ends every dadid vector";
    }
  }
}

TEST(CaseGeneratorTest, SameSeedSameBytesOtherSeedOtherBytes) {
  const OrdinaryShape huge = HugeShape(200, 300, 3);
  EXPECT_EQ(OrdinaryCaseText(huge, 11), OrdinaryCaseText(huge, 11));
  // Same shape, other seed: the texts differ at least in the case notes, which contain the seed.
  EXPECT_NE(OrdinaryCaseText(huge, 11), OrdinaryCaseText(huge, 12));
  EXPECT_EQ(OrdinaryCaseText(TypicalShape(5), 5),
            OrdinaryCaseText(TypicalShape(5), 5));
  DviShape dvi;
  EXPECT_EQ(DviCaseText(dvi, 4), DviCaseText(dvi, 4));
  EXPECT_NE(DviCaseText(dvi, 4), DviCaseText(dvi, 5));
}

// Gives each test an empty folder named after the test, so that tests running at the same time do
// not share files.
class CaseGeneratorFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        std::filesystem::temp_directory_path() /
        ("quillfern-casegen-test-" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, which the count of files in the tree
    // test would otherwise include.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

// Several megabytes pass the sink's buffer more than once.
TEST_F(CaseGeneratorFileTest, FileOutputEqualsTextInMemory) {
  const OrdinaryShape shape = HugeShape(40000, 40000, 3);
  const std::filesystem::path path = root_ / "huge.kvr";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  {
    // The block destroys the sink before the file is closed, as its destructor flushes to that
    // file.
    TextSink sink(file);
    WriteOrdinaryCase(shape, 9, sink);
    EXPECT_TRUE(sink.Flush());
  }
  ASSERT_EQ(std::fclose(file), 0);
  const std::string expected = OrdinaryCaseText(shape, 9);
  // Makes sure that the text is larger than two full buffers, so part of it is written before the
  // final Flush.
  EXPECT_GT(expected.size(), std::size_t{2} << 20);
  EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(CaseGeneratorFileTest, TreeHoldsEveryFileInFoldersOfTheChosenSize) {
  std::string error;
  // 25 files at 10 per folder fill batch-00 and batch-01 and leave 5 for batch-02, where file 25
  // is the last. Seeds run from 100 to 124.
  ASSERT_TRUE(WriteCaseTree(root_, 25, 10, 100, &error)) << error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root_)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 25u);
  EXPECT_TRUE(std::filesystem::exists(root_ / "site-00" / "batch-02" /
                                      "case 000025.kvr"));
  EXPECT_EQ(ReadFile(root_ / "site-00" / "batch-00" / "case 000001.kvr"),
            OrdinaryCaseText(TypicalShape(100), 100));
  for (const auto& path : files) {
    std::vector<std::string> pedigreeNames;
    std::string affectedList;
    std::string statements;
    // Starts as true, so the check below passes only if the call has set it to false.
    bool isDvi = true;
    EXPECT_TRUE(ConvertCaseFile(pedigreeNames, affectedList, path.string(),
                                statements, &isDvi))
        << path;
    EXPECT_FALSE(isDvi);
  }
}

}  // namespace
}  // namespace quillfern::bench
