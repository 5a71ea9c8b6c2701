// The pictures' font on Windows: Arial, which every Windows has, named
// explicitly so that R's choice for its "sans" family cannot change it.
#include <windows.h>

#include <filesystem>

#include "os/path_bytes.h"
#include "picture/picture_font.h"

namespace quillfern {

PictureFont PinnedPictureFont() {
  wchar_t windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  const std::filesystem::path folder =
      std::filesystem::path(length > 0 && length < MAX_PATH
                                ? std::wstring(windows, length)
                                : std::wstring(L"C:\\Windows")) /
      L"Fonts";
  return {"Arial",
          BytesFromPath(folder / L"arial.ttf"),
          {BytesFromPath(folder / L"arialbd.ttf")},
          "Windows"};
}

// R draws PNG pictures on Windows with the system's own fonts, named in
// the driver: no fontconfig file.
std::string PictureFontConfig(const PictureFont&, const std::string&) {
  return {};
}

}  // namespace quillfern
