// The platform of named buffers, and the entry point that runs the checker on it.
#include "fuzz/in_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "check/driver.h"
#include "framework/framework.h"
#include "platform/platform.h"

namespace checker {

namespace {

// What the run at hand reads and shows. A file opened twice reads from its start each time.
struct OpenFile {
  unsigned which;  // input, output or answer
  std::string_view bytes;
  std::size_t offset = 0;
  bool open = false;
};

struct Run {
  const in_memory::Test* test = nullptr;
  std::vector<OpenFile> files;
  in_memory::Judgement judgement;
};

Run run;

// Thrown by ExitProcess, caught by Judge: the way a run's end comes back.
struct ProcessExit {
  int status;
};

OpenFile* Opened(platform::File file) {
  const auto at = static_cast<std::size_t>(file.handle);
  return file.handle >= 0 && at < run.files.size() && run.files[at].open ? &run.files[at] : nullptr;
}

// The checker's own delivery, watched: the verdict is kept as it finally goes out.
int Watched(Verdict& verdict) {
  const int status = DeliverToConsoleOrFile(verdict);
  in_memory::Judgement& j = run.judgement;
  j.code = verdict.code;
  j.description = std::string(verdict.description);
  j.colour = static_cast<int>(verdict.colour);
  j.comment = std::string(verdict.comment);
  return status;
}

}  // namespace

namespace platform {

// Here a name is a file, and no name is a link.
OpenOutcome OpenForReading(const char* path, LinkRule, File& file) {
  const in_memory::Test& t = *run.test;
  const std::string_view name(path);
  const std::string_view names[3] = {t.inputName, t.outputName, t.answerName};
  const std::string_view contents[3] = {t.input, t.output, t.answer};
  unsigned which = 0;
  while (which < 3 && !(t.exists[which] && name == names[which])) ++which;
  if (which == 3) return OpenOutcome::Absent;
  run.files.push_back({which, contents[which], 0, true});
  file.handle = static_cast<std::intptr_t>(run.files.size() - 1);
  return OpenOutcome::Opened;
}

bool SameStoredFile(File a, File b) {
  const OpenFile *fa = Opened(a), *fb = Opened(b);
  return fa && fb && fa->which == fb->which;
}

bool SizeOf(File file, std::int64_t& size) {
  const OpenFile* f = Opened(file);
  if (!f) return false;
  size = static_cast<std::int64_t>(f->bytes.size());
  return true;
}

std::ptrdiff_t Read(File file, unsigned char* buffer, std::size_t capacity) {
  OpenFile* f = Opened(file);
  if (!f) return -1;
  std::size_t n = f->bytes.size() - f->offset;
  if (n > capacity) n = capacity;
  if (n > run.test->readSize) n = run.test->readSize;
  std::memcpy(buffer, f->bytes.data() + f->offset, n);
  f->offset += n;
  return static_cast<std::ptrdiff_t>(n);
}

void Close(File& file) {
  if (OpenFile* f = Opened(file)) f->open = false;
  file.handle = -1;
}

bool WriteNewFile(const char* path, std::string_view bytes, std::span<const char* const>) {
  const in_memory::Test& t = *run.test;
  if (t.resultName.empty() || path != t.resultName) return false;
  // Here a name is a file: a result named like an existing judged file is that file.
  const std::string_view names[3] = {t.inputName, t.outputName, t.answerName};
  for (unsigned which = 0; which < 3; ++which)
    if (t.exists[which] && names[which] == path) return false;
  run.judgement.resultWritten = true;
  run.judgement.resultFile = std::string(bytes);
  return true;
}

// A run starts with no result file, so only this run's own could be stale.
void RemoveStaleFile(const char* path, std::span<const char* const>) {
  if (path != run.test->resultName) return;
  run.judgement.resultWritten = false;
  run.judgement.resultFile.clear();
}

void ConsoleWrite(Colour, std::string_view bytes) { run.judgement.console += bytes; }

void ConsoleTone(int, int) { run.judgement.tone = true; }

void ExitProcess(int status) { throw ProcessExit{status}; }

}  // namespace platform

namespace in_memory {

Judgement Judge(const Test& test, Implementation implementation) {
  if (!ForceImplementation(implementation)) {
    std::fprintf(stderr, "this processor does not run the %.*s implementation\n",
                 static_cast<int>(NameOf(implementation).size()), NameOf(implementation).data());
    std::abort();
  }
  // What the last run may have left: the streams a failure leaves open, and
  // the globals that start-up and the check set.
  inputFile.Close();
  outputFile.Close();
  answerFile.Close();
  allowReadAtEof = false;
  resultFileName = FileName();
  delivery = Watched;
  run = Run{&test, {}, {}};

  std::vector<const char*> arguments = {"checker", test.inputName.c_str(), test.outputName.c_str(),
                                        test.answerName.c_str()};
  if (!test.resultName.empty()) arguments.push_back(test.resultName.c_str());
  try {
    StartUp(static_cast<int>(arguments.size()), arguments.data());
    CheckLayout();
  } catch (const ProcessExit& exit) {
    run.judgement.exitStatus = exit.status;
  }
  return run.judgement;
}

namespace {

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127 && b != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::string Describe(const Judgement& j) {
  std::string out = "exit status " + std::to_string(j.exitStatus) + ", code " + std::to_string(j.code) +
                    ", colour " + std::to_string(j.colour) + (j.tone ? ", tone" : "") + "\n";
  out += "  description: " + Escaped(j.description) + "\n";
  out += "  comment: " + Escaped(j.comment) + "\n";
  out += "  console: " + Escaped(j.console) + "\n";
  if (j.resultWritten) out += "  result file: " + Escaped(j.resultFile) + "\n";
  return out;
}

}  // namespace in_memory

}  // namespace checker
