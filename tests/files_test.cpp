// The promises about files, each held against a table of hostile set-ups: a
// contestant's links, another process's lock, a host without timers or /proc,
// two checkers under one lock, logs that fill up, and the checker's own
// standard streams named by another process's descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/messages.h"
#include "tests/support/fixtures.h"
#include "tests/verdicts.h"

namespace {

using harness::FullPipe;
using harness::RunOptions;
using harness::Snapshot;
using harness::Workspace;

const std::string kOkVerdict = harness::ResultFileBytes(0, "ok", "");
const std::string kEarlierVerdict =
    harness::ResultFileBytes(1, harness::Description(1), harness::kChanged);

// A valid test in a fresh workspace, with a copy of the checker anyone may run.
class FilePromise : public testing::Test {
 protected:
  Workspace ws;
  std::string in = ws.Write("input.txt", support::kValidInput);
  std::string out = ws.Write("output.txt", support::kValidOutput);
  std::string ans = ws.Write("answer.txt", support::kValidAnswer);

  // A symbolic link at `name` to `target`, owned by `uid`.
  std::string Link(const std::string& target, const std::string& name, int uid) {
    const std::string path = ws.Path(name);
    EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_EQ(lchown(path.c_str(), uid, uid), 0);
    return path;
  }

  // A shell command that runs the checker on the three files and then `rest`,
  // where LOG in `command` stands for `log`: "$0" is the checker.
  static std::string Replaced(std::string command, const std::string& mark,
                              const std::string& path) {
    for (auto at = command.find(mark); at != std::string::npos; at = command.find(mark, at))
      command.replace(at, mark.size(), path);
    return command;
  }
};

// A named pipe whose writer is there and writes nothing.
struct SilentPipe {
  std::string path;
  int fd = -1;
  explicit SilentPipe(std::string fifo) : path(std::move(fifo)) {
    if (mkfifo(path.c_str(), 0666) == 0) fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~SilentPipe() {
    if (fd >= 0) close(fd);
  }
  SilentPipe(const SilentPipe&) = delete;
  SilentPipe& operator=(const SilentPipe&) = delete;
};

// A terminal whose other side never reads, filled so that writes find no room.
struct FullTerminal {
  int master = -1, slave = -1;
  std::string name;
  FullTerminal() {
    char path[256];
    struct termios raw;
    cfmakeraw(&raw);
    if (openpty(&master, &slave, path, &raw, nullptr) != 0) return;
    name = path;
    fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
    const std::string bytes(256, 'x');
    // Its buffers drain into each other a while after a write: full is when
    // writes have found no room for a fifth of a second.
    for (int misses = 0; misses < 20;) {
      if (write(slave, bytes.data(), bytes.size()) > 0) {
        misses = 0;
      } else {
        ++misses;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  ~FullTerminal() {
    for (int fd : {master, slave})
      if (fd >= 0) close(fd);
  }
  FullTerminal(const FullTerminal&) = delete;
  FullTerminal& operator=(const FullTerminal&) = delete;
};

// Writes go only where the caller pointed: a link on the way to an existing
// file must be the checker's user's or root's, as it must for a new one.
TEST_F(FilePromise, WritesGoOnlyThroughTrustedLinks) {
  if (geteuid() != 0) SKIP_OR_FAIL("only root can make a link that another user owns");
  const int other = harness::kOrdinaryUser;
  // A judge's file that only root may read, and one in a directory of its own.
  const std::string secret = ws.Write("secret.txt", "the judge's own file\n");
  chmod(secret.c_str(), 0600);
  mkdir(ws.Path("judge").c_str(), 0755);
  const std::string inDirectory = ws.Write("judge/result.txt", "the judge's own file\n");
  mkdir(ws.Path("box").c_str(), 0777);
  const struct Row {
    const char* name;
    std::string result;
    std::string target;  // the file the link leads to
    int uid;             // the checker's user; -1 for root
    bool written;
  } rows[] = {
      {"another user's link to an existing file", Link(secret, "box/result.txt", other), secret, -1,
       false},
      {"another user's directory link on the way",
       Link(ws.Path("judge"), "box/dir", other) + "/result.txt", inDirectory, -1, false},
      {"root's link to another user's link", Link(Link(secret, "box/inner", other), "outer", 0),
       secret, -1, false},
      {"root's link to an existing file", Link(secret, "roots-link", 0), secret, -1, true},
      {"another user's directory link on the way to a new file",
       Link(ws.Path("judge"), "box/new-dir", other) + "/new.txt", ws.Path("judge/new.txt"), -1,
       false},
      {"a link of the checker's own user", Link(ws.Path("box/own.txt"), "box/own-link", other),
       ws.Write("box/own.txt", "the user's own file\n"), other, true},
  };
  chmod(ws.Path("box/own.txt").c_str(), 0666);
  const std::string checker = harness::RunnableCopy(ws, CHECKER_EXE);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Snapshot before = Snapshot::Of(row.target);
    RunOptions options;
    options.uid = row.uid;
    harness::Outcome run = harness::Launch(checker, {in, out, ans, row.result}, options);
    std::string left;
    harness::ReadFile(row.target, left);
    if (row.written) {
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(left, kOkVerdict);
    } else {
      EXPECT_EQ(run.exitStatus, 5);
      EXPECT_TRUE(harness::ConsoleShows(
          run.console, harness::TerminalBytes(5, harness::kNoResult + row.result)));
      EXPECT_TRUE(Snapshot::Of(row.target) == before) << "now holds " << left;
    }
  }
}

// Nothing the run did not write is removed or emptied: a write that failed
// before it began leaves the result path as it was, an earlier verdict too.
TEST_F(FilePromise, AWriteThatNeverBeganLeavesTheResultPathAsItWas) {
  std::string why;
  const bool ordinaryUser = harness::CanRunAsOrdinaryUser(why);
  const std::string checker = harness::RunnableCopy(ws, CHECKER_EXE);
  chmod(ws.Dir().c_str(), 0777);
  const std::string missing = ws.Path("missing-input.txt");
  const struct Row {
    const char* name;
    bool lockHeld;  // another process holds the file's lock all along
    bool readOnly;  // the file may not be written by the checker's user
    std::string input;
    std::string comment;            // the result path follows, unless the input is missing
    const char* failing = nullptr;  // a call on the result that fails, with ENOLCK
  } rows[] = {
      {"another process's lock, held past the wait", true, false, in, harness::kLocked},
      {"an open that fails", false, true, in, harness::kNoResult},
      // A failed run removes an earlier verdict, but not one another process holds locked.
      {"a failed run, another process's lock", true, false, missing, harness::kMissing + missing},
      // A file system without locks (a network one whose lock service is down).
      {"a lock the file system refuses", false, false, in, harness::kNoResult, "flock"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.readOnly && !ordinaryUser) {
      if (harness::EveryTestMustRun()) ADD_FAILURE() << why;
      continue;
    }
    const std::string result = ws.Write("result.txt", kEarlierVerdict);
    chmod(result.c_str(), row.readOnly ? 0444 : 0666);
    const Snapshot before = Snapshot::Of(result);
    const int holder = open(result.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    if (row.lockHeld) {
      ASSERT_EQ(flock(holder, LOCK_EX), 0);
    }
    if (row.failing && !harness::CanFail(row.failing)) continue;
    RunOptions options =
        row.failing ? harness::FailingCall(result, row.failing, 0, "ENOLCK") : RunOptions();
    options.timeoutSeconds = 20;
    if (row.readOnly) options.uid = harness::kOrdinaryUser;
    harness::Outcome run = harness::Launch(checker, {row.input, out, ans, result}, options);
    close(holder);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 5);
    const std::string comment = row.input == in ? row.comment + result : row.comment;
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(5, comment)));
    EXPECT_TRUE(Snapshot::Of(result) == before) << "the earlier verdict was removed or changed";
    unlink(result.c_str());
  }
}

// A verdict is whole or absent: a write through one of the checker's own
// descriptors that a file-size limit cuts is cut back to where it began.
TEST_F(FilePromise, AWriteCutByAFileSizeLimitIsCutBackToWhereItBegan) {
  const std::string log = ws.Path("judge.log");
  const std::string earlier = "an earlier line of the log\n";
  const struct Row {
    const char* result;
    const char* redirection;
    std::string kept;  // the log as the run must leave it
  } rows[] = {
      {"/dev/stdout", ">>LOG", earlier},
      {"/proc/self/fd/1", ">>LOG", earlier},
      {"/dev/fd/5", "5>>LOG", earlier},
      {"/dev/stdout", ">LOG", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.result) + " " + row.redirection);
    ws.Write("judge.log", earlier);
    // Room for the log and a part of the verdict, not for all of it.
    RunOptions options = harness::SizeLimited(static_cast<int>(earlier.size()) + 20);
    const std::string command = "exec \"$0\" \"$@\" " + std::string(row.result) + " " +
                                Replaced(row.redirection, "LOG", log);
    options.wrapper.insert(options.wrapper.end(), {"sh", "-c", command});
    harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans}, options);
    EXPECT_EQ(run.exitStatus, 5);
    std::string logged;
    ASSERT_TRUE(harness::ReadFile(log, logged));
    EXPECT_EQ(logged, row.kept);
  }
}

