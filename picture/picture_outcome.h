// What became of one picture of a drawing: the one record of a picture's
// outcome, filled from R's account as it draws, kept in the picture's
// stamp (picture_note.h) and read back from it when the picture is current.
#ifndef QUILLFERN_PICTURE_PICTURE_OUTCOME_H_
#define QUILLFERN_PICTURE_PICTURE_OUTCOME_H_

#include <string>
#include <string_view>
#include <vector>

namespace quillfern {

// A parent the package adds to a person of whom the pedigree gives only
// the other parent.
struct PlaceholderParent {
  std::string label;    // as the package draws it: "added 1", "added 2", ...
  bool father = false;  // the placeholder father; else mother
  std::string child;
};

// One png() call of the script, in script order: the n-th entry belongs to
// the n-th expected picture of the batch run (cases in listing order, each
// case's pictures in order).
struct PictureOutcome {
  std::string file;      // the picture's file name, as png() writes it
  bool drawn = false;    // the PNG file was closed by dev.off()
  bool refused = false;  // the package refused it; drawn by the keep-going way
  std::string reason;    // R's reason for a refusal
  // How a refused pedigree was drawn instead: true, as its persons without
  // links; false, as the reason in words.
  bool personsOnly = false;
  std::string error;  // an R error in this picture's statements, if any
  // The picture was current, so it was not drawn again (drawn is true:
  // the file is there).
  bool unchanged = false;
  // Persons of the pedigree with neither a parent nor a child, whom the
  // package does not draw: drawn apart beside the family, or, where that
  // could not be done (no room, a refused pedigree), left out of the
  // picture.
  std::vector<std::string> drawnApart;
  std::vector<std::string> leftOut;
  std::vector<PlaceholderParent> placeholders;
  // A DVI family whose second pedigree names its missing person in no
  // relation: the missing person the script appends is no part of the
  // family, and is not drawn.
  bool noMissingPerson = false;
  // How every account of such a picture says so.
  static constexpr std::string_view kNoMissingPersonText =
      "the family's second pedigree names no missing person";
  // Some of the account was left out, past what a run keeps of it.
  bool accountCut = false;
  // The picture's size in pixels at 72 dpi (a print picture has as many
  // more as its resolution asks), when R told it; else 0.
  int width = 0;
  int height = 0;
  // The legibility check: labels cut by the edge of the region they are
  // drawn in, labels that overlap another; and the labels concerned (as
  // far as a run keeps them). -1 when the picture was not checked.
  int cutLabels = -1;
  int overlappingLabels = -1;
  std::vector<std::string> illegible;
  // Drawn for print: at 300 dpi, or less where a picture would otherwise
  // pass 36 million pixels; "dpi" is the resolution R told (0 when it did
  // not).
  bool print = false;
  int dpi = 0;
  // Where the vector version of the picture was written, when it was.
  std::string vectorFile;
};

}  // namespace quillfern

#endif  // QUILLFERN_PICTURE_PICTURE_OUTCOME_H_
