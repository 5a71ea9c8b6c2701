// A check of a case folder's pictures, months after they were drawn: is
// each picture the drawing of its case file as it is now, by what would
// draw it now? Draws nothing and changes nothing; R is asked at most where
// it finds its packages (answered from the cache when it can).
#ifndef QUILLFERN_REVIEW_FOLDER_CHECK_H_
#define QUILLFERN_REVIEW_FOLDER_CHECK_H_

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "picture/left_over.h"
#include "picture/picture_choice.h"
#include "picture/picture_fingerprint.h"

namespace quillfern {

struct CheckedPicture {
  // Where it lies: the picture folder (as ExpectedPicture::folder) and the
  // file's name there.
  std::string folder;
  std::string file;
  // The case it belongs to, or for a left-over picture lies beside
  // (CaseOutcome::path); empty when none.
  std::string casePath;
  PictureState state = PictureState::kMissing;
  // Why it is not current, for the user ("the case file changed since it
  // was drawn"); empty when it is.
  std::string reason;
};

struct FolderCheck {
  // False when the Kestrova package R would load is not found: then no
  // picture can be current, and "message" says what to install.
  bool packageFound = false;
  std::string message;
  // The Kestrova package's version that would draw now ("1.0.3"), when
  // found.
  std::string packageVersion;
  // Every picture the script draws, in its order, then every picture left
  // over (LeftOverPictures).
  std::vector<CheckedPicture> pictures;
  // The pictures left over, as LeftOverPictures found them.
  std::vector<LeftOverPicture> leftOver;
  // Pictures in each state, by PictureState's value.
  std::size_t counts[6] = {};
  // Every picture is current and none is left over.
  bool AllCurrent() const;
};

struct CheckOptions {
  // The Rscript whose packages would draw (empty: as the drawing run finds
  // it) and how the pictures would be drawn.
  std::string rscript;
  PictureChoice picture;
};

// Checks every picture of "batch", whose script RunBatch wrote to
// batch.scriptPath, against the fingerprint a drawing run with "options"
// would give it now, and says why each that is not current is not; then
// the pictures left over in its picture folders. A stale picture is
// explained by the first of: it is another picture's drawing; it was drawn
// from another case file, or from the case file's earlier bytes; it was
// drawn at another quality or size; by another version of the Kestrova
// package; else by another package or script text. Never throws.
FolderCheck CheckFolderPictures(const BatchResult& batch,
                                const CheckOptions& options,
                                const std::atomic<bool>* cancel = nullptr);

// The one-line summary: "All 6 pictures are current", "6 pictures: 4
// current, 1 stale, 1 missing; 2 pictures left over".
std::string FolderCheckSummary(const FolderCheck& check);

// A picture's path relative to the chosen folder "folder" (with "/"
// between names), or its whole path when it lies elsewhere.
std::string PicturePathInFolder(const std::string& folder,
                                const CheckedPicture& picture);

}  // namespace quillfern

#endif  // QUILLFERN_REVIEW_FOLDER_CHECK_H_
