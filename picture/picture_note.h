// The note a picture's stamp carries: what became of the picture beyond its
// being drawn, so that a later run that finds the picture current tells
// the same outcome without drawing it again.
#ifndef QUILLFERN_PICTURE_PICTURE_NOTE_H_
#define QUILLFERN_PICTURE_PICTURE_NOTE_H_

#include <string>
#include <string_view>

#include "picture/picture_outcome.h"

namespace quillfern {

// A refusal by the package, then the account (persons drawn apart or left
// out, placeholders), the picture's size and resolution, what the
// legibility check found and the labels concerned, each item after a ";".
// Texts are in hex, so that the note is one line of printable ASCII. A
// note too long for the stamp (kLongestNote) leaves the picture
// unstamped, to be drawn again.
std::string PictureNote(const PictureOutcome& picture);

// Fills "*picture" from a note PictureNote wrote; false, with "*picture"
// in part filled, when the note is not one it writes.
bool ReadPictureNote(std::string_view note, PictureOutcome* picture);

}  // namespace quillfern

#endif  // QUILLFERN_PICTURE_PICTURE_NOTE_H_
