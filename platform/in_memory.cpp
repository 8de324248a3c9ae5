// The platform of named buffers. A file opened twice reads from its start each time.
#include "platform/in_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace checker::platform {

namespace {

// One entry per open rather than per file, so two opens of the same buffer keep separate
// positions.
struct OpenFile {
  unsigned which;  // input, output or answer
  std::string_view bytes;
  std::size_t offset = 0;
  bool open = false;
  bool readBefore = false;
};

struct Memory {
  const in_memory::Files* files = nullptr;
  std::vector<OpenFile> opened;
  in_memory::Shown shown;
};

// Load must run before the functions here that look up names or read, since they dereference
// `files` unchecked.
Memory memory;

// A handle is an index into `opened`. The pointer returned holds only until the next open, whose
// push_back may move the entries.
OpenFile* Opened(File file) {
  const auto at = static_cast<std::size_t>(file.handle);
  return file.handle >= 0 && at < memory.opened.size() && memory.opened[at].open
             ? &memory.opened[at]
             : nullptr;
}

}  // namespace

namespace in_memory {

// Only the address of `files` is kept. Entries of the run before are dropped, so its handles must
// not be used again.
void Load(const Files& files) { memory = Memory{&files, {}, {}}; }

const Shown& Captured() { return memory.shown; }

}  // namespace in_memory

OpenOutcome OpenForReading(const char* path, LinkRule, File& file) {
  const in_memory::Files& f = *memory.files;
  const std::string_view name(path);
  unsigned which = 0;
  while (which < 3 && !(f.exists[which] && name == f.names[which])) ++which;
  if (which == 3) return OpenOutcome::Absent;
  memory.opened.push_back({which, f.contents[which], 0, true});
  // Closed entries stay in the vector, so a handle is not reused within a run: after two opens and
  // two closes the next open gets 2.
  file.handle = static_cast<std::intptr_t>(memory.opened.size() - 1);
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

// Returns the least of what is left, `capacity` and the file's limit for this read. With 10 bytes,
// firstRead 3, readSize 4 and a large buffer, the calls return 3, 4, 3, then 0. A readSize of 0
// makes later reads return 0, which callers take for the end.
std::ptrdiff_t Read(File file, unsigned char* buffer, std::size_t capacity) {
  OpenFile* f = Opened(file);
  if (!f) return -1;
  std::size_t n = f->bytes.size() - f->offset;
  if (n > capacity) n = capacity;
  const std::size_t first = memory.files->firstRead[f->which];
  const std::size_t most = f->readBefore || first == 0 ? memory.files->readSize[f->which] : first;
  if (n > most) n = most;
  f->readBefore = true;
  std::memcpy(buffer, f->bytes.data() + f->offset, n);
  f->offset += n;
  return static_cast<std::ptrdiff_t>(n);
}

std::ptrdiff_t ReadAt(File file, std::int64_t offset, unsigned char* buffer, std::size_t capacity) {
  const OpenFile* f = Opened(file);
  if (!f || offset < 0 || !memory.files->readAgain[f->which]) return -1;
  // Besides reporting the end, this keeps the subtraction below from wrapping. For 10 bytes,
  // offset 8 leaves 2 and offset 10 returns 0.
  if (static_cast<std::size_t>(offset) >= f->bytes.size()) return 0;
  const std::size_t n = std::min(capacity, f->bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, f->bytes.data() + offset, n);
  return static_cast<std::ptrdiff_t>(n);
}

void Close(File& file) {
  // Marking the shared entry makes copies of this File fail too; a second Close finds nothing open
  // and changes nothing.
  if (OpenFile* f = Opened(file)) f->open = false;
  file.handle = -1;
}

WriteOutcome CreateOrRewriteFile(const char* path, std::string_view bytes, std::string_view,
                                 std::span<const char* const>) {
  const in_memory::Files& f = *memory.files;
  // Only the run's one result name can be written, and an empty one refuses every path.
  if (f.resultName.empty() || path != f.resultName) return WriteOutcome::Failed;
  // A result named like an existing judged file is that file.
  for (unsigned which = 0; which < 3; ++which)
    if (f.exists[which] && f.names[which] == path) return WriteOutcome::Failed;
  memory.shown.resultWritten = true;
  memory.shown.resultFile = std::string(bytes);
  return WriteOutcome::Written;
}

// A run starts with no result file, so only this run's own could be stale.
void RemoveStaleFile(const char* path, std::span<const char* const>, bool (*)(std::string_view)) {
  if (path != memory.files->resultName) return;
  memory.shown.resultWritten = false;
  memory.shown.resultFile.clear();
}

bool NamesAFile(const char* path) {
  const in_memory::Files& f = *memory.files;
  for (unsigned which = 0; which < 3; ++which)
    if (f.exists[which] && f.names[which] == path) return true;
  return false;
}

bool StandardStreamWasClosed(int) { return false; }

void ConsoleWrite(Colour, std::string_view bytes) { memory.shown.console += bytes; }

void ConsoleTone(int, int) { memory.shown.tone = true; }

// The throw unwinds through the caller's frames, so no function between here and the catch may be
// noexcept; Captured still holds the output afterwards.
void ExitProcess(int status) { throw in_memory::ProcessExit{status}; }

}  // namespace checker::platform
