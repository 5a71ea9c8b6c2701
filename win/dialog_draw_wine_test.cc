// quillfern.exe's "Draw pictures" end to end under Wine, with the stand-in
// Rscript.exe on the PATH: the program runs as a process of its own and is
// driven from outside through its controls' identifiers only, as a user or
// an accessibility tool would. QUILLFERN_EXE names the program and
// QUILLFERN_STAND_IN_RSCRIPT the stand-in R.
// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "win/wine_test_support.h"

namespace {

namespace fs = std::filesystem;
using quillfern::testing::Await;
using quillfern::testing::FromEnvironment;

constexpr int kFolderBox = 1003;
constexpr int kDrawPictures = 1007;
constexpr int kStatusLine = 1008;

struct Search {
  DWORD process;
  int id;
  HWND except;
  HWND found;
};

// A visible top-level window of "process" other than "except" with a
// control "id" (any, for 0).
HWND WindowOf(DWORD process, int id, HWND except = nullptr) {
  Search search{process, id, except, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search->process || window == search->except ||
            !IsWindowVisible(window) ||
            (search->id != 0 && !GetDlgItem(window, search->id))) {
          return TRUE;
        }
        search->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring Text(HWND window) {
  wchar_t text[1024] = L"";
  GetWindowTextW(window, text, 1024);
  return text;
}

TEST(DialogDrawWineTest, DrawPicturesDrawsEveryPictureWithRFromThePath) {
  const fs::path program = FromEnvironment("QUILLFERN_EXE");
  const fs::path standIn = FromEnvironment("QUILLFERN_STAND_IN_RSCRIPT");
  if (program.empty() || standIn.empty())
    GTEST_SKIP() << "QUILLFERN_EXE or QUILLFERN_STAND_IN_RSCRIPT unset";

  const fs::path work =
      fs::temp_directory_path() /
      (L"quillfern dialog " + std::to_wstring(GetCurrentProcessId()));
  fs::remove_all(work);
  const fs::path r = work / L"R" / L"bin";
  quillfern::testing::InstallStandInR(standIn, r);
  const fs::path cases = work / L"Saker \u00d8";
  fs::create_directories(cases);
  // An ordinary case with two pedigrees, under a name outside ASCII.
  std::ofstream(cases / L"\u0141\u00f3d\u017a 2024.kvr", std::ios::binary)
      << "#Output from the kinship program\nCase export\n3.0.2\n"
         "\"Sprawa 2024\"\n3\n"
         "\"Halina\"\nReference\n15 (Consider dropouts)\nIdentifiler\n"
         "#FALSE#\n1 (Peak heights)\n1\n12\n1200\n"
         "\"Jan\"\nReference\n15 (Consider dropouts)\nIdentifiler\n"
         "#TRUE#\n1 (Peak heights)\n1\n12\n1100\n"
         "\"Piotr\"\nReference\n15 (Consider dropouts)\nIdentifiler\n"
         "#TRUE#\n1 (Peak heights)\n1\n15\n900\n"
         "Relations\nCommon to all hypotheses\n--\n1\n0\n1\n2\n"
         "Hypothesis\n\"H1: Ojciec\"\n0\n0\n1\n2 (Direct)\n1\n"
         "Hypothesis\n\"H2: Obcy\"\n0\n0\n0\n";

  // R only on the PATH; the report the run opens at its end goes nowhere,
  // no browser being wanted here.
  wchar_t path[32768] = L"";
  GetEnvironmentVariableW(L"PATH", path, 32768);
  SetEnvironmentVariableW(L"PATH", (r.wstring() + L";" + path).c_str());
  SetEnvironmentVariableW(
      L"WINEDLLOVERRIDES",
      L"mscoree,mshtml,winemenubuilder.exe,winebrowser.exe=");

  // The folder as the desktop's "Open with" or a shortcut gives it.
  std::wstring command =
      L"\"" + program.wstring() + L"\" \"" + cases.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                             0, nullptr, nullptr, &startup, &process));
  CloseHandle(process.hThread);

  HWND dialog = nullptr;
  ASSERT_TRUE(Await([&] {
    dialog = WindowOf(process.dwProcessId, kDrawPictures);
    return dialog != nullptr;
  })) << "no dialog";
  // An edit box's text is its own, asked for with a message from outside.
  wchar_t folder[1024] = L"";
  SendMessageW(GetDlgItem(dialog, kFolderBox), WM_GETTEXT, 1024,
               reinterpret_cast<LPARAM>(folder));
  EXPECT_EQ(std::wstring(folder), cases.wstring());
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kDrawPictures, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, kDrawPictures)));

  // First the message box saying what is about to happen (OK), then the
  // save dialog, which offers Rcommands.R in the case folder (Save).
  HWND box = nullptr;
  ASSERT_TRUE(Await([&] {
    box = WindowOf(process.dwProcessId, IDOK, dialog);
    return box != nullptr;
  })) << "no message box";
  EXPECT_NE(Text(GetDlgItem(box, 0xFFFF)).find(L"This will create an R-script"),
            std::wstring::npos);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  HWND save = nullptr;
  ASSERT_TRUE(Await([&] {
    save = WindowOf(process.dwProcessId, IDOK, dialog);
    return save != nullptr && save != box;
  })) << "no save dialog";
  PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(save, IDOK)));

  const fs::path pictures = cases / L"Pedigree plots";
  const fs::path first =
      pictures / L"\u0141\u00f3d\u017a 2024 - H1- Ojciec.png";
  const fs::path second = pictures / L"\u0141\u00f3d\u017a 2024 - H2- Obcy.png";
  // The status line tells the run's outcome once it has ended.
  std::wstring status;
  EXPECT_TRUE(Await([&] {
    status = Text(GetDlgItem(dialog, kStatusLine));
    return status.find(L" drawn") != std::wstring::npos;
  })) << "the run did not end";
  // The line is broken to the control's width: read as one.
  for (std::size_t at = status.find(L"\r\n"); at != std::wstring::npos;
       at = status.find(L"\r\n", at))
    status.replace(at, 2, L" ");
  EXPECT_EQ(status.substr(0, status.find(L" Script saved")),
            L"1 of 1 files converted. 2 of 2 pictures drawn.");
  EXPECT_TRUE(fs::is_regular_file(first));
  EXPECT_TRUE(fs::is_regular_file(second));
  EXPECT_TRUE(fs::is_regular_file(cases / L"Rcommands.R"));
  EXPECT_TRUE(fs::is_regular_file(cases / L"Rcommands.html"));
  EXPECT_TRUE(IsWindowEnabled(dialog));

  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hProcess);
  std::error_code ec;
  fs::remove_all(work, ec);
}

}  // namespace
