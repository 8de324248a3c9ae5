// The checker as a Windows judge starts it, run under Wine: DOS names, files
// the judge still holds open, the output through a named pipe, an argv[0] of
// the judge's choosing, and a console in colours of the judge's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/messages.h"
#include "tests/support/fixtures.h"
#include "tests/verdicts.h"

namespace {

using harness::C;
using harness::ConsoleShows;
using harness::Launch;
using harness::Outcome;
using harness::ResultFileBytes;
using harness::RunOptions;
using harness::TerminalBytes;
using harness::Workspace;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The name Windows gives a Unix path: drive Z: is the root of the Unix tree.
std::string Dos(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

// Runs `program`, the Windows twin's path, through the Windows judge with `options`.
Outcome Judge(const std::vector<std::string>& options, const std::string& program,
              const std::vector<std::string>& args, const RunOptions& run = {}) {
  std::vector<std::string> words = {Environment("JUDGE_UNDER_TEST")};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back("--");
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  return Launch(Environment("UNDER_WINE"), words, run);
}

std::string Checker() { return Environment("CHECKER_UNDER_TEST"); }

std::string ResultOf(const std::string& path) {
  std::string bytes;
  return harness::ReadFile(path, bytes) ? bytes : "(no result file)";
}

class Windows : public testing::Test {
 protected:
  void SetUp() override {
    if (!harness::UnderWine()) GTEST_SKIP() << "runs the Windows programs under Wine";
  }
  Workspace ws;
  std::string in = ws.Write("input.txt", support::kValidInput);
  std::string out = ws.Write("output.txt", support::kValidOutput);
  std::string ans = ws.Write("answer.txt", support::kValidAnswer);
};

TEST_F(Windows, DosNamesWithBackslashesAreOpenedCreatedAndShownAsGiven) {
  Outcome run = Launch(CHECKER_EXE, {Dos(in), Dos(out), Dos(ans), Dos(ws.Path("result.txt"))});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(ConsoleShows(run.console, ""));
  EXPECT_EQ(ResultOf(ws.Path("result.txt")), ResultFileBytes(0, "ok", ""));

  const std::string missing = Dos(ws.Path("missing.txt"));
  run = Launch(CHECKER_EXE, {Dos(in), missing, Dos(ans)});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(2, C("Отсутствует файл ") + missing)));
}

// Names outside every ANSI code page reach the files as the system gives
// them: the judged files are opened, and the result file is made beside
// them, then rewritten in place, with no hidden file left behind.
TEST_F(Windows, NamesOutsideTheAnsiCodePageAreOpenedAndCreated) {
  const std::string folder = "тест 😀";
  mkdir(ws.Path(folder).c_str(), 0755);
  const std::string input = ws.Write(folder + "/вход.txt", support::kValidInput),
                    output = ws.Write(folder + "/вывод 😀.txt", support::kValidOutput),
                    answer = ws.Write(folder + "/ответ.txt", support::kValidAnswer),
                    result = ws.Path(folder + "/итог.txt");
  for (const char* turn : {"made", "rewritten"}) {
    SCOPED_TRACE(turn);
    const Outcome run = Launch(CHECKER_EXE, {input, output, answer, result});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(ResultOf(result), ResultFileBytes(0, "ok", ""));
    EXPECT_EQ(harness::HiddenFiles(ws.Path(folder)), "");
  }
}

TEST_F(Windows, TheVerdictGoesToStandardErrorWhereverItIsSent) {
  // Here the terminal is the standard output, and standard error is captured:
  // the line goes there as code page 866 bytes, and the console stays blank.
  RunOptions options;
  options.terminalStream = 1;
  Outcome run = Launch(CHECKER_EXE, {in, out, ans}, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, harness::PlainBytes(0, ""));
  EXPECT_TRUE(ConsoleShows(run.console, ""));
  const std::string empty = ws.Write("empty.txt", "");
  run = Launch(CHECKER_EXE, {empty, out, ans}, options);
  EXPECT_EQ(run.exitStatus, 5);
  const std::string noWidth = C("Неожиданный конец файла, ожидалось целое число (") + empty + ")";
  EXPECT_EQ(run.standardError, harness::PlainBytes(5, noWidth));
  // Beep is the machine's tone, not the console's: it sounds all the same.
  EXPECT_TRUE(ConsoleShows(run.console, "\a"));
}

