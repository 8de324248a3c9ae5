// The harness's own waits end: a child that hangs, what it leaves running, a
// pipe that nobody reads or writes. A fault of the checker may make any of
// them, and the test must then fail, not keep the suite waiting.
#include "tests/harness.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using harness::Outcome;
using harness::RunOptions;
using harness::Workspace;

// The pid a shell wrote to `path`, or 0.
pid_t PidIn(const std::string& path) {
  std::string text;
  if (!harness::ReadFile(path, text)) return 0;
  return static_cast<pid_t>(std::atoi(text.c_str()));
}

// Whether `pid` still runs; one that ended may be a zombie until its new parent reaps it.
bool StillRuns(pid_t pid) {
  std::string stat;
  if (!harness::ReadFile("/proc/" + std::to_string(pid) + "/stat", stat)) return false;
  const std::size_t state = stat.rfind(')');
  return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z';
}

// Whether `pid` ends within ten seconds.
bool Ends(pid_t pid) {
  for (int i = 0; i < 1000 && StillRuns(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !StillRuns(pid);
}

// A child still running at its deadline is killed, and so is what it started,
// with a terminal and without.
TEST(Harness, AChildThatHangsIsKilledAtItsDeadlineWithWhatItStarted) {
  Workspace ws;
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "without a terminal");
    const std::string pidFile = ws.Path(terminal ? "terminal.pid" : "plain.pid");
    RunOptions options;
    options.terminal = terminal;
    options.timeoutSeconds = 1;
    const Outcome run =
        harness::Launch("/bin/sh", {"-c", "sleep 600 & echo $! >\"$0\"; wait", pidFile}, options);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.signal, SIGKILL);
    const pid_t started = PidIn(pidFile);
    ASSERT_GT(started, 0);
    EXPECT_TRUE(Ends(started)) << "the child's own child still runs";
    if (StillRuns(started)) kill(started, SIGKILL);
  }
}

TEST(Harness, AWaitForAChildEndsAtItsDeadline) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
    _exit(127);
  }
  bool timedOut = false;
  const int status = harness::WaitForExit(pid, 0.5, &timedOut);
  EXPECT_TRUE(timedOut);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The writer of a fed pipe stops once the program is gone, though a child it
// left behind holds the pipe open and never reads it.
TEST(Harness, AFedPipeKeepsNoTestWaitingOnceTheProgramIsGone) {
  Workspace ws;
  const std::string fifo = ws.Path("fifo"), pidFile = ws.Path("left.pid");
  RunOptions options;
  options.terminal = false;
  options.standardInput = fifo;
  const Outcome run = harness::LaunchFeedingPipe(
      fifo, std::string(1 << 20, 'x'), 0, "/bin/sh",
      {"-c", "exec 3<&0; sleep 600 <&3 3<&- & echo $! >\"$0\"", pidFile}, options);
  EXPECT_EQ(run.exitStatus, 0);
  const pid_t left = PidIn(pidFile);
  ASSERT_GT(left, 0);
  EXPECT_TRUE(StillRuns(left)) << "no child held the pipe, so the case shows nothing";
  kill(left, SIGKILL);
}

// A reader that no writer comes to, or whose writer never closes, is let go,
// and the test fails saying so; it keeps what it read.
TEST(Harness, APipeReaderThatIsNeverReleasedIsLetGoAndFailsTheTest) {
  Workspace ws;
  const std::string fifo = ws.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    SCOPED_TRACE("no writer");
    harness::PipeReader reader(fifo, false, 1);
    ASSERT_TRUE(reader.Waiting());
    std::string got = "unread";
    EXPECT_NONFATAL_FAILURE(got = reader.Got(), "nothing wrote to the pipe");
    EXPECT_EQ(got, "");
  }
  {
    SCOPED_TRACE("a writer that never closes");
    harness::PipeReader reader(fifo, false, 1);
    ASSERT_TRUE(reader.Waiting());
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "part", 4), 4);
    std::string got;
    EXPECT_NONFATAL_FAILURE(got = reader.Got(), "its writer never closed it");
    EXPECT_EQ(got, "part");
    close(writer);
  }
  {
    SCOPED_TRACE("a leaving reader that no writer comes to");
    harness::PipeReader reader(fifo, true, 1);
    ASSERT_TRUE(reader.Waiting());
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(reader.LeftAfterData()), "nothing wrote to the pipe");
  }
}

}  // namespace
