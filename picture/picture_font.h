// The one font every picture is drawn with. R draws text with whatever font
// the system gives for the family it asks for, so a font installed or a
// user's font settings changed would change every picture, and with it the
// sizes a picture is fitted to. The drawing run therefore names its font
// and hands R only that font; the font's file is part of what makes a
// picture current and of what the run's provenance names.
#ifndef QUILLFERN_PICTURE_PICTURE_FONT_H_
#define QUILLFERN_PICTURE_PICTURE_FONT_H_

#include <string>
#include <vector>

namespace quillfern {

struct PictureFont {
  std::string name;  // the family, e.g. "DejaVu Sans"
  // Its regular face's file (the program's byte form); further faces the
  // pictures use (bold titles).
  std::string file;
  std::vector<std::string> otherFaces;
  // Where it comes from, for a message when it is missing: on Linux the
  // Debian package that installs it.
  std::string origin;
};

// The font of this platform: on Linux DejaVu Sans of the Debian package
// fonts-dejavu-core, on Windows Arial, which every Windows has. One
// implementation per platform: picture_font_posix.cc,
// picture_font_windows.cc.
PictureFont PinnedPictureFont();

// What a picture's fingerprint and the run's provenance say of the font:
// "DejaVu Sans, DejaVuSans.ttf SHA-256 <64 hex digits>", the SHA-256 that of
// the regular face's file; "DejaVu Sans, DejaVuSans.ttf missing" where the
// file cannot be read. Reads the file once. Never throws.
std::string PictureFontText(const PictureFont& font);

// A fontconfig file that offers R only the font's faces, whatever family R
// asks for, with the same rendering settings on every machine (neither the
// machine's other fonts nor the user's fontconfig settings count); its
// cache goes to "cacheFolder". Italics are slanted from the regular face.
// Empty where the platform draws without fontconfig (Windows).
std::string PictureFontConfig(const PictureFont& font,
                              const std::string& cacheFolder);

}  // namespace quillfern

#endif  // QUILLFERN_PICTURE_PICTURE_FONT_H_