// A verdict is whole or absent even for two checkers started under one lock
// that both inherit: the one that writes first is made to truncate before the
// other writes and to write after it, which mixed the two.
TEST_F(FilePromise, TwoCheckersUnderOneInheritedLockWriteOneAfterTheOther) {
  NEEDS_FAULTS();
  const std::string result = ws.Write("result.txt", "an earlier verdict\r\n");
  const std::string wrong = ws.Write("wrong.txt", "1\nab ce\n");
  const std::string wrongVerdict =
      harness::ResultFileBytes(1, harness::Description(1), harness::kChanged);
  // The ok checker's write waits a second, the wrong answer's a tenth.
  auto delayed = [&](long microseconds, const std::string& output) {
    return "strace -f -o /dev/null -e trace=write -e inject=write:delay_enter=" +
           std::to_string(microseconds) + " -P '" + result + "' \"$0\" '" + in + "' '" + output +
           "' '" + ans + "' '" + result + "'";
  };
  const std::string both =
      delayed(1'000'000, out) + " & " + delayed(100'000, wrong) + " & wait; wait";
  RunOptions options;
  options.timeoutSeconds = 30;
  options.wrapper = {"flock", result, "sh", "-c", both};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ws.Write("result.txt", "an earlier verdict\r\n");
    harness::Outcome run = harness::Launch(CHECKER_EXE, {}, options);
    ASSERT_FALSE(run.timedOut);
    std::string written;
    ASSERT_TRUE(harness::ReadFile(result, written));
    EXPECT_TRUE(written == kOkVerdict || written == wrongVerdict)
        << "left " << testing::PrintToString(written);
  }
}

