// How the drawing run draws each picture: at what quality and at what
// size. The command script always asks for 500 x 450 pixels; these are the
// drawing run's own choices, made by the front ends.
#ifndef QUILLFERN_PICTURE_PICTURE_CHOICE_H_
#define QUILLFERN_PICTURE_PICTURE_CHOICE_H_

#include <optional>
#include <string>
#include <string_view>

namespace quillfern {

enum class PictureQuality {
  kScreen,  // a PNG at 72 dpi, as the script asks for it
  kPrint,   // the same picture, same layout, as a PNG at 300 dpi
  kVector,  // the screen PNG, and beside it the same picture as SVG
};

// In the order the dialogs list them.
inline constexpr PictureQuality kPictureQualities[] = {
    PictureQuality::kScreen, PictureQuality::kPrint, PictureQuality::kVector};

struct PictureChoice {
  PictureQuality quality = PictureQuality::kScreen;
  // Each picture is made large enough for its pedigree's labels (never
  // smaller than the script's size); else the script's size.
  bool fit = true;

  friend bool operator==(const PictureChoice&, const PictureChoice&) = default;
};

// The word the command line and the R package use: "screen", "print",
// "svg"; and back (nullopt for any other word).
std::string_view PictureQualityWord(PictureQuality quality);
std::optional<PictureQuality> PictureQualityFromWord(std::string_view word);

// What the dialogs offer: "Screen", "Print (300 dpi)", "Vector (SVG)".
std::string_view PictureQualityLabel(PictureQuality quality);

// The words the drawing driver is given: the quality's word, then "fit" or
// "script".
std::string_view PictureSizeWord(const PictureChoice& choice);

// What of the choice decides a picture's pixels, for its fingerprint.
std::string PictureChoiceDigestText(const PictureChoice& choice);

// Where the vector version of the picture at "pngPath" is written: the
// same path with ".svg" in place of ".png" (of any case), or with ".svg"
// added when the name does not end in ".png".
std::string VectorPicturePath(std::string_view pngPath);

}  // namespace quillfern

#endif  // QUILLFERN_PICTURE_PICTURE_CHOICE_H_
