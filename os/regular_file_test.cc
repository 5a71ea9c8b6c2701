#include "os/regular_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <optional>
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

TEST(ReadRegularFileTest, WholeFilesUpToTheLongest) {
  TestFolder folder;
  const std::string path = folder.Write("text", "12345").string();
  EXPECT_EQ(ReadRegularFile(path, 5), "12345");
  EXPECT_EQ(ReadRegularFile(path, 4), std::nullopt);
  EXPECT_EQ(ReadRegularFile(folder.str(), 100), std::nullopt);
  EXPECT_EQ(ReadRegularFile((folder.path() / "none").string(), 100),
            std::nullopt);
}

#ifndef _WIN32
// A FIFO, read or written, with nothing at its other end: every open gives
// up at once rather than waiting for one.
TEST(RegularFileTest, AFifoIsRefusedWithoutWaiting) {
  TestFolder folder;
  const std::string fifo = (folder.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const bool forWriting : {false, true}) {
    std::FILE* file = nullptr;
    EXPECT_EQ(OpenRegularFile(fifo, forWriting, &file),
              OpenRegularResult::kNotRegularFile);
    EXPECT_EQ(file, nullptr);
  }
  EXPECT_EQ(ReadRegularFile(fifo, 100), std::nullopt);
  EXPECT_EQ(FileSha256(fifo), "");
  EXPECT_EQ(OpenDeviceForWriting(fifo), nullptr);
  // Nor with something reading it: it is still no device.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(OpenDeviceForWriting(fifo), nullptr);
  close(reader);
  EXPECT_EQ(OpenDeviceForWriting(folder.Write("file", "x").string()), nullptr);

  std::FILE* null = OpenDeviceForWriting("/dev/null");
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(std::fwrite("x", 1, 1, null), 1u);
  EXPECT_EQ(std::fclose(null), 0);
}
#endif

}  // namespace
}  // namespace quillfern