// Every wait ends within its bound on any host: with no room for a timer's
// signal, for another process's lock and for pipes and terminals that take
// nothing, and for the console line on a standard error that takes nothing.
TEST_F(FilePromise, EveryWaitEndsWithoutATimerOrASignal) {
  FullPipe pipe(ws.Path("fifo"));
  if (!pipe.Made()) SKIP_OR_FAIL("cannot make a named pipe here");
  FullTerminal terminal;
  ASSERT_FALSE(terminal.name.empty());
  FullPipe second(ws.Path("second-fifo"));
  ASSERT_TRUE(second.Made());
  const std::string result = ws.Write("result.txt", "an earlier verdict\r\n");
  const std::string wrong = ws.Write("wrong.txt", "1\nab ce\n");
  const int holder = open(result.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  // No signal may be queued, so that no timer can be made.
  const std::vector<std::string> noTimer = {"prlimit", "--sigpending=0"};
  const std::string fifo = pipe.path;
  const struct Row {
    const char* name;
    std::vector<std::string> wrapper;
    std::vector<std::string> args;
    int exitStatus;
  } rows[] = {
      {"another process's lock, no timer", noTimer, {in, out, ans, result}, 5},
      {"standard output a full pipe, no timer",
       {"prlimit", "--sigpending=0", "sh", "-c", "exec \"$0\" \"$@\" >" + fifo},
       {in, out, ans, "/dev/stdout"},
       5},
      {"a full named pipe at the result path, no timer", noTimer, {in, out, ans, fifo}, 5},
      {"a full terminal at the result path, no timer", noTimer, {in, out, ans, terminal.name}, 5},
      // One open file that timed out is not waited for again by the console line.
      {"standard output and error one full pipe, the result /dev/stdout",
       {"sh", "-c", "exec \"$0\" \"$@\" >" + fifo + " 2>&1"},
       {in, out, ans, "/dev/stdout"},
       5},
      {"a full terminal at the result path that is standard error too",
       {"sh", "-c", "exec \"$0\" \"$@\" 2>" + terminal.name},
       {in, out, ans, terminal.name},
       5},
      // Two waits in a row end within the one bound of the run.
      {"another process's lock, then standard error a full pipe",
       {"sh", "-c", "exec \"$0\" \"$@\" 2>" + second.path},
       {in, out, ans, result},
       5},
      {"a full named pipe at the result path, then standard error another",
       {"sh", "-c", "exec \"$0\" \"$@\" 2>" + second.path},
       {in, out, ans, fifo},
       5},
      {"standard error a full pipe, a wrong answer",
       {"sh", "-c", "exec \"$0\" \"$@\" 2>" + fifo},
       {in, wrong, ans},
       1},
      {"standard error a full pipe, a result that cannot be written",
       {"sh", "-c", "exec \"$0\" \"$@\" 2>" + fifo},
       {in, out, ans, ws.Path("no/such/dir/result.txt")},
       5},
      {"standard error a full terminal, a wrong answer",
       {"sh", "-c", "exec \"$0\" \"$@\" 2>" + terminal.name},
       {in, wrong, ans},
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions options;
    options.timeoutSeconds = 12;
    options.wrapper = row.wrapper;
    harness::Outcome run = harness::Launch(CHECKER_EXE, row.args, options);
    if (run.timedOut) {
      ADD_FAILURE() << "still waiting after 12 seconds";
      continue;
    }
    EXPECT_EQ(run.exitStatus, row.exitStatus);
    EXPECT_LT(run.seconds, 9.0);
  }
  close(holder);
}

// Every wait ends within its bound for the files read too: a named pipe
// whose writer stays and gives nothing fails its read after the wait.
TEST_F(FilePromise, AFileReadThatIsASilentPipeFailsInTime) {
  SilentPipe silent(ws.Path("silent"));
  if (silent.fd < 0) SKIP_OR_FAIL("cannot make a named pipe here");
  const struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string comment;
  } rows[] = {
      {"the output", {in, silent.path, ans}, harness::kReadError},
      {"the answer", {in, out, silent.path}, harness::kReadError + " (" + silent.path + ")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions options;
    options.timeoutSeconds = 12;
    harness::Outcome run = harness::Launch(CHECKER_EXE, row.args, options);
    ASSERT_FALSE(run.timedOut) << "still waiting after 12 seconds";
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(5, row.comment)));
    EXPECT_LT(run.seconds, 9.0);
  }
}