TEST_F(Windows, TheConsoleKeepsItsBackgroundAndGetsItsOwnColoursBack) {
  // The judge's console is yellow on blue (1e), which is also the colour of
  // the comment. Each row: what runs, its exit status, and the attributes of
  // the first line's 80 places afterwards.
  const std::string probe = Environment("PROBE_UNDER_TEST");
  const std::string bad = ws.Write("bad.txt", "1\nab ce\n");
  struct Row {
    std::string program;
    std::vector<std::string> args;
    int exitStatus;
    std::string cells;
  } rows[] = {
      {Checker(), {in, out, ans}, 0, "12*2 1e*2 07*76"},    // "ok" in green, then "  "
      {Checker(), {in, bad, ans}, 1, "14*17 1e*17 07*46"},  // "WA ..." in red, then the comment
      {probe, {"quit", "5", "x"}, 5, "14*6 1e*3 07*71"},    // a failure, with its tone
      {probe, {"quit", "7", ""}, 7, "14*25 1e*2 07*53"},    // partial credit in red too
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cells);
    Outcome run = Judge({"--attributes", "1e"}, row.program, row.args);
    EXPECT_EQ(run.exitStatus, row.exitStatus) << "the terminal got " << run.console;
    EXPECT_EQ(run.standardOutput, "1e\r\n" + row.cells + "\r\n");
  }
}

TEST_F(Windows, FilesTheJudgeStillHoldsOpenAreReadAllTheSame) {
  Outcome run = Judge({"--hold", in, "--hold", out, "--hold", ans}, Checker(),
                      {in, out, ans, ws.Path("result.txt")});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(ResultOf(ws.Path("result.txt")), ResultFileBytes(0, "ok", ""));
}

TEST_F(Windows, TheOutputThroughAPipeIsReadToItsEnd) {
  // More than one read's worth, so that the end comes after several reads.
  std::string words;
  for (int i = 0; i < 20000; ++i) words += "word" + std::to_string(i) + "\n";
  const std::string input = ws.Write("long-input.txt", "20\n" + words);
  const std::string content = ws.Write("pipe-content.txt", "0\n" + words);
  const std::string zero = ws.Write("zero.txt", "0");
  const std::string pipe = "\\\\.\\pipe\\checker-test-" + std::to_string(getpid());
  Outcome run = Judge({"--pipe", pipe, content}, Checker(), {input, pipe, zero, ws.Path("r.txt")});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(ResultOf(ws.Path("r.txt")), ResultFileBytes(0, "ok", ""));
  EXPECT_TRUE(ConsoleShows(run.console, ""));
}

// Another process's lock on the result file is waited for a few seconds at
// most: then the run fails, saying so, and the file stays as it was.
TEST_F(Windows, AResultFileLockedByAnotherProcessIsAFailureAfterAWhile) {
  const std::string result = ws.Write("result.txt", "an earlier verdict\r\n");
  RunOptions bounded;
  bounded.timeoutSeconds = 30;
  Outcome run = Judge({"--lock", result}, Checker(), {in, out, ans, result}, bounded);
  ASSERT_FALSE(run.timedOut) << "the checker waited for the lock for ever";
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, harness::kLocked + result)));
  EXPECT_EQ(ResultOf(result), "an earlier verdict\r\n");
}

// A write that never began leaves the result path as it was: an earlier
// verdict that another process holds locked stays, whether the run's own
// write waited for the lock in vain or the run failed and would remove it.
TEST_F(Windows, AnEarlierVerdictUnderAnotherProcesssLockStays) {
  const std::string earlier = ResultFileBytes(1, harness::Description(1), harness::kChanged);
  const std::string missing = ws.Path("missing.txt");
  const struct Row {
    const char* name;
    std::string input;
    std::string comment;
  } rows[] = {
      {"the lock waited for in vain", in, harness::kLocked + ws.Path("result.txt")},
      {"a failed run", missing, harness::kMissing + missing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string result = ws.Write("result.txt", earlier);
    RunOptions bounded;
    bounded.timeoutSeconds = 30;
    Outcome run = Judge({"--lock", result}, Checker(), {row.input, out, ans, result}, bounded);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, row.comment)));
    EXPECT_EQ(ResultOf(result), earlier);
  }
}

