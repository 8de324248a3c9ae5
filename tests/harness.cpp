// The process runner behind the black-box tests.
#include "tests/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/support/fixtures.h"

namespace harness {

namespace {

// One text from one character set into another, by the C library's iconv.
std::string Converted(std::string_view text, const char* to, const char* from) {
  iconv_t convert = iconv_open(to, from);
  if (convert == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  std::string in(text), out(in.size() * 3 + 1, '\0');
  char* source = in.data();
  char* target = out.data();
  std::size_t left = in.size(), room = out.size();
  const std::size_t converted = iconv(convert, &source, &left, &target, &room);
  iconv_close(convert);
  if (converted == static_cast<std::size_t>(-1))
    throw std::invalid_argument(std::string("not ") + from + ", or nothing in " + to);
  out.resize(out.size() - room);
  return out;
}

}  // namespace

std::string Cp866(std::string_view utf8) { return Converted(utf8, "CP866", "UTF-8"); }

std::string Utf8OfCp866(std::string_view cp866) { return Converted(cp866, "UTF-8", "CP866"); }

Workspace::Workspace() {
  char pattern[] = "/tmp/checker-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
  dir_ = pattern;
  chmod(dir_.c_str(), 0755);  // readable by the unprivileged user of the permission tests
}

namespace {

// Removes a tree the way its owner can: a test may have left a directory
// without write or search permission, which only root passes without chmod.
void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  chmod(path.c_str(), 0700);
  if (DIR* dir = opendir(path.c_str())) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) RemoveTree(path + "/" + name);
  }
  rmdir(path.c_str());
}

}  // namespace

Workspace::~Workspace() { RemoveTree(dir_); }

std::string Workspace::Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

std::string Workspace::Write(std::string_view name, std::string_view bytes) const {
  std::string path = Path(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !whole) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string HiddenFiles(const std::string& dir) {
  std::string names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name[0] == '.' && name != "." && name != "..") names += name + "\n";
    }
    closedir(d);
  }
  return names;
}

bool ReadFile(const std::string& path, std::string& bytes) {
  return support::ReadFile(path, bytes);
}

namespace {

constexpr long long kWholeFileLimit = 64LL << 20;

// FNV-1a over the data extents and their offsets; holes read as nothing.
unsigned long long DigestOfDataExtents(const std::string& path) {
  unsigned long long hash = 14695981039346656037ull;
  auto mix = [&hash](const unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::vector<unsigned char> chunk(1 << 16);
  off_t at = 0;
  while ((at = lseek(fd, at, SEEK_DATA)) >= 0) {
    off_t hole = lseek(fd, at, SEEK_HOLE);
    mix(reinterpret_cast<const unsigned char*>(&at), sizeof at);
    while (at < hole) {
      std::size_t want = static_cast<std::size_t>(std::min<off_t>(hole - at, chunk.size()));
      ssize_t n = pread(fd, chunk.data(), want, at);
      if (n <= 0) break;
      mix(chunk.data(), static_cast<std::size_t>(n));
      at += n;
    }
    if (at < hole) break;
  }
  close(fd);
  return hash;
}

}  // namespace

Snapshot Snapshot::Of(const std::string& path) {
  Snapshot s;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.size = st.st_size;
  s.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  s.ctimeNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  if (!S_ISREG(st.st_mode)) return s;
  if (st.st_size <= kWholeFileLimit)
    ReadFile(path, s.bytes);
  else
    s.digest = DigestOfDataExtents(path);
  return s;
}

namespace {

// A process that may write / is above the mode bits: root, or a user with
// root's powers in a user namespace.
bool ModesBind() { return faccessat(AT_FDCWD, "/", W_OK, AT_EACCESS) != 0; }

}  // namespace

bool CanRunAsOrdinaryUser(std::string& why) {
  if (getuid() != 0) {
    if (ModesBind()) return true;
    why = "the tests' user " + std::to_string(getuid()) +
          " may write /, so no mode bits bind it: the permission cases need a user they bind";
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    bool dropped =
        setgroups(0, nullptr) == 0 && setgid(kOrdinaryUser) == 0 && setuid(kOrdinaryUser) == 0;
    // Root that cannot be dropped, or a user namespace that ignores the mode bits, is no test.
    _exit(dropped && ModesBind() ? 0 : 1);
  }
  const int status = WaitForExit(pid, 60);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  why = "cannot run a child as user " + std::to_string(kOrdinaryUser) +
        " without write access to /: the permission cases need it";
  return false;
}

std::string RunnableCopy(const Workspace& ws, const std::string& program) {
  std::string binary;
  if (!ReadFile(program, binary)) throw std::runtime_error("cannot read " + program);
  std::string name = program.substr(program.rfind('/') + 1);
  std::string copy = ws.Write(name, binary);
  chmod(copy.c_str(), 0755);
  return copy;
}

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The Windows twin of a program of the build tree, or empty.
std::string WindowsTwin(const std::string& program) {
  if (program == CHECKER_EXE) return Environment("CHECKER_UNDER_TEST");
  if (program == PROBE_EXE) return Environment("PROBE_UNDER_TEST");
  if (program == EXPLAIN_EXE) return Environment("EXPLAIN_UNDER_TEST");
  return "";
}

}  // namespace