// The checker's own open files are known by what they are, not by their
// names: another process's descriptor, the log's own name or a second link
// to it, naming the file behind standard output, is written through standard
// output, appending; a result opened to read and write on a descriptor ends
// with the verdict, whatever it held before; and a lock it inherits is its
// own without /proc.
TEST_F(FilePromise, TheCheckersOwnFilesAreKnownByIdentity) {
  const std::string log = ws.Path("judge.log");
  const std::string earlier = "an earlier line of the log\n";
  ws.Write("judge.log", earlier);
  ASSERT_EQ(link(log.c_str(), ws.Path("second-name.log").c_str()), 0);
  const struct Row {
    const char* name;
    std::string command;  // "$0" is the checker, "$@" the three files
    std::string before;   // what the log holds before the run
    std::string after;    // and after it
  } rows[] = {
      // The shell stays as the checker's parent, sharing its standard output.
      {"the parent's /proc/PID/fd/1", "exec >>LOG; \"$0\" \"$@\" /proc/$$/fd/1; exit $?", earlier,
       earlier + kOkVerdict},
      {"the log's own name", "exec \"$0\" \"$@\" LOG >>LOG", earlier, earlier + kOkVerdict},
      {"a second name of the log", "exec \"$0\" \"$@\" " + ws.Path("second-name.log") + " >>LOG",
       earlier, earlier + kOkVerdict},
      // A longer verdict of an earlier run, opened to read and write at its start.
      {"the result by name, standard output open on it to read and write",
       "exec \"$0\" \"$@\" LOG 1<>LOG", kEarlierVerdict, kOkVerdict},
      {"/dev/fd/3, open on the result to read and write", "exec \"$0\" \"$@\" /dev/fd/3 3<>LOG",
       kEarlierVerdict, kOkVerdict},
      // Every standard descriptor open for writing is the checker's own, the first and the last.
      {"the log's own name, standard input appending to it", "exec \"$0\" \"$@\" LOG 0>>LOG",
       earlier, earlier + kOkVerdict},
      {"the log's own name, standard error appending to it", "exec \"$0\" \"$@\" LOG 2>>LOG",
       earlier, earlier + kOkVerdict},
      // A pipe has no name to walk to: only the kernel follows /proc's links to it.
      {"its own pipe, by a spelling of /proc that only the kernel follows",
       "{ \"$0\" \"$@\" /proc/self/fd/../fd/1; echo $? >LOG.status; } | cat >>LOG; "
       "exit \"$(cat LOG.status)\"",
       earlier, earlier + kOkVerdict},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ws.Write("judge.log", row.before);
    RunOptions options;
    options.wrapper = {"sh", "-c", Replaced(row.command, "LOG", log)};
    harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans}, options);
    EXPECT_EQ(run.exitStatus, 0);
    std::string logged;
    ASSERT_TRUE(harness::ReadFile(log, logged));
    EXPECT_EQ(logged, row.after);
  }
}