// Every wait ends in time: a result that is a named pipe whose server never
// reads fails the run after the wait, as on Linux.
TEST_F(Windows, ANamedPipeThatIsNeverReadFailsTheRunInTime) {
  const std::string pipe = "\\\\.\\pipe\\checker-deaf-" + std::to_string(getpid());
  RunOptions bounded;
  bounded.timeoutSeconds = 30;
  Outcome run = Judge({"--deaf-pipe", pipe}, Checker(), {in, out, ans, pipe}, bounded);
  ASSERT_FALSE(run.timedOut) << "the write waited for ever";
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_LT(run.seconds, 12.0);
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, harness::kNoResult + pipe)));
}

// Every wait ends in time for the files read too: an output named as a
// device that never answers (Windows reserves AUX and COM1 with any
// extension; Wine maps them to a serial port) fails after the wait, or is
// missing where the host has no such port.
TEST_F(Windows, AnOutputThatIsADeviceWhichNeverAnswersEndsInTime) {
  for (const char* device : {"AUX", "COM1", "aux.txt"}) {
    SCOPED_TRACE(device);
    RunOptions bounded;
    bounded.timeoutSeconds = 30;
    bounded.directory = ws.Dir();
    Outcome run = Launch(CHECKER_EXE, {in, device, ans}, bounded);
    ASSERT_FALSE(run.timedOut) << "the read waited for ever";
    EXPECT_TRUE(run.exitStatus == 5 || run.exitStatus == 2) << run.exitStatus;
    EXPECT_LT(run.seconds, 12.0);
  }
}

// The file behind standard output or error is known by its identity: a log
// that one of them appends to, named as the result by its own name, takes
// the verdict after its lines.
TEST_F(Windows, ALogThatAStandardStreamAppendsToTakesTheVerdictAfterItsLines) {
  const std::string log = ws.Path("judge.log");
  const std::string earlier = "run 1: notes of the jury\r\n";
  for (const char* redirection : {">>", "2>>"}) {
    SCOPED_TRACE(redirection);
    ws.Write("judge.log", earlier);
    RunOptions options;
    options.terminal = false;
    options.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" " + std::string(redirection) + log};
    Outcome run = Launch(CHECKER_EXE, {in, out, ans, log}, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(ResultOf(log), earlier + ResultFileBytes(0, "ok", ""));
  }
}

// A result named as the missing output, in any spelling that Windows takes
// for the same name (trailing dots and spaces, another case), makes nothing.
TEST_F(Windows, OtherSpellingsOfTheMissingOutputsNameAreRefused) {
  const struct Row {
    const char* output;
    const char* result;
  } rows[] = {{"gone", "gone."}, {"gone", "gone "}, {"gone", "GONE.. "}, {"goné", "GONÉ"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.output) + " and " + row.result);
    RunOptions inWorkspace;
    inWorkspace.directory = ws.Dir();
    Outcome run = Launch(CHECKER_EXE, {in, row.output, ans, row.result}, inWorkspace);
    EXPECT_EQ(run.exitStatus, 5);
    if (std::string(row.result).find("É") == std::string::npos) {
      EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, harness::kNoResult + row.result)));
    }
    // Nothing was made under any name.
    EXPECT_EQ(harness::HiddenFiles(ws.Dir()), "");
    for (const char* name : {"gone", "gone.", "gone ", "GONE.. ", "goné", "GONÉ"})
      EXPECT_FALSE(harness::Snapshot::Of(ws.Path(name)).exists) << name;
  }
}

