// This program started again for each run, one at a time, by its own wide
// path and a wide command line that the C runtime splits back into the run's
// arguments; it writes to the standard output it shares.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>

#include "platform/child.h"
#include "platform/windows_wide.h"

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

ChildEnd RunOne(const std::wstring& self, const std::vector<std::string>& args) {
  ChildEnd end;
  std::wstring line = Wide(CommandLine(args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    end.reason = "its process cannot start: " + SystemReason(::GetLastError());
    end.wrote = false;
    return end;
  }
  ::CloseHandle(process.hThread);
  DWORD status = 0;
  if (::WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
      ::GetExitCodeProcess(process.hProcess, &status))
    end.status = static_cast<int>(status);
  else
    end.reason = "its end cannot be learned: " + SystemReason(::GetLastError());
  ::CloseHandle(process.hProcess);
  return end;
}

}  // namespace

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