// A new result is written whole under a hidden name beside it, "." and the
// name (its first 200 bytes, so that any file system takes it) then "." and
// eight letters or digits, and renamed onto its path: no other file comes or stays.
TEST_F(FilePromise, ANewResultIsWrittenUnderAHiddenNameBesideItThenRenamed) {
  for (const std::string& name : {std::string("result.txt"), std::string(250, 'r')}) {
    SCOPED_TRACE(name.size());
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, ws.Dir().c_str(),
                                IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE),
              0);
    EXPECT_EQ(harness::Launch(CHECKER_EXE, {in, out, ans, ws.Path(name)}).exitStatus, 0);
    std::vector<std::string> events;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        const char* what = event->mask & IN_CREATE       ? "made "
                           : event->mask & IN_MOVED_FROM ? "moved from "
                           : event->mask & IN_MOVED_TO   ? "moved to "
                                                         : "removed ";
        events.push_back(what + std::string(event->len ? event->name : ""));
        at += sizeof(inotify_event) + event->len;
      }
    close(watch);
    ASSERT_EQ(events.size(), 3u) << testing::PrintToString(events);
    const std::string hidden = events[0].substr(5);
    EXPECT_TRUE(
        std::regex_match(hidden, std::regex("\\." + name.substr(0, 200) + "\\.[a-z0-9]{8}")))
        << hidden;
    EXPECT_EQ(events[0], "made " + hidden);
    EXPECT_EQ(events[1], "moved from " + hidden);
    EXPECT_EQ(events[2], "moved to " + name);
    std::string written;
    ASSERT_TRUE(harness::ReadFile(ws.Path(name), written));
    EXPECT_EQ(written, kOkVerdict);
    ASSERT_EQ(unlink(ws.Path(name).c_str()), 0);
  }
}

// A lock inherited from the judge is the checker's own wherever the judge
// holds it: without /proc (a namespace whose /proc is empty), and on a
// descriptor above the soft limit of open files that the judge then set.
TEST_F(FilePromise, ALockInheritedFromTheJudgeIsTheCheckersOwn) {
  const std::string result = ws.Path("result.txt");
  const struct Row {
    const char* name;
    std::vector<std::string> wrapper;
    bool needsProc;  // for the sanitizers, which read the memory map there
  } rows[] = {
      {"no /proc",
       {"unshare", "-rm", "sh", "-c", "mount -t tmpfs none /proc && exec flock \"$0\" \"$@\"",
        result},
       true},
      {"a descriptor above the soft limit",
       {"bash", "-c",
        "ulimit -n 20000 && exec 5000>>\"$0\" && flock 5000 && exec prlimit --nofile=1024:20000 "
        "\"$@\"",
        result},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
#if defined(__SANITIZE_ADDRESS__)
    if (row.needsProc) continue;
#endif
    RunOptions probe;
    probe.wrapper = row.wrapper;
    probe.wrapper.back() = "/dev/null";
    if (harness::Launch("/bin/true", {}, probe).exitStatus != 0) {
      if (harness::EveryTestMustRun()) ADD_FAILURE() << "cannot set this up here";
      continue;
    }
    ws.Write("result.txt", "an earlier verdict\r\n");
    RunOptions options;
    options.timeoutSeconds = 20;
    options.wrapper = row.wrapper;
    harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, result}, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(harness::ConsoleShows(run.console, ""));
    std::string written;
    ASSERT_TRUE(harness::ReadFile(result, written));
    EXPECT_EQ(written, kOkVerdict);
  }
}

