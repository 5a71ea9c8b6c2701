// The I/O floor of a batch run: only the work no conversion can avoid. It
// walks the given folders (or files), reads every regular file whole and
// writes as many bytes as the script has, in 256 KiB blocks. Whole runs of
// quillfern-cli are timed against it.
//
//   quillfern-iofloor SCRIPT_BYTES OUTPUT PATH...
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = std::size_t{256} << 10;

std::vector<char> buffer(kBlock);
unsigned long long filesRead = 0;

bool ReadWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) == 0 &&
      static_cast<std::size_t>(info.st_size) + 1 > buffer.size()) {
    buffer.resize(static_cast<std::size_t>(info.st_size) + 1);
  }
  std::size_t used = 0;
  for (;;) {
    if (used == buffer.size()) buffer.resize(2 * buffer.size());
    const ssize_t got = read(fd, buffer.data() + used, buffer.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
  }
  close(fd);
  ++filesRead;
  return true;
}

void Walk(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISREG(info.st_mode)) {
    ReadWhole(path);
    return;
  }
  if (!S_ISDIR(info.st_mode)) return;
  DIR* dir = opendir(path.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 ||
        std::strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    Walk(path + "/" + entry->d_name);
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SCRIPT_BYTES OUTPUT PATH...\n", argv[0]);
    return 2;
  }
  const unsigned long long scriptBytes = std::strtoull(argv[1], nullptr, 10);
  for (int i = 3; i < argc; ++i) Walk(argv[i]);

  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    std::perror(argv[2]);
    return 1;
  }
  for (unsigned long long left = scriptBytes; left > 0;) {
    const std::size_t size = left < kBlock ? left : kBlock;
    const ssize_t put = write(out, buffer.data(), size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      std::perror(argv[2]);
      return 1;
    }
    left -= static_cast<unsigned long long>(put);
  }
  if (close(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(stderr, "%llu files read, %llu bytes written\n", filesRead,
               scriptBytes);
  return 0;
}
