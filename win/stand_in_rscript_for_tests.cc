// A stand-in for R's Rscript.exe in the tests under Wine, where R for
// Windows cannot be installed. It does for a drawing run what R with the
// driver does, and nothing else:
//   Rscript.exe DRIVER KEEP-GOING-FILE SCRIPT QUALITY SIZE [ask [TOKEN]]
// With "ask", SCRIPT is the script's header, and the stand-in then asks for
// each further file to read ("next"), named on a line of its standard
// input, until "end" (or "idle": it is never kept for another run). It reads SCRIPT line by line and follows only the lines
// the command script writes at their start: "mainDir <- ...", "subDir <- ...",
// "dir.create(file.path(mainDir, subDir)...", "setwd(file.path(mainDir,
// subDir))", "png(...)" and "dev.off()". Every png() writes a real PNG file
// under the name png() would give it, relative to the folder set last, and
// the driver's "@quillfern" lines go to the standard output as R's would.
//
// A file "stand_in_r_mode.txt" beside the program tells it to behave
// otherwise, by its first line:
//   refuse TEXT       refuse the pedigree of every picture whose name holds
//                     TEXT (reported as drawn as its persons)
//   fail              stop with an error in the first picture (status 1)
//   package-missing   the Kestrova package does not load (status 3)
//   hang              start a copy of itself that never ends either,
//                     start the first picture, then never end
// The standard error names the program, so that a test sees which R ran.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(
      CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), size);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                       static_cast<int>(wide.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// Written unconverted, as R writes them: the calling program reads bytes.
void Write(DWORD stream, const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()),
            &written, nullptr);
}