// Writes go only where the caller pointed even while a contestant swaps its
// own directory on the result's way with its link to a judge's directory: the
// new file is made and renamed in the directory the walk vetted.
TEST_F(FilePromise, ASwapOnTheWayToANewResultNeverLeadsElsewhere) {
  if (geteuid() != 0) SKIP_OR_FAIL("only root can make a link that another user owns");
  const int other = harness::kOrdinaryUser;
  mkdir(ws.Path("judge").c_str(), 0755);
  const std::string victim = ws.Write("judge/result.txt", "the judge's own file\n");
  mkdir(ws.Path("box").c_str(), 0777);
  mkdir(ws.Path("box/sub").c_str(), 0777);
  Link(ws.Path("judge"), "box/link", other);
  const Snapshot before = Snapshot::Of(victim);
  const std::string a = ws.Path("box/sub"), b = ws.Path("box/link");
  const std::string result = a + "/result.txt";
  int astray = 0;
  for (int round = 0; round < 300 && astray == 0; ++round) {
    // The contestant swaps the two names without pause while the checker runs.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      while (!stop)
        syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    RunOptions options;
    options.terminal = false;
    harness::Launch(CHECKER_EXE, {in, out, ans, result}, options);
    stop = true;
    swapper.join();
    if (!(Snapshot::Of(victim) == before) || !harness::HiddenFiles(ws.Path("judge")).empty())
      astray = round + 1;
    // The new file goes from the contestant's directory, whichever name it has now.
    for (const std::string& name : {a, b}) {
      struct stat st;
      if (lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        unlink((name + "/result.txt").c_str());
    }
  }
  EXPECT_EQ(astray, 0) << "the verdict went through the contestant's link in round " << astray;
}

// The walk follows the kernel's own resolution for a new file too: ".." after
// a link of /proc leads where the kernel takes it, not where the name's text
// would.
TEST_F(FilePromise, ANewResultBehindAKernelLinkIsMadeWhereTheKernelResolvesIt) {
  mkdir(ws.Path("sub").c_str(), 0755);
  const struct Row {
    const char* result;
    std::string made;
  } rows[] = {
      {"/proc/self/cwd/../result.txt", ws.Path("result.txt")},
      {"/proc/self/cwd/./result.txt", ws.Path("sub/result.txt")},
      {"/proc/self/cwd/../sub/../result.txt", ws.Path("result.txt")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result);
    unlink(row.made.c_str());
    RunOptions options;
    options.directory = ws.Path("sub");
    harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, row.result}, options);
    EXPECT_EQ(run.exitStatus, 0);
    std::string written;
    EXPECT_TRUE(harness::ReadFile(row.made, written));
    EXPECT_EQ(written, kOkVerdict);
    EXPECT_EQ(harness::HiddenFiles(ws.Dir()) + harness::HiddenFiles(ws.Path("sub")), "");
  }
}

// A verdict that its comment, cut short, makes `length` bytes long.
std::string LongVerdict(std::size_t length) {
  std::string bytes = kEarlierVerdict.substr(0, kEarlierVerdict.find(".Check Comments = "));
  bytes += ".Check Comments = ";
  bytes.resize(length, 'x');
  return bytes;
}

// A failed run removes an earlier verdict and nothing more: a log that holds
// verdicts and notes after them, or the file behind its own standard output,
// stays, whatever its first line.
TEST_F(FilePromise, AFailedRunRemovesOneWholeVerdictAndNoLog) {
  const std::string missing = ws.Path("missing.txt");
  const std::string log = ws.Path("judge.log");
  const struct Row {
    const char* name;
    std::string bytes;
    const char* redirection;
    bool removed;
  } rows[] = {
      {"a log of verdicts and a note", kEarlierVerdict + kOkVerdict + "the jury's notes\n", "",
       false},
      {"a verdict and a note after it", kEarlierVerdict + "the jury's notes\n", "", false},
      {"one earlier verdict, standard output appending to it", kEarlierVerdict, ">>", false},
      {"one earlier verdict", kEarlierVerdict, "", true},
      {"a verdict cut in its comment", kEarlierVerdict.substr(0, kEarlierVerdict.size() - 5), "",
       true},
      // A verdict's length has a bound: a longer file that begins like one is no verdict.
      {"a verdict cut in its comment, the longest a verdict may be", LongVerdict(1024), "", true},
      {"a verdict cut in its comment, a byte longer", LongVerdict(1025), "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ws.Write("judge.log", row.bytes);
    RunOptions options;
    options.wrapper = {
        "sh", "-c",
        "exec \"$0\" \"$@\" " + std::string(row.redirection) + (*row.redirection ? log : "")};
    harness::Outcome run = harness::Launch(CHECKER_EXE, {missing, out, ans, log}, options);
    EXPECT_EQ(run.exitStatus, 5);
    std::string left;
    EXPECT_EQ(harness::ReadFile(log, left), !row.removed);
    if (!row.removed) {
      EXPECT_EQ(left, row.bytes);
    }
  }
}

}  // namespace
