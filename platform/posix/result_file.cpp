// The result file's operations on Linux and other POSIX systems, below the
// one policy of platform/result_file.cpp: opens by trusted links only, the
// checker's own descriptors by identity, flock with the lock of the open file
// description, and new files renamed into place.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/console.h"
#include "platform/posix/streams.h"
#include "platform/posix/walk.h"
#include "platform/result_system.h"

namespace checker::platform::system {

namespace {

using posix::Deadline;
using posix::Fd;
using posix::Follow;
using posix::SameFile;
using posix::Stores;
using posix::Walk;
using posix::Walked;
using posix::WalkEnd;

int Descriptor(File file) { return static_cast<int>(file.handle); }

// The caller's signal mask while signals are held.
sigset_t callerMask;
bool holding = false;

bool IsJudgedStatus(const struct stat& file, std::span<const char* const> judged) {
  for (const char* name : judged) {
    struct stat st;
    if (Stores(file) && ::stat(name, &st) == 0 && SameFile(st, file)) return true;
  }
  return false;
}

// Removes the regular file `made` by the entry that `path` names as given,
// never through a link in its place or one of /proc, while it is still that file.
bool RemoveEntry(const char* path, const struct stat& made) {
  Walked at;
  return Walk(path, Follow::NotProc, false, at) == WalkEnd::Done && at.exists &&
         S_ISREG(at.entry.st_mode) && SameFile(at.entry, made) &&
         ::unlinkat(at.directory.get(), at.name.c_str(), 0) == 0;
}

// Whether a lock that `fd` cannot have is held through a descriptor of this
// process's own, other than `fd`, on the same file `made`: one inherited from
// a judge that locked the file for the run. Asked of each descriptor itself,
// which needs no /proc: a lock request through the description that holds the
// lock already succeeds, as the kernel keeps flock locks per description.
bool LockedByThisProcess(int fd, const struct stat& made) {
  // A descriptor above the soft limit stays open: the hard one bounds them all.
  struct rlimit limit;
  rlim_t last = 65536;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_max < last) last = limit.rlim_max;
  for (int other = 0; static_cast<rlim_t>(other) < last; ++other) {
    struct stat st;
    if (other == fd || ::fcntl(other, F_GETFD) < 0 || ::fstat(other, &st) != 0 ||
        !SameFile(st, made))
      continue;
    if (::flock(other, LOCK_EX | LOCK_NB) == 0) return true;
  }
  return false;
}

#if defined(F_OFD_SETLK)
// Another checker's open of the same file, which may hold the same inherited
// flock lock as this one: a lock of the open file description itself (which
// flock locks do not see) keeps the two apart. A process's own record lock
// (lockf, fcntl) stays a judge's business, as it always was.
enum class OwnLock : std::uint8_t { Had, Waiting, Failed };
OwnLock LockDescription(int fd) {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return OwnLock::Had;
  if (errno == EINVAL) return OwnLock::Had;  // a system without such locks
  if (errno != EAGAIN && errno != EACCES) return OwnLock::Failed;
  struct flock other = {};
  other.l_type = F_WRLCK;
  other.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &other) != 0) return OwnLock::Failed;
  // A record lock of a process (not a description's) names that process.
  return other.l_type != F_UNLCK && other.l_pid == -1 ? OwnLock::Waiting : OwnLock::Had;
}
#endif

// The standard descriptor, open for writing, whose open file is `file`, or -1.
int StandardDescriptorOf(const struct stat& file) {
  if (!Stores(file)) return -1;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat st;
    const int flags = StandardStreamWasClosed(fd) ? -1 : ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(fd, &st) == 0 &&
        SameFile(st, file))
      return fd;
  }
  return -1;
}

}  // namespace

void HoldSignals() {
  if (holding) return;
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &callerMask);
  holding = true;
}

void ReleaseSignals() {
  if (!holding) return;
  holding = false;
  ::sigprocmask(SIG_SETMASK, &callerMask, nullptr);
}

std::int64_t Now() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

int WaitLeft() { return posix::RunWaitLeft(); }