TEST_F(Windows, TheUsageNamesTheProgramByTheLastPartOfItsDosPath) {
  const std::string& usage = harness::kUsage;
  const std::string synopsis = " <input file> <output file> <answer file> [<result file>]";
  struct Row {
    const char* argv0;
    const char* shown;
  } rows[] = {{"C:\\JUDGE\\CHECK.EXE", "CHECK.EXE"}, {"check", "check"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argv0);
    Outcome run = Judge({"--argv0", row.argv0}, Checker(), {in, out});
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, usage + "\r\n" + row.shown + synopsis)));
  }
}

// The folder proof starts itself again by its own path, which may lie
// outside every ANSI code page or beyond MAX_PATH: each test is proven all
// the same, or, where the system refuses to start it, named with the reason.
TEST_F(Windows, AFolderIsProvenWhereverTheProgramLies) {
  std::string explain;
  harness::ReadFile(Environment("EXPLAIN_UNDER_TEST"), explain);
  ASSERT_FALSE(explain.empty());
  mkdir(ws.Path("data").c_str(), 0755);
  ws.Write("data/1.in", "10\nab cd\n");
  ws.Write("data/1.ans", "0\n");
  std::string deep = "программа";
  mkdir(ws.Path(deep).c_str(), 0755);
  for (int i = 0; i < 6; ++i) {
    deep += "/" + std::string(50, 'a' + i);
    mkdir(ws.Path(deep).c_str(), 0755);
  }
  RunOptions options;
  options.terminal = false;
  options.directory = ws.Dir();
  for (const std::string& folder : {std::string("программа"), deep}) {
    SCOPED_TRACE(folder);
    const std::string copy = ws.Write(folder + "/explain.exe", explain);
    chmod(copy.c_str(), 0755);
    const Outcome run = Launch(Environment("UNDER_WINE"), {copy, "--test", "data"}, options);
    const std::string refused = "data\\1.in: cannot be proven: its process cannot start: ";
    // Beyond MAX_PATH the system may refuse the start (Wine does): the test is then named.
    if (folder == deep && run.standardOutput.starts_with(refused)) {
      const std::size_t end = run.standardOutput.find('\n');
      EXPECT_GT(end, refused.size());
      EXPECT_EQ(run.standardOutput.substr(end + 1),
                "1 test: 0 sound, 0 with an answer above the minimum, 0 that accept no output, 1 "
                "broken\n");
      EXPECT_EQ(run.exitStatus, 5);
    } else {
      EXPECT_EQ(run.standardOutput,
                "data\\1.in: sound\n1 test: 1 sound, 0 with an answer above the minimum, 0 that "
                "accept no output, 0 broken\n");
      EXPECT_EQ(run.exitStatus, 0);
    }
  }
}

// A test named like a device is found under every spelling of its folder: a
// full DOS path, one through "." and "..", and a relative one either way of
// slash; each opened as the entry it is.
TEST_F(Windows, ATestNamedLikeADeviceIsProvenUnderEverySpellingOfItsFolder) {
  mkdir(ws.Path("data").c_str(), 0755);
  mkdir(ws.Path("other").c_str(), 0755);
  ws.Write("data/aux.in", "10\nab cd\n");
  ws.Write("data/aux.ans", "1\n");
  RunOptions options;
  options.terminal = false;
  options.directory = ws.Dir();
  options.timeoutSeconds = 30;
  const std::string spellings[] = {Dos(ws.Path("data")), Dos(ws.Path("other/../data")),
                                   Dos(ws.Path("./other/.././data")), ".\\data", "other/../data"};
  for (const std::string& folder : spellings) {
    SCOPED_TRACE(folder);
    const Outcome run = Launch(Environment("UNDER_WINE"),
                               {Environment("EXPLAIN_UNDER_TEST"), "--test", folder}, options);
    // The folder as given, each name joined to it by a backslash.
    EXPECT_EQ(run.standardOutput,
              folder + "\\aux.in: the answer 1 in " + folder +
                  "\\aux.ans is above the minimum 0, which one word per line beats\n"
                  "1 test: 0 sound, 1 with an answer above the minimum, 0 that accept no output, "
                  "0 broken\n");
    EXPECT_EQ(run.exitStatus, 4);
  }
}

}  // namespace
