// What a picture was drawn from, kept inside the picture itself: a PNG
// text chunk that names a digest of everything that draws it, so that a
// later run can leave a current picture alone without any file of its own
// in the user's folders.
#ifndef QUILLFERN_DRAW_PICTURE_FINGERPRINT_H_
#define QUILLFERN_DRAW_PICTURE_FINGERPRINT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillfern {

// SHA-256, fed piece by piece.
class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  // The digest as 64 lower-case hexadecimal digits. Ends the use of the
  // object.
  std::string HexDigest();

 private:
  void Block(const unsigned char* block);

  std::uint32_t state_[8];
  unsigned char pending_[64];
  std::size_t pendingSize_ = 0;
  std::uint64_t length_ = 0;
};

// The fingerprint of one picture: a digest of the inputs that decide its
// pixels. "drawing" is the case's text from the picture folder on (its
// statements and plot calls, the picture's size among them), "framing" the
// script's header and keep-going lines, "packageVersion" what names the
// installed Kestrova package (or a digest of each, for a caller that
// fingerprints many pictures); "file" is the picture's file name, so that
// one case's picture copied over another's is not taken as current.
std::string PictureFingerprint(std::string_view packageVersion,
                               std::string_view framing,
                               std::string_view drawing, std::string_view file);

// Writes "fingerprint" into the PNG file at "path" (a path in the
// program's byte form), with "note", a line of printable ASCII of at most
// kLongestNote bytes that a later run gets back (what became of the
// picture). The whole file is replaced only once complete. The chunk also
// holds a digest of the picture's own chunks, so that a picture changed
// afterwards no longer matches. False when the file is no PNG, the note is
// not fit, or the file cannot be rewritten. Never throws.
inline constexpr std::size_t kLongestNote = 4096;
bool StampPicture(const std::string& path, std::string_view fingerprint,
                  std::string_view note = {});

// True when the PNG file at "path" carries "fingerprint" and its image is
// the one the fingerprint was written into; "*note" (when given) then
// receives the stamp's note. A missing, unreadable, edited or replaced
// file, or one without a fingerprint, is not current. Reads the chunk
// headers only, not the image data. Never throws.
bool PictureIsCurrent(const std::string& path, std::string_view fingerprint,
                      std::string* note = nullptr);

}  // namespace quillfern

#endif  // QUILLFERN_DRAW_PICTURE_FINGERPRINT_H_
