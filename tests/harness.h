// Runs the built programs the way a judge or an operator does, and captures
// what they show: the terminal's bytes, the result file and the exit status.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace harness {

/// Code page 866 bytes of a UTF-8 text, and the UTF-8 of code page 866 bytes,
/// both by the C library's converter, independent of the program's own table.
std::string Cp866(std::string_view utf8);
std::string Utf8OfCp866(std::string_view cp866);

/// A fresh temporary directory, removed with everything in it.
class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::string Path(std::string_view name) const;
  /// Writes `bytes` to the file `name` and returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

/// The hidden names in `dir` (all but "." and ".."), each followed by a line
/// break: what a half-made file would leave.
std::string HiddenFiles(const std::string& dir);

/// Reads a whole file; false when it cannot be opened.
bool ReadFile(const std::string& path, std::string& bytes);

/// A file's content, size and times, to prove it was not changed. The change
/// time catches any write, even one that restores the modification time.
/// Files over 64 MiB (sparse test files) keep a digest of their data extents
/// instead of their bytes, so that a 5 GiB hole costs nothing to compare.
struct Snapshot {
  bool exists = false;
  std::string bytes;
  unsigned long long digest = 0;
  long long size = 0;
  long long mtimeNs = 0;
  long long ctimeNs = 0;
  static Snapshot Of(const std::string& path);
  bool operator==(const Snapshot&) const = default;
};

struct RunOptions {
  /// The child gets a pseudo-terminal as its controlling terminal, on the
  /// standard stream `terminalStream`; otherwise it runs in a new session
  /// without one.
  bool terminal = true;
  /// Which standard stream (1 or 2) is the terminal, where its bytes show in
  /// `console`; 0 leaves both in their captures, with the terminal present
  /// all the same, as when a user redirects standard error at a terminal.
  int terminalStream = 2;
  /// argv[0] as the child sees it; the program's path when empty.
  std::string argv0;
  /// Set in the child's environment, over LC_ALL=C, which the harness gives
  /// every child outside Wine so that no run depends on the suite's locale,
  /// and over TERM=xterm, which it gives a child on a terminal.
  std::map<std::string, std::string> env;
  /// Removed from the child's environment (after `env` is set).
  std::vector<std::string> unset;
  /// The child's working directory; the tests' own when empty.
  std::string directory;
  /// Runs the child as this user and group (when the tests run as root).
  int uid = -1;
  std::string standardInput = "/dev/null";
  /// Starts the child with descriptors 0, 1 and 2 closed.
  bool closeStandardStreams = false;
  /// A child still running after this long is killed (Outcome::timedOut).
  double timeoutSeconds = 60;
  /// A command that runs the program, such as a tracer, given before it.
  std::vector<std::string> wrapper;
};

/// The unprivileged user the permission tests run the checker as, when they run as root.
inline constexpr int kOrdinaryUser = 65534;

/// True when a child can run as a user whom the files' mode bits bind: the
/// tests run as root and may change to kOrdinaryUser (RunOptions::uid), or
/// they run as such a user already, and the child runs as they do. The
/// permission tests deny what they test to everyone but root, the files'
/// owner included, so both judge the same. `why` says what is missing.
bool CanRunAsOrdinaryUser(std::string& why);

/// Copies `program` into the workspace, executable by anyone, so that the
/// ordinary user can run it wherever the build tree lies. Returns its path.
std::string RunnableCopy(const Workspace& ws, const std::string& program);

/// True when the tests run the cross-built Windows programs under Wine. The
/// environment names them: UNDER_WINE is the wine command, CHECKER_UNDER_TEST,
/// PROBE_UNDER_TEST and EXPLAIN_UNDER_TEST are run in place of CHECKER_EXE,
/// PROBE_EXE and EXPLAIN_EXE.
bool UnderWine();

/// Options under which `call` system calls on `path` (on any file when it is
/// empty) fail with `error` (EIO, EINTR, ...) once `after` of them have
/// succeeded, `times` of them or, with 0, every later one: read, write, close,
/// or %fstat for the size probe, in the program and in any it starts. The
/// calls are failed by strace, which needs no help from the program.
RunOptions FailingCall(const std::string& path, const std::string& call, int after = 0,
                       const std::string& error = "EIO", int times = 0);

/// Options under which every `call` system call on `path` waits `microseconds`
/// before it is made, so that the test can change the world in between.
RunOptions DelayingCall(const std::string& path, const std::string& call, long microseconds);

/// Options under which strace writes to `log` every `call` system call on
/// `path`, made by the program or any it starts.
RunOptions TracingCalls(const std::string& path, const std::string& call, const std::string& log);

/// Options under which strace runs the program, and any it starts, with these
/// `-e` expressions (trace=..., inject=...), writing what it traces to `log`.
RunOptions Traced(const std::vector<std::string>& expressions,
                  const std::string& log = "/dev/null");