void Nap(int milliseconds) {
  posix::WaitBegins();
  struct timespec nap = {milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  ::nanosleep(&nap, nullptr);
}

Found OpenResult(const char* path, Opened& opened) {
  struct stat st;
  const int own = posix::OwnDescriptor(path);
  if (own >= 0) {
    // One that was closed at the start reaches no one.
    if (StandardStreamWasClosed(own) || ::fstat(own, &st) != 0) return Found::Failed;
    opened = {File{own}, false, true};
    return Found::Own;
  }
  // Every link on the way, to a file there or not, is the user's or root's.
  // Another checker may make or replace the file between the walk and the
  // open: the walk is then made again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    Walked at;
    if (Walk(path, Follow::Trusted, true, at) != WalkEnd::Done) return Found::Failed;
    if (!at.exists && at.linked) return Found::Missing;
    // Neither created nor truncated yet: the file may be one the run reads.
    // Non-blocking, so that a named pipe without a reader fails (ENXIO)
    // instead of waiting, and a full one is waited for no longer than allowed.
    // A path without links opens by its whole name, and must still be the entry walked to.
    constexpr int kOpen = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd;
    do
      fd = at.linked ? ::openat(at.directory.get(), at.name.c_str(),
                                kOpen | (at.kernelLink ? 0 : O_NOFOLLOW))
                     : ::open(path, kOpen | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) return Found::Missing;
    if (fd < 0 && errno == ELOOP && !at.linked) continue;
    if (fd < 0) return Found::Failed;
    Fd file(fd);
    if (::fstat(fd, &st) != 0) return Found::Failed;
    if (!at.linked && (!at.exists || !SameFile(st, at.entry))) continue;
    // The open file behind a standard descriptor, by whatever name, is written where it stands.
    const int standard = StandardDescriptorOf(st);
    if (standard >= 0) {
      opened = {File{standard}, false, true};
      return Found::Own;
    }
    // A stored file is written as usual; a stream keeps from blocking, for the wait.
    const int flags = ::fcntl(fd, F_GETFL);
    if (Stores(st) && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
      return Found::Failed;
    opened = {File{file.release()}, false, false};
    return Found::Existing;
  }
  return Found::Failed;
}

bool OpenStale(const char* path, std::span<const char* const> judged, Opened& opened,
               bool& writable) {
  Walked at;
  if (Walk(path, Follow::NotProc, false, at) != WalkEnd::Done || !at.exists ||
      !S_ISREG(at.entry.st_mode) || IsJudgedStatus(at.entry, judged) ||
      posix::IsJudgedEntry(at, judged))
    return false;
  const int dir = at.directory.get();
  constexpr int kOpen = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  writable = true;
  Fd file(::openat(dir, at.name.c_str(), O_RDWR | kOpen));
  if (file.get() < 0) {
    writable = false;
    file = Fd(::openat(dir, at.name.c_str(), O_RDONLY | kOpen));
  }
  struct stat st;
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !SameFile(st, at.entry)) return false;
  // The checker's own open file, a log it appends to say, is never an earlier verdict.
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat standard;
    if (!StandardStreamWasClosed(fd) && ::fstat(fd, &standard) == 0 && SameFile(standard, st))
      return false;
  }
  opened = {File{file.release()}, false, false};
  return true;
}

bool IsJudged(File file, std::span<const char* const> judged) {
  struct stat st;
  return ::fstat(Descriptor(file), &st) == 0 && IsJudgedStatus(st, judged);
}

Kind KindOf(File file) {
  struct stat st;
  if (::fstat(Descriptor(file), &st) != 0) return Kind::Stored;
  if (S_ISREG(st.st_mode)) return Kind::Regular;
  return Stores(st) ? Kind::Stored : Kind::Stream;
}

bool WriteStream(File file, std::string_view bytes, std::string_view shown, bool shared,
                 int milliseconds) {
  const int fd = Descriptor(file);
  const std::string text = ::isatty(fd) == 1 ? posix::ForTerminal(shown) : std::string(bytes);
  const Deadline deadline(milliseconds);
  return shared ? posix::WriteShared(fd, text.data(), text.size(), deadline)
                : posix::WriteAll(fd, text.data(), text.size(), &deadline);
}

bool WriteAll(File file, std::string_view bytes) {
  return posix::WriteAll(Descriptor(file), bytes.data(), bytes.size());
}

LockTry TryLock(File file) {
  const int fd = Descriptor(file);
  struct stat made;
  if (::fstat(fd, &made) != 0) return LockTry::Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return LockTry::Failed;
    if (!LockedByThisProcess(fd, made)) return LockTry::Busy;
  }
