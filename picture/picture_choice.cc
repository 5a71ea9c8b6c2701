#include "picture/picture_choice.h"

namespace quillfern {

std::string_view PictureQualityWord(PictureQuality quality) {
  switch (quality) {
    case PictureQuality::kPrint:
      return "print";
    case PictureQuality::kVector:
      return "svg";
    case PictureQuality::kScreen:
      break;
  }
  return "screen";
}

std::optional<PictureQuality> PictureQualityFromWord(std::string_view word) {
  for (const PictureQuality quality :
       {PictureQuality::kScreen, PictureQuality::kPrint,
        PictureQuality::kVector}) {
    if (word == PictureQualityWord(quality)) return quality;
  }
  return std::nullopt;
}

std::string_view PictureQualityLabel(PictureQuality quality) {
  switch (quality) {
    case PictureQuality::kPrint:
      return "Print (300 dpi)";
    case PictureQuality::kVector:
      return "Vector (SVG)";
    case PictureQuality::kScreen:
      break;
  }
  return "Screen";
}

std::string_view PictureSizeWord(const PictureChoice& choice) {
  return choice.fit ? "fit" : "script";
}

std::string PictureChoiceDigestText(const PictureChoice& choice) {
  std::string text = "picture ";
  text += PictureQualityWord(choice.quality);
  text += ' ';
  text += PictureSizeWord(choice);
  return text;
}

std::string VectorPicturePath(std::string_view pngPath) {
  std::string path(pngPath);
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (path.size() >= 4) {
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = lower(c);
    if (end == ".png") path.resize(path.size() - 4);
  }
  return path + ".svg";
}

}  // namespace quillfern