/// True where every test must run (CI sets CHECKER_TESTS_REQUIRE_ALL): a
/// facility a test needs and cannot find is then a failure, not a skip.
bool EveryTestMustRun();

/// Skips the current test for want of a facility, or fails it where every test must run.
#define SKIP_OR_FAIL(why)                             \
  do {                                                \
    if (harness::EveryTestMustRun()) FAIL() << (why); \
    GTEST_SKIP() << (why);                            \
  } while (false)

/// Skips the current test (or fails it, where every test must run) unless
/// system calls can be failed here.
#define NEEDS_FAULTS()                                                      \
  do {                                                                      \
    if (!harness::CanFailCalls()) SKIP_OR_FAIL("strace cannot trace here"); \
  } while (false)

/// Whether system calls can be failed or traced here (strace installed, tracing
/// allowed). Where every test must run, a missing tracer fails the current
/// test, for the tests that only leave out the traced part of their cases.
bool CanFailCalls();

/// Whether failing `call` reaches the program under test: everywhere strace
/// works, except close under Wine, whose CloseHandle does not pass that on,
/// and openat, which Wine's server makes on the program's behalf.
bool CanFail(const std::string& call);

/// The signals a judge's time-out or an operator may send, which the checker
/// catches: each by name (for strace) and number.
struct Signal {
  const char* name;
  int number;
};
extern const Signal kCatchableSignals[4];

/// Options under which the program may write files of at most `bytes`. A
/// Windows program cannot ignore SIGXFSZ itself, so under Wine the shell
/// ignores it for the program, which then meets what Windows would show it: a
/// write that fails.
RunOptions SizeLimited(int bytes);

struct Outcome {
  int exitStatus = -1;  // -1 when the child did not exit normally
  int signal = 0;
  bool timedOut = false;  // killed at the deadline
  std::string console;    // the bytes written to the terminal
  std::string standardOutput;
  std::string standardError;
  double seconds = 0;
};

/// Waits at most `seconds` for the child `pid` to end; one still running then
/// is killed with its process group, and `timedOut` (when given) says so.
/// Returns the status waitpid gives.
int WaitForExit(pid_t pid, double seconds, bool* timedOut = nullptr);

/// Runs `program` with `args` and waits for it, at most RunOptions::timeoutSeconds;
/// under Wine, CHECKER_EXE and PROBE_EXE are their Windows twins.
Outcome Launch(const std::string& program, const std::vector<std::string>& args,
               const RunOptions& options = {});

/// Makes the named pipe `fifo` and runs `program` while another thread writes
/// `bytes` into it, `chunk` bytes a write (all at once when 0) through a pipe
/// that holds one page at most, so that every read of it is short. The caller
/// names the pipe as a file argument or as the standard input. The writer is
/// there before the program starts, and the bytes wait for it however late it
/// opens the pipe, as long as it opens it without waiting for a writer (as
/// the checker does, and the harness for the standard input): once all is
/// written, a writer is no longer there to wait for. The writer stops once the
/// program is gone, whoever else still holds the pipe.
Outcome LaunchFeedingPipe(const std::string& fifo, const std::string& bytes, std::size_t chunk,
                          const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options = {});

/// A named pipe at `path` whose reader never reads, filled to the brim; both
/// ends stay open while it lives. Made() is false where no pipe can be made.
struct FullPipe {
  std::string path;
  int reader = -1, writer = -1;
  explicit FullPipe(std::string fifo);
  ~FullPipe();
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;
  [[nodiscard]] bool Made() const { return reader >= 0 && writer >= 0; }
};

/// A reader of the named pipe `fifo` in a thread of its own: it opens the
/// pipe, which waits for a writer, then reads to the end or, if `leave`,
/// closes at once. No wait on it is for ever: a reader
/// that no writer came to, or that the writer never left, is let go after
/// `waitSeconds`, and the test fails saying so (what it read so far is what it got).
class PipeReader {
 public:
  PipeReader(std::string fifo, bool leave, int waitSeconds = 10);
  ~PipeReader();
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  /// True once the reader waits in its open: a writer's open then finds it.
  [[nodiscard]] bool Waiting() const;
  /// What was read, once the writer closed.
  std::string Got();
  /// Whether data had come by the time a leaving reader closed.
  bool LeftAfterData();

 private:
  void Run();
  // Waits for the reader to end; one still waiting or reading is let go, and
  // where `expectEnd` that is the test's failure.
  void Finish(bool expectEnd);

  std::string fifo_;
  bool leave_;
  int waitSeconds_;
  std::atomic<pid_t> tid_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;  // under mutex_
  bool leftAfterData_ = false;
  std::string got_;
  std::thread thread_;  // last, so that it starts with everything above in place
};

}  // namespace harness
