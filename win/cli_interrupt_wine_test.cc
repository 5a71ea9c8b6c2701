// quillfern-cli.exe --draw interrupted from its console under Wine, as by
// a user pressing Ctrl-C, while the stand-in Rscript.exe hangs in the first
// picture with a process of its own started. QUILLFERN_CLI_EXE names the
// program and QUILLFERN_STAND_IN_RSCRIPT the stand-in R.
// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/test_folder.h"
#include "win/wine_test_support.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;
using testing::Await;
using testing::FromEnvironment;
using testing::InstallStandInR;
using testing::ProcessesIn;

// This test shares the console with the program it interrupts; the event
// reaches every process of the console, this one too, at a time of its
// own, so the handler stays for the life of the test program.
BOOL WINAPI KeepRunning(DWORD event) { return event == CTRL_C_EVENT; }

// What a program writes to a pipe, read as it comes without ever blocking.
class PipeOutput {
 public:
  PipeOutput() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    CreatePipe(&read_, &write_, &inherited, 0);
    SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
  }
  ~PipeOutput() {
    CloseHandle(read_);
    CloseWriteEnd();
  }
  PipeOutput(const PipeOutput&) = delete;
  PipeOutput& operator=(const PipeOutput&) = delete;

  // The end the program writes to, to be inherited by it.
  HANDLE WriteEnd() const { return write_; }
  void CloseWriteEnd() {
    if (write_) CloseHandle(write_);
    write_ = nullptr;
  }

  // Everything written so far, without the CRs of Windows line ends.
  const std::string& Text() {
    DWORD available = 0;
    while (PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr) &&
           available > 0) {
      std::string bytes(available, '\0');
      DWORD count = 0;
      if (!ReadFile(read_, bytes.data(), available, &count, nullptr)) break;
      for (char c : bytes.substr(0, count))
        if (c != '\r') text_ += c;
    }
    return text_;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  std::string text_;
};

// A woman's record in a case file, with a profile.
std::string Woman(const std::string& name) {
  return "\"" + name +
         "\"\r\nReference\r\n15 (Consider dropouts)\r\nIdentifiler\r\n"
         "#FALSE#\r\n1 (Peak heights)\r\n1\r\n12\r\n1000\r\n";
}

std::wstring Quoted(const fs::path& path) {
  return L"\"" + path.native() + L"\"";
}

TEST(CliInterruptWineTest, CtrlCEndsRAndWritesTheReport) {
  const fs::path cli = FromEnvironment("QUILLFERN_CLI_EXE");
  const fs::path standIn = FromEnvironment("QUILLFERN_STAND_IN_RSCRIPT");
  if (cli.empty() || standIn.empty())
    GTEST_SKIP() << "QUILLFERN_CLI_EXE or QUILLFERN_STAND_IN_RSCRIPT unset";

  const TestFolder work;
  const fs::path r = work.path() / L"R" / L"bin";
  const fs::path rscript = InstallStandInR(standIn, r);
  std::ofstream(r / L"stand_in_r_mode.txt") << "hang\n";
  const fs::path cases = work.path() / L"Sager";
  fs::create_directories(cases);
  // A mother and her child, one pedigree.
  std::ofstream(cases / L"Moderskab 7.kvr", std::ios::binary)
      << "#Output from the kinship program\r\nCase export\r\n3.0.2\r\n"
         "\"Moderskab 7\"\r\n2\r\n"
      << Woman("Karen") << Woman("Sofie")
      << "Relations\r\nCommon to all hypotheses\r\n--\r\n1\r\n0\r\n1\r\n1\r\n"
         "Hypothesis\r\n\"H1: Karen er moren\"\r\n0\r\n0\r\n0\r\n";
  const fs::path out = work.path() / L"out";
  fs::create_directories(out);

  // A console of this test's own, as a console window gives the programs
  // started in it: the one Wine gives a program started without a
  // terminal takes no control events.
  FreeConsole();
  ASSERT_TRUE(AllocConsole()) << GetLastError();
  SetConsoleCtrlHandler(KeepRunning, TRUE);

  PipeOutput output;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, 0, &inherited,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = output.WriteEnd();
  startup.hStdError = output.WriteEnd();
  std::wstring command = Quoted(cli) + L" --draw --jobs 1 --rscript " +
                         Quoted(rscript) + L" -o " +
                         Quoted(out / L"Rcommands.R") + L" " + Quoted(cases);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, nullptr, &startup, &process))
      << GetLastError();
  CloseHandle(process.hThread);
  CloseHandle(nothing);
  output.CloseWriteEnd();

  // The progress line comes once R has started the picture, and with it
  // the process of its own.
  const bool drawing = Await([&] {
    return output.Text().find("drawing 1/1: Moderskab 7.kvr (1 picture)\n") !=
           std::string::npos;
  });
  EXPECT_TRUE(drawing) << output.Text();
  EXPECT_EQ(ProcessesIn(r).size(), 2u);

  if (drawing) {
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  }
  const bool ended = Await([&] {
    output.Text();
    return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
  });
  EXPECT_TRUE(ended) << "the command line did not end\n" << output.Text();
  if (!ended) TerminateProcess(process.hProcess, 1);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);

  EXPECT_EQ(status, 4u) << output.Text();
  const std::string& text = output.Text();
  EXPECT_NE(
      text.find("quillfern-cli: The drawing run was cancelled; R was ended.\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("report written to"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_regular_file(out / L"Rcommands.html"));
  const bool gone = Await([&] { return ProcessesIn(r).empty(); }, 20);
  EXPECT_TRUE(gone) << ProcessesIn(r, true).size() << " processes left";
}

}  // namespace
}  // namespace quillfern
