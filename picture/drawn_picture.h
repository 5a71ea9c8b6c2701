// When a picture counts as drawn, and as current: the rules every part of
// the drawing asks, so that each is written once. A picture is the PNG at
// the path its script names (its folder and file), and for a vector
// picture also the SVG beside it; R's word on either is a hint at most.
#ifndef QUILLFERN_PICTURE_DRAWN_PICTURE_H_
#define QUILLFERN_PICTURE_DRAWN_PICTURE_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "picture/picture_choice.h"
#include "picture/picture_fingerprint.h"
#include "picture/picture_outcome.h"

namespace quillfern {

// Where a picture is written: its folder and its file name joined, in the
// program's byte form.
std::string PicturePath(std::string_view folder, std::string_view file);

// Checks the file at "path" for a whole SVG document: a regular file (never
// opened in a way that could block), not empty, that begins as an SVG
// document does (an XML declaration or the <svg> element, after any byte
// order mark and blanks) and ends with the element's closing tag (blanks
// after it allowed). Reads piece by piece in a fixed amount of memory;
// "*digest" (when given) receives the SHA-256 of its bytes when it is
// whole. The same answers as CheckPicture; kNoPng stands for "no SVG
// document". Never throws.
PictureCheck CheckVectorPicture(const std::string& path,
                                std::string* digest = nullptr);
// The words for CheckVectorPicture's answer, to follow "the vector picture
// file is incomplete: ".
std::string_view VectorCheckText(PictureCheck check);

// Whether the file at "path" is a regular file (not a link to one) last
// written at or after "runStart", a time of the file system's own clock.
bool WrittenSince(const std::string& path,
                  std::filesystem::file_time_type runStart);

// What the check right after R closed a picture found.
struct DrawnCheck {
  bool drawn = false;
  // Why it does not count as drawn, for the user.
  std::string error;
  // The files as checked, for the stamp (StampDrawnPicture).
  PictureFile file;
  // Where its vector version lies, when one was asked for and it is whole.
  std::string vectorFile;
};

// R closed the picture at "path", drawn at "quality", in a run that began
// at "runStart". It counts as drawn only when a whole PNG that this run
// wrote lies at "path", and, for a vector picture, a whole SVG document
// that this run wrote lies at VectorPicturePath(path). A PNG this run
// wrote that is not whole is removed; nothing else is.
DrawnCheck CheckDrawnPicture(const std::string& path, PictureQuality quality,
                             std::filesystem::file_time_type runStart);

// R started the picture at "path" and did not finish it: the file there is
// removed when this run wrote it and it is not a whole PNG.
void RemoveUnfinishedPicture(const std::string& path,
                             std::filesystem::file_time_type runStart);

// What every picture of a run shares of what draws it: the installed
// package and every package it needs ("packages", as KestrovaVersion
// tells them), the script's framing (its header and keep-going lines), the
// picture choice (quality and size) and the font the pictures are drawn
// with, when one is pinned. The fingerprint of one picture adds the digest
// of its case's drawing statements and its file name (so that one case's
// picture copied over another's is not taken as current).
class PictureRecipe {
 public:
  PictureRecipe(std::string_view packages, std::string_view framing,
                const PictureChoice& choice, std::string_view font = {});
  std::string Fingerprint(std::string_view drawingDigest,
                          std::string_view file) const;

 private:
  std::string packages_;
  std::string framing_;
};

// Stamps a picture that CheckDrawnPicture found drawn: its fingerprint,
// joined with the digest of its vector version when it has one, so that
// neither file may change, and its outcome as the note. False when the
// stamp could not go on (see StampPicture): the picture is then drawn
// again next time.
bool StampDrawnPicture(const std::string& path, std::string_view fingerprint,
                       const PictureOutcome& outcome, const PictureFile& file,
                       const PictureProvenance& provenance);

// What a look at a picture found: its PNG and stamp, and for a vector
// picture the SVG beside it.
struct PictureFound {
  PictureStamp stamp;
  PictureCheck vector = PictureCheck::kComplete;
  std::string vectorDigest;  // of a whole SVG
};

// The state of the picture at "path" against "fingerprint" drawn at
// "quality": missing or incomplete when its PNG is (or, for a vector
// picture, its SVG), unstamped when no stamp of this program's lies on its
// very image, stale when the stamp is not this fingerprint's (with the
// SVG's digest, for a vector picture) or, with "sourceSha256" (the digest
// of its case file's bytes now), names other bytes of the case file: such
// a picture no longer says what it was drawn from, even where the new
// bytes draw the same. Never kLeftOver: that is the folder's to say.
// "*found" (when given) receives what was found. Never throws.
PictureState StateOfPicture(const std::string& path,
                            std::string_view fingerprint,
                            PictureQuality quality,
                            std::string_view sourceSha256 = {},
                            PictureFound* found = nullptr);

// Whether "stamp", read from the picture at "path", is the stamp
// "fingerprint" drawn at "quality" gives: to tell what another way of
// drawing would have stamped. Reads the SVG beside it for kVector.
bool StampIsFor(const PictureStamp& stamp, const std::string& path,
                std::string_view fingerprint, PictureQuality quality);

// Whether the picture at "path" is current for "fingerprint" drawn at
// "quality" (StateOfPicture says kCurrent) and its stamp's note is one this
// program writes. "*outcome" then receives the outcome the stamp kept,
// drawn and unchanged. Never throws.
bool PictureIsCurrentFor(const std::string& path, std::string_view fingerprint,
                         PictureQuality quality, PictureOutcome* outcome,
                         std::string_view sourceSha256 = {});

// Pictures of one drawing in script order, at "paths", their pedigrees'
// titles "titles": of two at one path the later is drawn over the
// earlier, which is then not there to be seen, whatever R said of it.
void MarkDrawnOver(const std::vector<std::string>& paths,
                   const std::vector<std::string>& titles,
                   std::vector<PictureOutcome>& pictures);

}  // namespace quillfern

#endif  // QUILLFERN_PICTURE_DRAWN_PICTURE_H_