bool UnderWine() {
  static const bool wine = !Environment("UNDER_WINE").empty();
  return wine;
}

namespace {

// Wine's console now and then loses a line of a program while another runs
// under strace beside it, so a traced run has Wine to itself: it holds the
// prefix's lock alone, every other run under Wine holds it shared.
class WineTurn {
 public:
  explicit WineTurn(bool alone) {
    fd_ = open((Environment("WINEPREFIX") + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      while (flock(fd_, alone ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~WineTurn() {
    if (fd_ >= 0) close(fd_);
  }
  WineTurn(const WineTurn&) = delete;
  WineTurn& operator=(const WineTurn&) = delete;

 private:
  int fd_ = -1;
};

// A file for a child's output that has no name from the start, so that not
// even a run killed with the test leaves it behind.
int TempCapture() {
  char pattern[] = "/tmp/checker-capture-XXXXXX";
  int fd = mkostemp(pattern, O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("mkstemp");
  unlink(pattern);
  return fd;
}

std::string ReadCapture(int fd) {
  std::string bytes;
  char chunk[65536];
  ssize_t n;
  for (off_t at = 0; (n = pread(fd, chunk, sizeof chunk, at)) != 0; at += n) {
    if (n < 0 && errno == EINTR)
      n = 0;
    else if (n < 0)
      break;
    else
      bytes.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

[[noreturn]] void ExecChild(const std::string& program, const std::vector<std::string>& args,
                            const RunOptions& options, int o, int e) {
  // Without waiting for a writer: a fed pipe's writer may be done and gone,
  // its bytes kept in the pipe (see LaunchFeedingPipe).
  int in = open(options.standardInput.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in >= 0) fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
  if (in < 0) _exit(126);
  // Keeps the terminal open while the standard streams move away from it, so
  // the reader never sees a hang-up before the program is done with it.
  const int keeper = options.terminal ? dup(0) : -1;
  if (options.terminal && keeper < 0) _exit(126);
  const int terminalStream = options.terminal ? options.terminalStream : -1;
  dup2(in, 0);
  if (terminalStream != 1) dup2(o, 1);
  if (terminalStream != 2) dup2(e, 2);
  // Nothing else of the test process reaches the program, so that it starts
  // with known descriptors: the standard streams, and 3 keeping the terminal.
  if (keeper >= 0 && keeper != 3 && dup2(keeper, 3) < 0) _exit(126);
  closefrom(keeper >= 0 ? 4 : 3);
  if (options.closeStandardStreams) {
    for (int fd = 0; fd < 3; ++fd) close(fd);
  }
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
  // The console's bytes follow the locale: the C locale unless a test asks
  // for another. Wine draws its console in the locale the suite gives it.
  if (!UnderWine()) setenv("LC_ALL", "C", 1);
  // A pseudo-terminal stands for a terminal emulator, whatever the suite's own TERM.
  if (options.terminal) setenv("TERM", "xterm", 1);
  for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
  for (const std::string& name : options.unset) unsetenv(name.c_str());
  if (options.uid >= 0 && getuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(options.uid) != 0 || setuid(options.uid) != 0)
      _exit(126);
  }
  std::vector<std::string> words = options.wrapper;
  words.push_back(options.argv0.empty() || !options.wrapper.empty() ? program : options.argv0);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string& executable = options.wrapper.empty() ? program : options.wrapper.front();
  if (options.wrapper.empty())
    execv(executable.c_str(), argv.data());
  else
    execvp(executable.c_str(), argv.data());
  _exit(127);
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// A child runs as the leader of a group of its own, which takes in what it starts.
void KillWithGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

// Reaps `pid`, killing it at `deadline`: a pidfd wakes the wait when it ends,
// and without one the wait looks every few milliseconds.
int WaitUntil(pid_t pid, Clock::time_point deadline, bool& timedOut) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int status = 0;
  for (;;) {
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped < 0 && errno == EINTR) continue;
    if (reaped != 0) break;  // ended, or no child of ours
    const int left = MillisecondsUntil(deadline);
    if (left == 0) {
      KillWithGroup(pid);
      timedOut = true;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    struct pollfd ended = {pidfd, POLLIN, 0};
    if (pidfd < 0 || poll(&ended, 1, left) < 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
  }
  if (pidfd >= 0) close(pidfd);
  return status;
}

}  // namespace

int WaitForExit(pid_t pid, double seconds, bool* timedOut) {
  bool killed = false;
  const int status = WaitUntil(
      pid, Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000)),
      killed);
  if (timedOut) *timedOut = killed;
  return status;
}

Outcome Launch(const std::string& linuxProgram, const std::vector<std::string>& args,
               const RunOptions& linuxOptions) {
  std::string program = linuxProgram;
  RunOptions options = linuxOptions;
  const std::string twin = UnderWine() ? WindowsTwin(program) : "";
  if (!twin.empty()) {
    options.wrapper.push_back(Environment("UNDER_WINE"));
    program = twin;
  }
  std::optional<WineTurn> turn;
  if (UnderWine()) turn.emplace(!twin.empty() && !linuxOptions.wrapper.empty());
  const int out = TempCapture(), err = TempCapture();
  Outcome outcome;
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int master = -1;
  if (options.terminal) {
    // Raw mode: no output processing, so the bytes read are the checker's own.
    struct termios raw;
    cfmakeraw(&raw);
    // Wine's console is as wide as the terminal; no verdict line may wrap.
    struct winsize size = {50, 512, 0, 0};
    pid = forkpty(&master, nullptr, &raw, &size);
  } else {
    pid = fork();
    if (pid == 0) setsid();  // a new session has no controlling terminal
  }
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) ExecChild(program, args, options, out, err);
  // Every wait ends at the deadline: a hanging child is killed and reported.
  const auto deadline =
      start + std::chrono::milliseconds(static_cast<long long>(options.timeoutSeconds * 1000));
  if (master >= 0) {
    char chunk[4096];
    for (;;) {
      struct pollfd ready = {master, POLLIN, 0};
      int polled = poll(&ready, 1, MillisecondsUntil(deadline));
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0) {
        KillWithGroup(pid);
        outcome.timedOut = true;
        break;
      }
      ssize_t n = read(master, chunk, sizeof chunk);
      if (n > 0) {
        outcome.console.append(chunk, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // EIO once the child's side is closed
      }
    }
  }
  const int status = WaitUntil(pid, deadline, outcome.timedOut);
  if (master >= 0) close(master);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.standardOutput = ReadCapture(out);
  outcome.standardError = ReadCapture(err);
  return outcome;
}

namespace {

// The leak checker of a sanitized build cannot run under a tracer; the rest can.
void UnderTracer(RunOptions& options) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
}

}  // namespace

RunOptions FailingCall(const std::string& path, const std::string& call, int after,
                       const std::string& error, int times) {
  const std::string when =
      std::to_string(after + 1) + (times ? ".." + std::to_string(after + times) : std::string("+"));
  RunOptions options;
  options.wrapper = {"strace",
                     "-f",  // into the children of a script too
                     "-o",     "/dev/null",
                     "-e",     "trace=" + call,
                     "-e",     "inject=" + call + ":error=" + error + ":when=" + when};
  if (!path.empty()) options.wrapper.insert(options.wrapper.end(), {"-P", path});
  UnderTracer(options);
  return options;
}

RunOptions DelayingCall(const std::string& path, const std::string& call, long microseconds) {
  RunOptions options;
  const std::string inject = "inject=" + call + ":delay_enter=" + std::to_string(microseconds);
  options.wrapper = {"strace",        "-f", "-o",   "/dev/null", "-e",
                     "trace=" + call, "-e", inject, "-P",        path};
  UnderTracer(options);
  return options;
}

RunOptions TracingCalls(const std::string& path, const std::string& call, const std::string& log) {
  RunOptions options;
  options.wrapper = {"strace", "-f", "-o", log, "-e", "trace=" + call, "-P", path};
  UnderTracer(options);
  return options;
}

RunOptions Traced(const std::vector<std::string>& expressions, const std::string& log) {
  RunOptions options;
  options.wrapper = {"strace", "-f", "-o", log};
  for (const std::string& expression : expressions)
    options.wrapper.insert(options.wrapper.end(), {"-e", expression});
  UnderTracer(options);
  return options;
}

Outcome LaunchFeedingPipe(const std::string& fifo, const std::string& bytes, std::size_t chunk,
                          const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options) {
  unlink(fifo.c_str());
  if (mkfifo(fifo.c_str(), 0666) != 0) throw std::runtime_error("mkfifo " + fifo);
  chmod(fifo.c_str(), 0666);
  // The writer's end is open before the child starts, or a child that opens
  // the pipe without waiting could find no writer and read it as empty. A
  // writer's open waits for a reader, so the harness holds one (which never
  // reads) until the child is gone: the bytes then stay in the pipe for the
  // child however late it opens it, even when the writer is done, and closing
  // that reader stops a writer the child left blocked. Neither end passes to
  // the child.
  const int holder = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (holder < 0) throw std::runtime_error("open " + fifo);
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    close(holder);
    throw std::runtime_error("open " + fifo + " to write");
  }
  fcntl(fd, F_SETPIPE_SZ, 4096);
  // The writer waits for room only while the program runs: once it is gone,
  // whatever still holds the pipe (a child it left) keeps no test waiting.
  std::atomic<bool> programGone{false};
  std::thread writer([&] {
    // A reader that stops early must not kill the test with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const std::size_t step = chunk ? chunk : bytes.size();
    for (std::size_t at = 0; at < bytes.size() && !programGone;) {
      ssize_t n = write(fd, bytes.data() + at, std::min(step, bytes.size() - at));
      if (n < 0 && errno == EAGAIN) {
        struct pollfd room = {fd, POLLOUT, 0};
        poll(&room, 1, 20);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    close(fd);
  });
  Outcome run = Launch(program, args, options);
  programGone = true;
  close(holder);
  writer.join();
  return run;
}

FullPipe::FullPipe(std::string fifo) : path(std::move(fifo)) {
  if (mkfifo(path.c_str(), 0666) != 0) return;
  reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer < 0) return;
  fcntl(writer, F_SETPIPE_SZ, 4096);
  const std::string page(4096, 'x');
  while (write(writer, page.data(), page.size()) > 0) {
  }
}

FullPipe::~FullPipe() {
  for (int fd : {reader, writer})
    if (fd >= 0) close(fd);
}

PipeReader::PipeReader(std::string fifo, bool leave, int waitSeconds)
    : fifo_(std::move(fifo)),
      leave_(leave),
      waitSeconds_(waitSeconds),
      thread_([this] { Run(); }) {}

PipeReader::~PipeReader() { Finish(false); }

bool PipeReader::Waiting() const {
  for (int i = 0; i < waitSeconds_ * 1000 && tid_ == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string wchan = "/proc/self/task/" + std::to_string(tid_) + "/wchan";
  std::string state;
  for (int i = 0; i < waitSeconds_ * 1000; ++i) {
    if (ReadFile(wchan, state) && state == "wait_for_partner") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::string PipeReader::Got() {
  Finish(true);
  return got_;
}

bool PipeReader::LeftAfterData() {
  Finish(true);
  return leftAfterData_;
}

void PipeReader::Run() {
  tid_ = static_cast<pid_t>(syscall(SYS_gettid));
  const int fd = open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && leave_) {
    int queued = 0;
    leftAfterData_ = ioctl(fd, FIONREAD, &queued) != 0 || queued > 0;
  }
  char chunk[4096];
  while (fd >= 0 && !leave_) {
    struct pollfd ready = {fd, POLLIN, 0};
    const int polled = poll(&ready, 1, 20);
    if (polled == 0 && stop_) break;
    if (polled <= 0) continue;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got_.append(chunk, static_cast<std::size_t>(n));
  }
  if (fd >= 0) close(fd);
  const std::lock_guard<std::mutex> lock(mutex_);
  done_ = true;
  ended_.notify_all();
}

void PipeReader::Finish(bool expectEnd) {
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  const auto wait = std::chrono::seconds(expectEnd ? waitSeconds_ : 0);
  if (!ended_.wait_for(lock, wait, [this] { return done_; })) {
    if (expectEnd)
      ADD_FAILURE() << "the reader of " << fifo_ << " still waited after " << waitSeconds_
                    << " s: nothing wrote to the pipe, or its writer never closed it";
    stop_ = true;
    // A reader still in its open is let go by a writer that opens and leaves;
    // until it is in there, that open finds no reader and fails, so it is tried again.
    while (!ended_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; })) {
      const int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
  }
  lock.unlock();
  thread_.join();
}

const Signal kCatchableSignals[4] = {
    {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"SIGALRM", SIGALRM}};

RunOptions SizeLimited(int bytes) {
  RunOptions options;
  const std::string limit = "--fsize=" + std::to_string(bytes);
  if (UnderWine())
    options.wrapper = {"sh", "-c", "trap '' XFSZ; exec prlimit " + limit + " \"$0\" \"$@\""};
  else
    options.wrapper = {"prlimit", limit};
  return options;
}

bool CanFailCalls() {
  static const bool can = [] {
    RunOptions options;
    options.terminal = false;
    options.wrapper = {"strace", "-o", "/dev/null", "-e", "trace=none"};
    return Launch("/bin/true", {}, options).exitStatus == 0;
  }();
  if (!can && EveryTestMustRun()) ADD_FAILURE() << "strace cannot trace here";
  return can;
}

bool EveryTestMustRun() {
  static const bool must = std::getenv("CHECKER_TESTS_REQUIRE_ALL") != nullptr;
  return must;
}

bool CanFail(const std::string& call) {
  return CanFailCalls() && !(UnderWine() && (call == "close" || call == "openat"));
}

}  // namespace harness