#if defined(F_OFD_SETLK)
  // Only a descriptor open for writing takes a write lock of its own.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
    const OwnLock own = LockDescription(fd);
    if (own != OwnLock::Had) return own == OwnLock::Waiting ? LockTry::Busy : LockTry::Failed;
  }
#endif
  return LockTry::Had;
}

// The close lets the lock go, once the file is complete.
void Unlock(File) {}

bool Empty(File file) { return ::ftruncate(Descriptor(file), 0) == 0; }

std::int64_t WriteStart(File file) {
  const int fd = Descriptor(file);
  struct stat st;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if ((flags & O_APPEND) != 0) return st.st_size;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return at >= 0 ? at : -1;
}

bool Appends(File file) {
  const int flags = ::fcntl(Descriptor(file), F_GETFL);
  return flags >= 0 && (flags & O_APPEND) != 0;
}

void CutAt(File file, std::int64_t size) {
  const int fd = Descriptor(file);
  struct stat now;
  if (size < 0 || ::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode)) return;
  // Another appender's lines after the verdict would go too, which a log shared so risks.
  if ((now.st_size == size || ::ftruncate(fd, size) == 0) && !Appends(file))
    ::lseek(fd, size, SEEK_SET);
}

bool RemoveOpened(const char* path, const Opened& opened) {
  struct stat made;
  return ::fstat(Descriptor(opened.file), &made) == 0 && RemoveEntry(path, made);
}

Identity IdentityOf(File file) {
  struct stat st;
  if (::fstat(Descriptor(file), &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)};
}

void TakeBackByName(const char* path, const Identity& made) {
  const Fd again(::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st;
  if (again.get() < 0 || ::fstat(again.get(), &st) != 0 ||
      !(Identity{static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)} ==
        made))
    return;
  if (::ftruncate(again.get(), 0) != 0) return;
  RemoveEntry(path, st);
}

bool CloseOpened(Opened& opened) {
  if (opened.own || opened.file.handle < 0) return true;
  const int fd = Descriptor(opened.file);
  opened.file.handle = -1;
  return ::close(fd) == 0 || errno == EINTR;
}

std::ptrdiff_t ReadStart(File file, char* start, std::size_t capacity) {
  std::size_t got = 0;
  while (got < capacity) {
    const ssize_t n =
        ::pread(Descriptor(file), start + got, capacity - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(got);
}

// A new file is made whole under a hidden name beside it, then renamed onto
// its path, so that the path never holds a part of it. A dangling link is
// followed where the user or root made it, and the file made where it leads.
Made WriteNew(const char* path, std::string_view bytes, std::span<const char* const> judged) {
  Walked entry;
  // Another checker may make the file meanwhile; the rename then replaces it whole.
  if (Walk(path, Follow::Trusted, true, entry) != WalkEnd::Done ||
      posix::IsJudgedEntry(entry, judged))
    return Made::Failed;
  // Made and renamed in the very directory the walk ended at, by names of
  // one part, so that no link put on the way since is followed: the calls
  // are made from that directory, and the working directory comes back after.
  const Fd here(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (here.get() < 0 || ::fchdir(entry.directory.get()) != 0) return Made::Failed;
  struct Back {
    int to;
    ~Back() {
      if (::fchdir(to) != 0) {
        // The working directory stays where the file was made; nothing later reads by it.
      }
    }
  } back{here.get()};
  // Short enough to be a name on any file system, and unique by O_EXCL.
  const std::string stem = "." + entry.name.substr(0, 200) + ".";
  std::string temporary;
  int fd = -1;
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                            (static_cast<unsigned long long>(::getpid()) << 32);
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = stem;
    for (int i = 0; i < 8; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      temporary += "abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> 33) % 36];
    }
    // Mode 0666 less the umask, as a plain create gives.
    do
      fd = ::open(temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) return Made::Failed;
  }
  if (fd < 0) return Made::Failed;
  bool ok = posix::WriteAll(fd, bytes.data(), bytes.size());
  ok = (::close(fd) == 0 || errno == EINTR) && ok;
  ok = ok && ::rename(temporary.c_str(), entry.name.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok ? Made::Written : Made::Failed;
}

}  // namespace checker::platform::system
