// Starts a program the way a Windows judge may: with files it still holds
// open, its output coming through a named pipe, its own argv[0], or a console
// in colours of its own, which it reports with those of the first line once
// the program has ended.
//   windows_judge [--hold FILE]... [--lock FILE] [--pipe NAME FILE] [--deaf-pipe NAME] [--argv0
//   NAME]
//                 [--attributes HEX] -- PROGRAM ARGUMENT...
// --lock holds a whole-file lock (LockFileEx) on FILE while the program runs.
// The exit status is the program's; 100 and up are the judge's own failures.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "windows_judge: %s (error %lu)\n", what, ::GetLastError());
  std::exit(100);
}

// One argument as the C run-time's parser reads it back.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  return quoted.append(backslashes * 2, '\\') + "\"";
}

std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read the pipe's content");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<HANDLE> held;
  const char* pipeName = nullptr;
  const char* pipeContent = nullptr;
  const char* argv0 = nullptr;
  const char* attributes = nullptr;
  int at = 1;
  for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
    if (std::strcmp(argv[at], "--hold") == 0 && at + 1 < argc) {
      // Held as a judge that still writes or may delete it; it shares only reading.
      HANDLE file = ::CreateFileA(argv[++at], GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) Fail("cannot hold the file");
      held.push_back(file);
    } else if (std::strcmp(argv[at], "--lock") == 0 && at + 1 < argc) {
      HANDLE file = ::CreateFileA(argv[++at], GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
      OVERLAPPED whole = {};
      if (file == INVALID_HANDLE_VALUE ||
          !::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        Fail("cannot lock the file");
      held.push_back(file);
    } else if (std::strcmp(argv[at], "--pipe") == 0 && at + 2 < argc) {
      pipeName = argv[++at];
      pipeContent = argv[++at];
    } else if (std::strcmp(argv[at], "--deaf-pipe") == 0 && at + 1 < argc) {
      // A pipe that takes almost nothing and is never read.
      HANDLE deaf = ::CreateNamedPipeA(argv[++at], PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                       1, 1, 1, 0, nullptr);
      if (deaf == INVALID_HANDLE_VALUE) Fail("cannot create the pipe");
      held.push_back(deaf);
    } else if (std::strcmp(argv[at], "--argv0") == 0 && at + 1 < argc) {
      argv0 = argv[++at];
    } else if (std::strcmp(argv[at], "--attributes") == 0 && at + 1 < argc) {
      attributes = argv[++at];
    } else {
      Fail("unknown option");
    }
  }
  if (at + 1 >= argc) Fail("no program");
  const char* program = argv[at + 1];

  HANDLE console = INVALID_HANDLE_VALUE;
  if (attributes) {
    console = ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!::SetConsoleTextAttribute(console,
                                   static_cast<WORD>(std::strtoul(attributes, nullptr, 16))))
      Fail("cannot set the console's attributes");
  }

  HANDLE pipe = INVALID_HANDLE_VALUE;
  std::string content;
  if (pipeName) {
    content = ReadWhole(pipeContent);
    pipe = ::CreateNamedPipeA(pipeName, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                              4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) Fail("cannot create the pipe");
  }

  std::string commandLine = Quoted(argv0 ? argv0 : program);
  for (int k = at + 2; k < argc; ++k) commandLine += " " + Quoted(argv[k]);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  if (!::CreateProcessA(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child))
    Fail("cannot start the program");

  if (pipeName) {
    // Written in pieces smaller than the data, then closed: the reader sees the pipe end.
    if (!::ConnectNamedPipe(pipe, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED)
      Fail("the program did not open the pipe");
    for (std::size_t done = 0; done < content.size();) {
      DWORD wrote = 0;
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1000));
      if (!::WriteFile(pipe, content.data() + done, piece, &wrote, nullptr))
        Fail("cannot write the pipe");
      done += wrote;
    }
    ::FlushFileBuffers(pipe);
    ::CloseHandle(pipe);
  }

  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 100;
  ::GetExitCodeProcess(child.hProcess, &status);
  if (attributes) {
    // The attributes the console is left with, then those of the first line's
    // first 80 places, as runs: "1c*6 17*3" is six places of 1c, three of 17.
    CONSOLE_SCREEN_BUFFER_INFO info;
    WORD cells[80];
    DWORD read = 0;
    if (!::GetConsoleScreenBufferInfo(console, &info) ||
        !::ReadConsoleOutputAttribute(console, cells, 80, COORD{0, 0}, &read))
      Fail("cannot read the console's attributes");
    std::printf("%02x\n", info.wAttributes);
    for (DWORD k = 0; k < read;) {
      DWORD run = 1;
      while (k + run < read && cells[k + run] == cells[k]) ++run;
      std::printf("%s%02x*%lu", k ? " " : "", cells[k], run);
      k += run;
    }
    std::printf("\n");
  }
  for (HANDLE file : held) ::CloseHandle(file);
  return static_cast<int>(status);
}
