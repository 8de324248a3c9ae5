// The walk of a path, as the kernel resolves it, link by link, and the names
// of the process's own descriptors.
#include "platform/posix/walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string>
#include <string_view>

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace checker::platform::posix {

namespace {

#if !defined(O_PATH)
constexpr int O_PATH = O_RDONLY;  // where there is no such open, a plain one serves
#endif

// Whether the directory `dir` lies in /proc, whose links lead to open files
// and other processes' places rather than to names.
bool InProc(int dir) {
#if defined(__linux__)
  struct statfs fs;
  return ::fstatfs(dir, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#else
  (void)dir;
  return false;
#endif
}

// A number as the kernel writes it: decimal digits without a leading zero; -1 otherwise.
int Number(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1)) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Whether the directory `dir` is the process's own list of descriptors
// (/proc/self/fd or /proc/thread-self/fd, by whatever way it was reached).
bool IsOwnDescriptorList(int dir) {
  struct stat st, own;
  if (::fstat(dir, &st) != 0) return false;
  for (const char* list : {"/proc/self/fd", "/proc/thread-self/fd"})
    if (::stat(list, &own) == 0 && SameFile(st, own)) return true;
  return false;
}

// Reads the symbolic link `link` (an O_PATH descriptor of it).
bool ReadLink(int link, std::string& text) {
  static char target[4096];  // off the stack, which may be small
  const ssize_t n = ::readlinkat(link, "", target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return false;
  text.assign(target, static_cast<std::size_t>(n));
  return true;
}

// The descriptor `path` names among the process's own by a usual spelling,
// which needs no /proc, or -1: /dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N, and /proc/self, /proc/thread-self or /proc/<pid>/fd/N, read
// after repeated slashes and "." parts are dropped.
int NamedDescriptor(const char* path) {
  if (path[0] != '/') return -1;
  std::string_view parts[4];
  std::size_t count = 0;
  for (std::string_view rest(path); !rest.empty();) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (count == std::size(parts)) return -1;
    parts[count++] = part;
  }
  if (count == 2 && parts[0] == "dev") {
    if (parts[1] == "stdin") return 0;
    if (parts[1] == "stdout") return 1;
    if (parts[1] == "stderr") return 2;
  }
  if (count == 3 && parts[0] == "dev" && parts[1] == "fd") return Number(parts[2]);
  if (count == 4 && parts[0] == "proc" && parts[2] == "fd" &&
      (parts[1] == "self" || parts[1] == "thread-self" || Number(parts[1]) == ::getpid()))
    return Number(parts[3]);
  return -1;
}

// Whether two walks ended at one directory entry, whether or not it exists.
bool SameEntry(const Walked& a, const Walked& b) {
  struct stat da, db;
  return a.name == b.name && ::fstat(a.directory.get(), &da) == 0 &&
         ::fstat(b.directory.get(), &db) == 0 && SameFile(da, db);
}

}  // namespace

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A terminal, /dev/null or a pipe stores nothing that a write could destroy.
bool Stores(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode); }

WalkEnd Walk(const char* path, Follow follow, bool followLast, Walked& out) {
  std::string todo(path);
  if (todo.empty()) {
    errno = ENOENT;
    return WalkEnd::Failed;
  }
  // A name that ends in a slash is a directory's: its last entry is ".".
  if (todo.back() == '/') todo += '.';
  Fd dir(::open(todo[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return WalkEnd::Failed;
  int links = 0;
  for (std::size_t at = 0;;) {
    while (at < todo.size() && todo[at] == '/') ++at;
    std::size_t end = todo.find('/', at);
    if (end == std::string::npos) end = todo.size();
    const std::string part = at == end ? "." : todo.substr(at, end - at);
    at = end;
    const bool last = todo.find_first_not_of('/', at) == std::string::npos;
    if (!last || followLast) {
      // A directory, opened so that an automounted one is mounted first.
      if (!last) {
        Fd next(::openat(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() >= 0) {
          dir = std::move(next);
          continue;
        }
        if (errno != ENOTDIR && errno != ELOOP) return WalkEnd::Failed;
      }
      Fd entry(::openat(dir.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat st;
      if (entry.get() >= 0 && ::fstat(entry.get(), &st) != 0) return WalkEnd::Failed;
      if (entry.get() >= 0 && S_ISLNK(st.st_mode)) {
        if (++links > 40) {
          errno = ELOOP;
          return WalkEnd::Failed;
        }
        const bool trusted = st.st_uid == ::geteuid() || st.st_uid == 0;
        if (follow == Follow::Trusted && !trusted) return WalkEnd::Refused;
        out.trusted = out.trusted && trusted;
        out.linked = true;
        if (last) out.lastLinked = true;
        if (InProc(dir.get())) {
          if (follow == Follow::NotProc) return WalkEnd::Refused;
          if (last) {
            out.kernelLink = true;
            if (IsOwnDescriptorList(dir.get())) out.ownDescriptor = Number(part);
          } else {
            // The kernel's own links (/proc/self, an open directory's) only it can follow.
            Fd next(::openat(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (next.get() < 0) return WalkEnd::Failed;
            dir = std::move(next);
            continue;
          }
        } else {
          std::string target;
          if (!ReadLink(entry.get(), target)) return WalkEnd::Failed;
          todo = target + (last ? (target.back() == '/' ? "." : "") : todo.substr(at));
          at = 0;
          if (target[0] == '/') {
            dir = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (dir.get() < 0) return WalkEnd::Failed;
          }
          continue;
        }
      }
      if (!last) {
        if (entry.get() >= 0) errno = ENOTDIR;
        return WalkEnd::Failed;
      }
      out.exists = entry.get() >= 0;
      if (out.exists) out.entry = st;
    } else {
      out.exists = ::fstatat(dir.get(), part.c_str(), &out.entry, AT_SYMLINK_NOFOLLOW) == 0;
    }
    out.directory = std::move(dir);
    out.name = part;
    return WalkEnd::Done;
  }
}

int OwnDescriptor(const char* path) {
  const int named = NamedDescriptor(path);
  if (named >= 0) return named;
  Walked at;
  return Walk(path, Follow::Any, true, at) == WalkEnd::Done ? at.ownDescriptor : -1;
}

// Whether `entry` is the entry that one of `judged` names, or that its links lead to.
bool IsJudgedEntry(const Walked& entry, std::span<const char* const> judged) {
  for (const char* name : judged) {
    for (bool followLast : {false, true}) {
      Walked other;
      if (Walk(name, Follow::Any, followLast, other) == WalkEnd::Done && SameEntry(entry, other))
        return true;
    }
  }
  return false;
}

}  // namespace checker::platform::posix
