#include <windows.h>

#include <atomic>
#include <cwchar>
#include <string>
#include <utility>

#include "os/path_bytes.h"
#include "os/subprocess.h"

namespace quillfern {

namespace {

// One end of a pipe from the child, read with overlapped I/O so that both
// streams can be waited for at once, with a timeout.
struct Stream {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  bool pending = false;
  char buffer[16384];
};

// Closes a pipe end used with overlapped I/O ("end" is a Stream or an
// InputPipe): an operation under way is cancelled and waited for first, as
// the system may still write into its buffer until it has ended.
template <typename End>
void CloseOverlapped(End& end) {
  if (end.pipe != INVALID_HANDLE_VALUE) {
    if (end.pending) {
      CancelIoEx(end.pipe, &end.overlapped);
      DWORD ignored = 0;
      GetOverlappedResult(end.pipe, &end.overlapped, &ignored, TRUE);
      end.pending = false;
    }
    CloseHandle(end.pipe);
    end.pipe = INVALID_HANDLE_VALUE;
  }
  if (end.overlapped.hEvent) CloseHandle(end.overlapped.hEvent);
  end.overlapped.hEvent = nullptr;
}

void CloseStream(Stream& stream) { CloseOverlapped(stream); }

std::string LastErrorText(DWORD code = GetLastError()) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length ? std::string(text, length)
                               : "system error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' ||
          message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

// Makes "*pipe" our end of a new pipe, read ("inbound") or written, with
// "*event" for its overlapped I/O; "*childEnd" is the inheritable other end
// for the child.
bool MakePipeEnds(bool inbound, DWORD size, HANDLE* pipe, HANDLE* event,
                  HANDLE* childEnd) {
  static std::atomic<unsigned> counter{0};
  const std::wstring name = L"\\\\.\\pipe\\quillfern-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter++);
  *pipe =
      CreateNamedPipeW(name.c_str(),
                       (inbound ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) |
                           FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                       1, inbound ? 0 : size, inbound ? size : 0, 0, nullptr);
  if (*pipe == INVALID_HANDLE_VALUE) return false;
  *event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!*event) return false;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  *childEnd = CreateFileW(name.c_str(), inbound ? GENERIC_WRITE : GENERIC_READ,
                          0, &inherit, OPEN_EXISTING, 0, nullptr);
  return *childEnd != INVALID_HANDLE_VALUE;
}

// Makes "stream" the reading end of a new pipe; "*childEnd" is the
// inheritable writing end for the child.
bool MakePipe(Stream& stream, HANDLE* childEnd) {
  return MakePipeEnds(true, sizeof stream.buffer, &stream.pipe,
                      &stream.overlapped.hEvent, childEnd);
}

// The writing end of the child's standard input, written with overlapped
// I/O so that a child that does not read never holds the writer up.
struct InputPipe {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  bool pending = false;
  std::string writing;  // the bytes of the write under way
  std::string queued;   // what waits for it to finish
};

void CloseInput(InputPipe& input) {
  CloseOverlapped(input);
  input.writing.clear();
  input.queued.clear();
}

// Finishes a write that is done and starts the next, never waiting.
void Send(InputPipe& input) {
  while (input.pipe != INVALID_HANDLE_VALUE) {
    if (input.pending) {
      DWORD count = 0;
      if (!GetOverlappedResult(input.pipe, &input.overlapped, &count, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_OPERATION_ABORTED) {
          // The thread that started the write has ended, which cancels
          // it (a process kept from one run to the next outlives the
          // run's thread): what it did not write is written again.
          input.pending = false;
          input.writing.erase(0, count);
          continue;
        }
        if (error != ERROR_IO_INCOMPLETE) CloseInput(input);
        return;
      }
      input.pending = false;
      input.writing.erase(0, count);
    }
    if (input.writing.empty()) input.writing.swap(input.queued);
    if (input.writing.empty()) return;
    if (!WriteFile(input.pipe, input.writing.data(),
                   static_cast<DWORD>(input.writing.size()), nullptr,
                   &input.overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
      CloseInput(input);
      return;
    }
    input.pending = true;
  }
}

// One argument as the C run-time of the child splits its command line.
void AppendQuoted(const std::wstring& argument, std::wstring& line) {
  if (!argument.empty() &&
      argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Starts a read on "stream" unless one is waiting; closes the stream at
// its end.
void StartRead(Stream& stream) {
  if (stream.pipe == INVALID_HANDLE_VALUE || stream.pending) return;
  if (ReadFile(stream.pipe, stream.buffer, sizeof stream.buffer, nullptr,
               &stream.overlapped) ||
      GetLastError() == ERROR_IO_PENDING) {
    stream.pending = true;
  } else {
    CloseStream(stream);
  }
}

// Takes a finished read's bytes; leaves an unfinished one waiting.
void FinishRead(Stream& stream, std::string* text) {
  if (!stream.pending) return;
  DWORD count = 0;
  if (GetOverlappedResult(stream.pipe, &stream.overlapped, &count, FALSE)) {
    stream.pending = false;
    text->append(stream.buffer, count);
  } else if (GetLastError() == ERROR_OPERATION_ABORTED) {
    // Cancelled by the end of the thread that started it: the stream is
    // not at its end, and the next Read() reads again.
    stream.pending = false;
    text->append(stream.buffer, count);
  } else if (GetLastError() != ERROR_IO_INCOMPLETE) {
    stream.pending = false;
    CloseStream(stream);
  }
}

}  // namespace

struct Subprocess::State {
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  DWORD id = 0;
  bool reaped = false;
  int status = -1;
  Stream out;
  Stream err;
  InputPipe in;
  std::vector<std::string> environment;  // "NAME=value" for the child
};

namespace {

// This process's environment block with each variable of "changes"
// replaced (names compared as Windows does, without regard to case).
std::wstring EnvironmentBlock(const std::vector<std::string>& changes) {
  std::vector<std::wstring> wide;
  for (const std::string& change : changes)
    wide.push_back(PathFromBytes(change).wstring());
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; entry && *entry;
       entry += std::wcslen(entry) + 1) {
    const std::wstring_view variable(entry);
    bool replaced = false;
    for (const std::wstring& change : wide) {
      const std::size_t name = change.find(L'=') + 1;
      replaced = replaced ||
                 (variable.size() >= name &&
                  CompareStringOrdinal(variable.data(), static_cast<int>(name),
                                       change.data(), static_cast<int>(name),
                                       TRUE) == CSTR_EQUAL);
    }
    if (!replaced) {
      block.append(variable);
      block += L'\0';
    }
  }
  if (strings) FreeEnvironmentStringsW(strings);
  for (const std::wstring& change : wide) {
    block += change;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

}  // namespace

Subprocess::Subprocess() : state_(std::make_unique<State>()) {}

void Subprocess::SetEnvironment(std::vector<std::string> changes) {
  state_->environment = std::move(changes);
}

Subprocess::~Subprocess() {
  if (state_->process && !state_->reaped) {
    Kill();
    Wait();
  }
  CloseStream(state_->out);
  CloseStream(state_->err);
  CloseInput(state_->in);
  if (state_->process) CloseHandle(state_->process);
  // Closing the job ends whatever is still in it.
  if (state_->job) CloseHandle(state_->job);
}

bool Subprocess::Start(const std::string& program,
                       const std::vector<std::string>& arguments,
                       std::string* error, Input input) {
  HANDLE childOut = INVALID_HANDLE_VALUE;
  HANDLE childErr = INVALID_HANDLE_VALUE;
  HANDLE childIn = INVALID_HANDLE_VALUE;
  const auto closeChildEnds = [&] {
    for (HANDLE h : {childOut, childErr, childIn}) {
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  };
  if (!MakePipe(state_->out, &childOut) || !MakePipe(state_->err, &childErr)) {
    *error = LastErrorText();
    closeChildEnds();
    return false;
  }
  if (input == Input::kWritten) {
    if (!MakePipeEnds(false, 16384, &state_->in.pipe,
                      &state_->in.overlapped.hEvent, &childIn)) {
      *error = LastErrorText();
      closeChildEnds();
      return false;
    }
  } else {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    childIn =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
  }

  // The child inherits these three handles and no other.
  HANDLE inherited[3] = {childIn, childOut, childErr};
  const DWORD inheritedCount = childIn == INVALID_HANDLE_VALUE ? 2 : 3;
  HANDLE* inheritedList =
      childIn == INVALID_HANDLE_VALUE ? inherited + 1 : inherited;
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string attributeBytes(size, '\0');
  auto* attributes =
      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
  const bool haveList =
      InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
      UpdateProcThreadAttribute(
          attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inheritedList,
          inheritedCount * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = childIn;
  startup.StartupInfo.hStdOutput = childOut;
  startup.StartupInfo.hStdError = childErr;
  if (haveList) startup.lpAttributeList = attributes;

  const std::wstring programPath = PathFromBytes(program).wstring();
  std::wstring commandLine;
  AppendQuoted(programPath, commandLine);
  for (const std::string& argument : arguments) {
    commandLine += L' ';
    AppendQuoted(PathFromBytes(argument).wstring(), commandLine);
  }

  // A job holds R and every process R starts, so that ending the job
  // leaves nothing behind.
  state_->job = CreateJobObjectW(nullptr, nullptr);
  if (state_->job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(state_->job, JobObjectExtendedLimitInformation,
                            &limits, sizeof limits);
  }

  PROCESS_INFORMATION info{};
  const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW |
                      CREATE_UNICODE_ENVIRONMENT |
                      (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0);
  std::wstring environment;
  if (!state_->environment.empty())
    environment = EnvironmentBlock(state_->environment);
  const BOOL started = CreateProcessW(
      programPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
      environment.empty() ? nullptr : environment.data(), nullptr,
      &startup.StartupInfo, &info);
  const DWORD startError = GetLastError();
  if (haveList) DeleteProcThreadAttributeList(attributes);
  closeChildEnds();
  if (!started) {
    *error = LastErrorText(startError);
    CloseStream(state_->out);
    CloseStream(state_->err);
    CloseInput(state_->in);
    return false;
  }
  // Nothing in the job may leave it (no breakaway is allowed), so what R
  // starts, even detached, is ended with the job. Should R not go into
  // the job, it does not run at all: nothing would end what it leaves.
  if (!state_->job || !AssignProcessToJobObject(state_->job, info.hProcess)) {
    *error = "R's processes cannot be held together: " + LastErrorText();
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, 5000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    CloseStream(state_->out);
    CloseStream(state_->err);
    CloseInput(state_->in);
    return false;
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  state_->process = info.hProcess;
  state_->id = info.dwProcessId;
  return true;
}

bool Subprocess::Write(std::string_view bytes) {
  if (state_->in.pipe == INVALID_HANDLE_VALUE) return false;
  state_->in.queued.append(bytes);
  Send(state_->in);
  return state_->in.pipe != INVALID_HANDLE_VALUE;
}

bool Subprocess::Read(int timeoutMs, std::string* out, std::string* err) {
  Send(state_->in);
  StartRead(state_->out);
  StartRead(state_->err);
  HANDLE events[2];
  DWORD count = 0;
  if (state_->out.pending) events[count++] = state_->out.overlapped.hEvent;
  if (state_->err.pending) events[count++] = state_->err.overlapped.hEvent;
  if (count == 0) {
    // Nothing more to read; wait for the end instead (never for good), so
    // that a caller looping on Running() does not spin.
    if (state_->process && !state_->reaped && timeoutMs > 0)
      WaitForSingleObject(state_->process, static_cast<DWORD>(timeoutMs));
    return false;
  }
  WaitForMultipleObjects(count, events, FALSE,
                         static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs));
  FinishRead(state_->out, out);
  FinishRead(state_->err, err);
  return state_->out.pipe != INVALID_HANDLE_VALUE ||
         state_->err.pipe != INVALID_HANDLE_VALUE;
}

bool Subprocess::Running() {
  if (!state_->process || state_->reaped) return false;
  if (WaitForSingleObject(state_->process, 0) == WAIT_TIMEOUT) return true;
  // R has ended: anything it started and left running ends with it.
  TerminateJobObject(state_->job, 1);
  return false;
}

void Subprocess::Kill() {
  if (!state_->process || state_->reaped) return;
  if (state_->job) TerminateJobObject(state_->job, 1);
  TerminateProcess(state_->process, 1);
}

int Subprocess::Wait() {
  if (!state_->process) return -1;
  if (!state_->reaped) {
    WaitForSingleObject(state_->process, INFINITE);
    DWORD code = 0;
    state_->status = GetExitCodeProcess(state_->process, &code)
                         ? static_cast<int>(code)
                         : -1;
    state_->reaped = true;
    // Anything R started and left running ends with it.
    if (state_->job) TerminateJobObject(state_->job, 1);
  }
  return state_->status;
}

long Subprocess::Id() const { return static_cast<long>(state_->id); }

}  // namespace quillfern
