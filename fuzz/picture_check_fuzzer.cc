// Feeds arbitrary bytes, as a file at a picture's path in a user's folder,
// to the picture checks and checks the promises the drawing relies on:
// the check, the look for a current picture and the stamp never crash nor
// read past the file; only a whole PNG is stamped; a stamped picture is
// still whole, has the same image and is current for its fingerprint with
// its note, and for no other; what is no whole PNG is left as it was. The
// same bytes as a vector picture: whole only as an SVG document, digested
// whole. Built as a libFuzzer target with clang, and linked into its replay
// program with any compiler.
//
// Input: the bytes of the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "base/sha256.h"
#include "picture/drawn_picture.h"
#include "picture/picture_fingerprint.h"

namespace {

namespace fs = std::filesystem;
using quillfern::PictureCheck;
using quillfern::PictureFile;

void Fail(const char* broken) {
  std::fprintf(stderr, "the picture check broke its promise: %s\n", broken);
  std::abort();
}

// A folder of this process's own for the file, removed at the end.
class Folder {
 public:
  Folder() {
    std::random_device random;
    std::error_code ignored;
    // In memory where the system has such a folder: a stamp replaces the
    // file by a rename, which a disk's file system may write out at once.
    const fs::path memory = "/dev/shm";
    path_ =
        (fs::is_directory(memory, ignored) ? memory
                                           : fs::temp_directory_path(ignored)) /
        ("quillfern-picture-fuzz-" + std::to_string(random()) + "-" +
         std::to_string(random()));
    fs::create_directories(path_, ignored);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string Write(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Fail("the test file could not be written");
  return file.string();
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static Folder folder;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = Write(folder.path() / "picture.png", bytes);

  PictureFile seen;
  const PictureCheck check = quillfern::CheckPicture(path, &seen);
  const bool complete = check == PictureCheck::kComplete;
  if (complete != quillfern::PictureIsComplete(path))
    Fail("the check and its yes or no disagree");
  if (complete && seen.image.size() != 64)
    Fail("a whole picture has no image digest");
  if (quillfern::PictureIsCurrent(path, "f"))
    Fail("bytes never stamped here are current");

  quillfern::PictureProvenance provenance;
  provenance.software = "Quillfern fuzz";
  provenance.source = "case.kvr";
  provenance.sourceSha256 = std::string(64, 'a');
  const bool stamped =
      quillfern::StampPicture(path, "f", "note", &seen, &provenance);
  if (stamped != complete)
    Fail("a stamp went on what is no whole PNG, or not on one");
  if (!complete) {
    if (Read(path) != bytes) Fail("what is no whole PNG was changed");
  } else {
    PictureFile after;
    if (quillfern::CheckPicture(path, &after) != PictureCheck::kComplete)
      Fail("a stamped picture is no longer whole");
    if (after.image != seen.image) Fail("the stamp changed the image");
    std::string note;
    if (!quillfern::PictureIsCurrent(path, "f", &note) || note != "note")
      Fail("a stamped picture is not current with its note");
    if (quillfern::PictureIsCurrent(path, "g"))
      Fail("a stamped picture is current for another fingerprint");
    // A restamp replaces the stamp.
    if (!quillfern::StampPicture(path, "g", "", nullptr, &provenance) ||
        !quillfern::PictureIsCurrent(path, "g") ||
        quillfern::PictureIsCurrent(path, "f"))
      Fail("a restamp did not replace the stamp");
  }

  const std::string svg = Write(folder.path() / "picture.svg", bytes);
  std::string digest;
  const PictureCheck vector = quillfern::CheckVectorPicture(svg, &digest);
  if (vector == PictureCheck::kComplete) {
    quillfern::Sha256 sha;
    sha.Add(bytes);
    if (digest != sha.HexDigest())
      Fail("a vector picture's digest is not of its bytes");
    if (bytes.find("<svg") == std::string_view::npos)
      Fail("a vector picture without an svg element is whole");
  } else if (!digest.empty()) {
    Fail("a vector picture that is not whole has a digest");
  }
  return 0;
}
