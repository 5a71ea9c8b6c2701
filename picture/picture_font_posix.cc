// The pictures' font on Linux and other POSIX systems: DejaVu Sans from the
// Debian package fonts-dejavu-core, on which the program's package depends.
// It is the sans font most Linux desktops already draw with, covers the
// letters of every European language a case file may hold, and its regular
// and bold faces come in one small package.
#include <string_view>

#include "picture/picture_font.h"

namespace quillfern {
namespace {

// "text" for XML character data.
std::string Xml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

PictureFont PinnedPictureFont() {
  const std::string folder = "/usr/share/fonts/truetype/dejavu/";
  return {"DejaVu Sans",
          folder + "DejaVuSans.ttf",
          {folder + "DejaVuSans-Bold.ttf"},
          "the Debian package fonts-dejavu-core"};
}

std::string PictureFontConfig(const PictureFont& font,
                              const std::string& cacheFolder) {
  const std::string_view file = font.file;
  const std::size_t slash = file.find_last_of('/');
  const std::string folder(file.substr(0, slash == file.npos ? 0 : slash));
  std::string faces = "      <glob>" + Xml(font.file) + "</glob>\n";
  for (const std::string& face : font.otherFaces)
    faces += "      <glob>" + Xml(face) + "</glob>\n";
  return "<?xml version=\"1.0\"?>\n"
         "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
         "<!-- The drawing run's own: its pictures' font and nothing else. "
         "-->\n"
         "<fontconfig>\n"
         "  <dir>" +
         Xml(folder) +
         "</dir>\n"
         "  <cachedir>" +
         Xml(cacheFolder) +
         "</cachedir>\n"
         "  <selectfont>\n"
         "    <acceptfont>\n" +
         faces +
         "    </acceptfont>\n"
         "    <rejectfont><glob>*</glob></rejectfont>\n"
         "  </selectfont>\n"
         "  <match target=\"pattern\">\n"
         "    <edit name=\"family\" mode=\"assign\" binding=\"strong\">"
         "<string>" +
         Xml(font.name) +
         "</string></edit>\n"
         "  </match>\n"
         "  <match target=\"font\">\n"
         "    <test name=\"slant\" compare=\"eq\"><const>roman</const></test>\n"
         "    <test target=\"pattern\" name=\"slant\" compare=\"not_eq\">"
         "<const>roman</const></test>\n"
         "    <edit name=\"matrix\" mode=\"assign\"><times><name>matrix</name>"
         "<matrix><double>1</double><double>0.2</double><double>0</double>"
         "<double>1</double></matrix></times></edit>\n"
         "    <edit name=\"slant\" mode=\"assign\"><const>oblique</const>"
         "</edit>\n"
         "  </match>\n"
         "  <match target=\"font\">\n"
         "    <edit name=\"antialias\" mode=\"assign\"><bool>true</bool>"
         "</edit>\n"
         "    <edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>\n"
         "    <edit name=\"hintstyle\" "
         "mode=\"assign\"><const>hintslight</const>"
         "</edit>\n"
         "    <edit name=\"rgba\" mode=\"assign\"><const>none</const></edit>\n"
         "    <edit name=\"lcdfilter\" mode=\"assign\"><const>lcdnone</const>"
         "</edit>\n"
         "    <edit name=\"embeddedbitmap\" mode=\"assign\"><bool>false</bool>"
         "</edit>\n"
         "  </match>\n"
         "</fontconfig>\n";
}

}  // namespace quillfern
