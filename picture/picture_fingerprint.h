// A picture's file: when it counts as drawn (a regular file holding a whole
// PNG), and what it was drawn from, kept inside the picture itself: a PNG
// text chunk that names a digest of everything that draws it and of the
// image, so that a later run can leave a current picture alone without any
// file of its own in the user's folders.
#ifndef QUILLFERN_PICTURE_PICTURE_FINGERPRINT_H_
#define QUILLFERN_PICTURE_PICTURE_FINGERPRINT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/regular_file.h"

namespace quillfern {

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

// The file at a picture's path as one check found it: which file it was
// and what image it held. A stamp given one goes onto that very file only.
struct PictureFile {
  FileIdentity identity;
  // A digest of the image's own chunks, every byte of them, the fingerprint
  // chunk left out.
  std::string image;
  // A digest of the vector version's bytes, when the picture has one.
  std::string vector;
};

// What a check of a picture's file found.
enum class PictureCheck {
  kComplete,        // a whole PNG
  kMissing,         // nothing at the path
  kNotRegularFile,  // a folder, a FIFO, a device
  kUnreadable,      // there, but it cannot be opened or read
  kEmpty,           // 0 bytes
  kNoPng,           // no PNG signature
  kCutShort,        // ends inside a chunk or before IEND
  kBadCrc,          // a chunk whose CRC does not match its bytes
  kMalformed,       // IHDR not first, no IDAT, a chunk too long, a bad IEND
  kDataAfterEnd,    // bytes behind IEND
};

// A short text for the user: "the file is cut short", ...; to follow
// "the picture file is incomplete: " or the like.
std::string_view PictureCheckText(PictureCheck check);

// Checks the file at "path" (a path in the program's byte form): a regular
// file holding a complete PNG, that is its signature, then chunks each
// whole with a correct CRC, IHDR first, at least one IDAT, IEND last with
// nothing behind it. Anything but a regular file is never opened in a way
// that could block (a FIFO, a device). Reads the file piece by piece in a
// fixed amount of memory. "*seen" (when given) receives the file's identity
// and image digest when it is complete, for StampPicture below. Never
// throws.
PictureCheck CheckPicture(const std::string& path, PictureFile* seen = nullptr);

// CheckPicture as a yes or no; "*why" (when given) receives
// PictureCheckText of what was found when it is not complete.
bool PictureIsComplete(const std::string& path, PictureFile* seen = nullptr,
                       std::string* why = nullptr);

// Writes "fingerprint" into the PNG file at "path" (a path in the
// program's byte form), with "note", a line of printable ASCII of at most
// kLongestNote bytes that a later run gets back (what became of the
// picture). The whole file is replaced only once complete, through a
// temporary file of a short name in the same folder (so that names of any
// length can be stamped). The chunk also holds a digest of the picture's
// own chunks, so that a picture changed afterwards no longer matches.
//
// With "seen" (from CheckPicture or PictureIsComplete on the same path),
// the stamp goes on only when the file there is still that very file (the
// same device, file number, size and modification time) holding the same
// image: a picture another run or program put there since is left alone.
// A run calls PictureIsComplete right after R closed the picture, then
// StampPicture with what it saw. A stamped picture is a new file: a later
// stamp with "seen" needs a new check first.
//
// False when the file is no complete PNG, is not a regular file, is not the
// file "seen" names, the note is not fit, or the file cannot be rewritten
// (a read-only picture stays as it is). Never throws.
inline constexpr std::size_t kLongestNote = std::size_t{1} << 16;
//
// With "provenance", the standard PNG text that says where the picture came
// from goes in beside the fingerprint: "Software", "Source", "Creation
// Time" (the time of the stamp), "Source SHA-256" and "Font" (the font the
// picture is drawn with and its file's SHA-256), as tEXt or, for text
// beyond ASCII, iTXt. Like the fingerprint, these are no part of the image
// that decides whether the picture is current, and a restamp replaces them.
struct PictureProvenance {
  std::string software;      // e.g. "Quillfern 1.1.0; Kestrova 1.0.3"
  std::string source;        // the case file's name
  std::string sourceSha256;  // of the case file's bytes
  std::string font;          // PictureFontText of the pictures' font
};
bool StampPicture(const std::string& path, std::string_view fingerprint,
                  std::string_view note = {}, const PictureFile* seen = nullptr,
                  const PictureProvenance* provenance = nullptr);

// What the file at a picture's path says of itself: whether it is a whole
// PNG, and the stamp a drawing run put on it.
struct PictureStamp {
  PictureCheck check = PictureCheck::kMissing;
  // One fingerprint of this program's, on the very image it was written
  // into: the picture is as a drawing run stamped it.
  bool stamped = false;
  // A stamp is there, but the image is no longer the one stamped (or there
  // are two stamps): the file was changed since.
  bool edited = false;
  // Only when stamped: the fingerprint, the note and the texts that say
  // where the picture came from (empty where the stamp wrote none).
  std::string fingerprint;
  std::string note;
  PictureProvenance provenance;
};

// Reads the PNG file at "path" whole, piece by piece, as CheckPicture does,
// and what its stamp says. Never throws.
PictureStamp ReadPictureStamp(const std::string& path);

// True when the PNG file at "path" is complete (as CheckPicture), carries
// "fingerprint" and its image is the one the fingerprint was written into,
// every byte of it; "*note" (when given) then receives the stamp's note. A
// missing, unreadable, edited or replaced file, one that is not a regular
// file, or one without a fingerprint, is not current. Reads the whole file,
// piece by piece. Never throws.
bool PictureIsCurrent(const std::string& path, std::string_view fingerprint,
                      std::string* note = nullptr);

// A picture's state, as a check of a case folder tells it.
enum class PictureState {
  kCurrent,     // a whole PNG whose stamp is what would draw it now
  kStale,       // stamped, but by what drew it before: another fingerprint
  kMissing,     // nothing at its path
  kIncomplete,  // not a whole PNG (or not a regular file, or unreadable)
  kUnstamped,   // a whole PNG without this program's stamp, or changed since
  kLeftOver,    // in a picture folder, but no picture of the run's any more
};

// "current", "stale", "missing", "incomplete", "unstamped", "left over".
std::string_view PictureStateWord(PictureState state);

}  // namespace quillfern

#endif  // QUILLFERN_PICTURE_PICTURE_FINGERPRINT_H_
