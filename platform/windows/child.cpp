// This program started again for each run, one at a time, by its own wide
// path and a wide command line that the C runtime splits back into the run's
// arguments; its standard output is a pipe read here, so that a process that
// ends without its line (killed from outside) is known to have written none.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/child.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/windows/wide.h"

namespace checker::platform {

namespace {

// A command line that the C runtime splits back into `args`: each quoted,
// its quotes escaped, and the backslashes before a quote doubled.
std::string CommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

// The program's own path, however long, as the system gives it.
bool OwnPath(std::wstring& self, DWORD& error) {
  self.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length == 0) {
      error = ::GetLastError();
      return false;
    }
    if (length < self.size()) {
      self.resize(length);
      return true;
    }
    if (self.size() >= 32768) {
      error = ERROR_FILENAME_EXCED_RANGE;
      return false;
    }
    self.resize(2 * self.size());
  }
}

// Takes what the pipe holds now, without waiting; false once it is closed or fails.
bool Drain(HANDLE pipe, std::string& bytes) {
  for (;;) {
    DWORD ready = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr)) return false;
    if (ready == 0) return true;
    char buffer[4096];
    DWORD got = 0;
    if (!::ReadFile(pipe, buffer, ready < sizeof buffer ? ready : sizeof buffer, &got, nullptr))
      return false;
    bytes.append(buffer, got);
  }
}

ChildEnd RunOne(const std::wstring& self, const std::vector<std::string>& args) {
  ChildEnd end;
  std::wstring line = Wide(CommandLine(args));
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE reader = nullptr, writer = nullptr;
  if (!::CreatePipe(&reader, &writer, &inherited, 0) ||
      !::SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0)) {
    end.reason = "its process cannot start: " + SystemReason(::GetLastError());
    end.wrote = false;
    if (reader) ::CloseHandle(reader);
    if (writer) ::CloseHandle(writer);
    return end;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writer;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process) != 0;
  const DWORD startError = ::GetLastError();
  ::CloseHandle(writer);
  if (!started) {
    ::CloseHandle(reader);
    end.reason = "its process cannot start: " + SystemReason(startError);
    end.wrote = false;
    return end;
  }
  ::CloseHandle(process.hThread);
  // The pipe is emptied as the process runs, so that it never waits on a full pipe.
  std::string bytes;
  const ULONGLONG deadline = ::GetTickCount64() + 1000ULL * kRunSeconds;
  DWORD waited = WAIT_TIMEOUT;
  while (waited == WAIT_TIMEOUT) {
    Drain(reader, bytes);
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) break;
    waited = ::WaitForSingleObject(process.hProcess, now + 20 < deadline ? 20 : 1);
  }
  DWORD status = 0;
  if (waited == WAIT_TIMEOUT) {
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, 1000 * static_cast<DWORD>(kRunSeconds));
    end.reason =
        "its process did not end within " + std::to_string(kRunSeconds) + " s, and was stopped";
  } else if (waited == WAIT_OBJECT_0 && ::GetExitCodeProcess(process.hProcess, &status)) {
    if (status <= 0x7FFFFFFF) {
      end.status = static_cast<int>(status);
    } else {
      // A crash's code, such as 0xC0000005, is no exit status of the program's own.
      char code[16];
      std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
      end.reason = std::string("its process ended with the code ") + code;
    }
  } else {
    end.reason = "its end cannot be learned: " + SystemReason(::GetLastError());
  }
  Drain(reader, bytes);
  ::CloseHandle(reader);
  ::CloseHandle(process.hProcess);
  end.wrote = !bytes.empty();
  // A line cut short (a process stopped while it wrote) still ends its line.
  if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
  if (!bytes.empty() && !WriteStandardOutput(bytes)) {
    end.status = -1;
    end.reason = "its finding cannot be written";
  }
  return end;
}

}  // namespace

void PrepareChildren(int (*)(int, char**)) {}

void RunChildren(int (*)(int, char**), std::span<const std::vector<std::string>> runs,
                 const std::function<void(std::size_t, const ChildEnd&)>& ended) {
  std::wstring self;
  DWORD error = 0;
  const bool known = OwnPath(self, error);
  for (std::size_t run = 0; run < runs.size(); ++run) {
    std::fflush(stdout);
    ChildEnd end;
    if (known) {
      end = RunOne(self, runs[run]);
    } else {
      end.reason = "its process cannot start: " + SystemReason(error);
      end.wrote = false;
    }
    ended(run, end);
  }
}

}  // namespace checker::platform
