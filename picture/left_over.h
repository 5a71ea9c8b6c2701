// Pictures left over in a run's picture folders: PNG and SVG files that no
// pedigree or family of any case names any more, as when a pedigree was
// renamed in the kinship program and the next run drew the new name beside
// the old one. They are found and named, never deleted: only the lab knows
// whether an old picture is still wanted.
#ifndef QUILLFERN_PICTURE_LEFT_OVER_H_
#define QUILLFERN_PICTURE_LEFT_OVER_H_

#include <string>
#include <vector>

#include "batch/batch_run.h"

namespace quillfern {

struct LeftOverPicture {
  std::string folder;  // the picture folder, as ExpectedPicture::folder
  std::string file;    // its name there
  // The case it lies beside (its CaseOutcome::path): the case whose
  // picture folder it is, or whose pictures' names it begins with, or
  // that its stamp names; empty when none of the run's cases.
  std::string casePath;
  // Its folder is a DVI case's own: it belongs to no family any more.
  bool dvi = false;
};

// Every PNG and SVG file (of any case of the ending) in the picture
// folders of "batch"'s pictures that none of its pictures names, nor the
// vector version of one; by folder in the script's order, then by name.
// Folders that cannot be read are passed over. Reads only the files it
// cannot place by name. Never throws.
std::vector<LeftOverPicture> LeftOverPictures(const BatchResult& batch);

// For the dialogs' status line and the summaries, one clause per folder:
// "2 pictures in Pedigree plots belong to no pedigree of the case any
// more", "1 picture in Case 7 - Pedigrees belongs to no family of the case
// any more", joined by "; ". Empty when there are none.
std::string LeftOverText(const std::vector<LeftOverPicture>& leftOver);

}  // namespace quillfern

#endif  // QUILLFERN_PICTURE_LEFT_OVER_H_