std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex = "x";
  for (unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

void Tell(const std::string& line) {
  Write(STD_OUTPUT_HANDLE, "@quillfern " + line + " \n");
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// The first R string literal of "line" after "from", UTF-8: "\\", "\"",
// "\uXXXX" and "\U{X...}" undone.
std::string FirstString(const std::string& line, std::size_t from) {
  std::size_t i = line.find('"', from);
  std::string text;
  if (i == std::string::npos) return text;
  for (++i; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\' || i + 1 >= line.size()) {
      text += line[i];
      continue;
    }
    const char escape = line[++i];
    if (escape == 'u' || escape == 'U') {
      std::string digits;
      if (i + 1 < line.size() && line[i + 1] == '{') {
        const std::size_t close = line.find('}', i);
        digits = line.substr(i + 2, close - i - 2);
        i = close;
      } else {
        digits = line.substr(i + 1, escape == 'u' ? 4 : 8);
        i += digits.size();
      }
      AppendUtf8(static_cast<char32_t>(std::stoul(digits, nullptr, 16)), text);
    } else {
      text += escape;
    }
  }
  return text;
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void AppendBigEndian(std::uint32_t value, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xff);
}

void AppendChunk(const char* type, const std::string& data, std::string& out) {
  AppendBigEndian(static_cast<std::uint32_t>(data.size()), out);
  const std::string typed = type + data;
  out += typed;
  AppendBigEndian(Crc32(typed), out);
}

// A grey picture with a dark frame, 100 by 90 pixels, 8-bit grey, its
// image data one stored (uncompressed) deflate block.
std::string Png() {
  constexpr int kWidth = 100, kHeight = 90;
  std::string raw;
  for (int y = 0; y < kHeight; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < kWidth; ++x) {
      const bool frame = x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2;
      raw += static_cast<char>(frame ? 0x30 : 0xe0);
    }
  }
  std::string header;
  AppendBigEndian(kWidth, header);
  AppendBigEndian(kHeight, header);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
  std::string zlib = "\x78\x01";
  zlib += '\x01';  // the last block, stored
  const auto length = static_cast<std::uint16_t>(raw.size());
  zlib += static_cast<char>(length & 0xff);
  zlib += static_cast<char>(length >> 8);
  zlib += static_cast<char>(~length & 0xff);
  zlib += static_cast<char>((~length >> 8) & 0xff);
  zlib += raw;
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  AppendBigEndian((b << 16) | a, zlib);
  std::string png = "\x89PNG\r\n\x1a\n";
  AppendChunk("IHDR", header, png);
  AppendChunk("IDAT", zlib, png);
  AppendChunk("IEND", "", png);
  return png;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool StartsWith(const std::string& line, const char* start) {
  return line.rfind(start, 0) == 0;
}

// Starts this program again with "hang-child" and leaves it running.
void StartHangingChild(const fs::path& self) {
  std::wstring command = L"\"" + self.wstring() + L"\" hang-child";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                     nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

int Run(const std::vector<std::wstring>& arguments) {
  wchar_t selfName[MAX_PATH * 4];
  const DWORD selfLength = GetModuleFileNameW(nullptr, selfName, MAX_PATH * 4);
  const fs::path self(std::wstring(selfName, selfLength));
  if (arguments.size() == 2 && arguments[1] == L"hang-child") {
    Sleep(INFINITE);
  }
  // Asked where R looks for packages: the folders R_LIBS names, as R would.
  if (arguments.size() == 3 && arguments[1] == L"-e") {
    const wchar_t* libraries = _wgetenv(L"R_LIBS");
    std::wstringstream folders(libraries ? libraries : L"");
    for (std::wstring folder; std::getline(folders, folder, L';');) {
      if (!folder.empty())
        Write(STD_OUTPUT_HANDLE,
              "@quillfern-library lib " + Hex(Utf8(folder)) + "\n");
    }
    Write(STD_OUTPUT_HANDLE, "@quillfern-library end\n");
    return 0;
  }
  Write(STD_ERROR_HANDLE, "stand-in R at " + Utf8(self.wstring()) + "\n");
  // The picture's quality and size are the driver's business: the
  // stand-in draws every picture the same.
  // A token after "ask" offers to keep the process for another run; the
  // stand-in is never kept: it takes "idle" for "end".
  const bool asks = (arguments.size() == 7 || arguments.size() == 8) &&
                    arguments[6] == L"ask";
  if (arguments.size() != 6 && !asks) {
    Write(STD_ERROR_HANDLE,
          "usage: Rscript.exe DRIVER KEEP-GOING SCRIPT QUALITY SIZE "
          "[ask [TOKEN]]\n");
    return 2;
  }

  std::string mode = ReadFile(self.parent_path() / L"stand_in_r_mode.txt");
  mode = mode.substr(0, mode.find_first_of("\r\n"));
  if (mode == "package-missing") {
    Write(STD_ERROR_HANDLE, "there is no package called 'Kestrova'\n");
    Tell("package-missing");
    return 3;
  }
  const std::string refuse =
      StartsWith(mode, "refuse ") ? mode.substr(7) : std::string();

  std::string mainDir, subDir, picture;
  fs::path folder = fs::current_path();
  bool open = false;
  std::ifstream script;
  // The next file to read: SCRIPT, then with "ask" each one named on the
  // standard input.
  bool first = true;
  const auto next = [&]() -> bool {
    if (first) {
      first = false;
      script.open(fs::path(arguments[3]));
      return static_cast<bool>(script);
    }
    if (!asks) return false;
    Tell("next");
    std::string name;
    char c = 0;
    DWORD got = 0;
    while (::ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) &&
           got == 1 && c != '\n') {
      name += c;
    }
    if (name.size() < 3 || name.substr(name.size() - 2) != ".R" ||
        name.find_first_of("/\\:") != std::string::npos)
      return false;
    script.close();
    script.clear();
    script.open(fs::path(arguments[3]).parent_path() / Wide(name));
    return static_cast<bool>(script);
  };
  if (!next()) {
    Tell("error " + Hex("cannot open the script"));
    return 1;
  }
  for (std::string line;;) {
    if (!std::getline(script, line)) {
      if (next()) continue;
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StartsWith(line, "mainDir <- ")) {
      mainDir = FirstString(line, 0);
    } else if (StartsWith(line, "subDir <- ")) {
      subDir = FirstString(line, 0);
    } else if (StartsWith(line, "dir.create(file.path(mainDir, subDir)")) {
      std::error_code ec;
      fs::create_directory(fs::path(Wide(mainDir)) / Wide(subDir), ec);
    } else if (StartsWith(line, "setwd(file.path(mainDir, subDir))")) {
      folder = fs::path(Wide(mainDir)) / Wide(subDir);
    } else if (StartsWith(line, "png(")) {
      picture = FirstString(line, 0);
      for (std::size_t at = picture.find("%%"); at != std::string::npos;
           at = picture.find("%%", at + 1)) {
        picture.erase(at, 1);
      }
      // The copy runs before the picture is told of, so that a caller who
      // cancels once it starts has two processes to end.
      if (mode == "hang") StartHangingChild(self);
      const std::u8string path = (folder / Wide(picture)).u8string();
      Tell("start " + Hex(picture) + " " +
           Hex(std::string(path.begin(), path.end())));
      open = true;
      if (mode == "hang") Sleep(INFINITE);
      if (mode == "fail") {
        const std::string message = "stand-in failure drawing " + picture;
        Write(STD_ERROR_HANDLE, "Error in plot(ped1): " + message + "\n");
        Tell("error " + Hex(message));
        return 1;
      }
      if (!refuse.empty() && picture.find(refuse) != std::string::npos) {
        Tell("refused persons " + Hex("The pedigree has no links."));
      }
      std::ofstream(folder / Wide(picture), std::ios::binary) << Png();
    } else if (StartsWith(line, "dev.off()") && open) {
      std::error_code ec;
      Tell(std::string("done ") +
           (fs::is_regular_file(folder / Wide(picture), ec) ? "1" : "0"));
      open = false;
    }
  }
  Tell("end");
  return 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (list == nullptr) return 2;
  const std::vector<std::wstring> arguments(list, list + count);
  LocalFree(list);
  try {
    return Run(arguments);
  } catch (const std::exception& e) {
    Write(STD_ERROR_HANDLE,
          std::string("stand-in R failed: ") + e.what() + "\n");
    return 1;
  }
}
