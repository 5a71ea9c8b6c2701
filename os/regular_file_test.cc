#include "os/regular_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/sha256.h"
#include "batch/test_folder.h"

namespace quillfern {
namespace {

TEST(FileSha256Test, ReadsTheWholeFile) {
  TestFolder folder;
  std::string bytes(300000, 'x');
  bytes[299999] = 'y';
  const std::string path = folder.Write("case.kvr", bytes).string();
  std::uintmax_t size = 0;
  Sha256 sha;
  sha.Add(bytes);
  EXPECT_EQ(FileSha256(path, &size), sha.HexDigest());
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(FileSha256((folder.path() / "gone.kvr").string()), "");
  EXPECT_EQ(FileSha256(folder.str()), "");  // a folder
  const std::string empty = folder.Write("empty.kvr", "").string();
  size = 1;
  EXPECT_EQ(FileSha256(empty, &size),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(size, 0u);
}

}  // namespace
}  // namespace quillfern
