// The judges' adapters, run the way each judge runs them: the DOMjudge and
// Kattis validator script, checker-cms and the ejudge wrapper. Each test
// asserts what the judge reads: exit status, message files, standard streams.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/verdicts.h"

namespace {

using harness::C;
using harness::Launch;
using harness::Outcome;
using harness::RunOptions;
using harness::Workspace;

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

// A copy of a built file or a script in the workspace, where the unprivileged
// user of a judge can run it wherever the build tree lies.
std::string Install(const Workspace& ws, const std::string& from, const std::string& name) {
  std::string bytes;
  if (!harness::ReadFile(from, bytes)) throw std::runtime_error("cannot read " + from);
  std::string path = ws.Write(name, bytes);
  chmod(path.c_str(), 0755);
  return path;
}

std::string WriteReadOnly(const Workspace& ws, const char* name, const std::string& bytes) {
  std::string path = ws.Write(name, bytes);
  chmod(path.c_str(), 0444);
  return path;
}

std::string Read(const std::string& path) {
  std::string bytes;
  return harness::ReadFile(path, bytes) ? bytes : "(no file)";
}

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// Judges run checkers as a user of their own, on files that user may only read.
int JudgeUser() { return getuid() == 0 ? 65534 : -1; }

// Runs `program` with `bytes` arriving on standard input through a pipe.
Outcome LaunchFedByPipe(const Workspace& ws, const std::string& program,
                        const std::vector<std::string>& args, RunOptions options,
                        const std::string& bytes) {
  options.standardInput = ws.Path("stdin.fifo");
  return harness::LaunchFeedingPipe(options.standardInput, bytes, 0, program, args, options);
}

// The second read of `path` fails, in the adapter and in the checker it starts.
RunOptions FailingRead(const std::string& path) { return harness::FailingCall(path, "read", 1); }

// --- One table for the judges that show a UTF-8 message ---------------------

enum class Verdict { Accepted, Rejected, Failed };

struct JudgedCase {
  const char* name;
  std::string input, output, answer;
  Verdict verdict;
  std::string message;     // the UTF-8 lines the judge shows; {ans} is the answer's path
  bool readError = false;  // reading the output fails after its first buffer
};

void PrintTo(const JudgedCase& c, std::ostream* os) { *os << c.name; }

std::string LongReport() {
  std::string words;
  for (int i = 0; i < 30000; ++i) words += "word" + std::to_string(i) + "\n";
  return words;
}

// Bytes a contestant may write hoping that a script runs them or a terminal obeys them.
const std::string kHostileToken = "$(id>&2)`id>&2`%s\\\x1b[2J\x7f\x01\x80\xb0\xf0\xff";
const std::string kHostileTokenUtf8 = "$(id>&2)`id>&2`%s\\?[2J??А░Ё\u00a0";

const JudgedCase kJudgedCases[] = {
    {"ok", "10\nab cd\n", "1\nab cd\n", "1\n", Verdict::Accepted, "ok\n"},
    {"ok for a report longer than a pipe holds", "20\n" + LongReport(), "0\n" + LongReport(),
     "0", Verdict::Accepted, "ok\n"},
    {"wrong answer", "10\nab cd\n", "1\nab ce\n", "1\n", Verdict::Rejected,
     "WA Неверный ответ\nИзменился отчет\n"},
    {"wrong answer with a stated value above the jury's", "10\nab cd\n", "2\nab  cd\n", "1\n",
     Verdict::Rejected, "WA Неверный ответ\n2 вместо 1\n"},
    {"presentation error", "10\nab cd\n", "", "1\n", Verdict::Rejected,
     "PE Неверный формат вывода\nНеожиданный конец файла, ожидалось целое число\n"},
    {"presentation error showing hostile bytes", "10\nab cd\n", kHostileToken + "\nab cd\n",
     "1\n", Verdict::Rejected,
     "PE Неверный формат вывода\nВместо \"" + kHostileTokenUtf8 + "\" ожидалось целое число\n"},
    {"failure of the answer file", "10\nab cd\n", "1\nab cd\n", "", Verdict::Failed,
     "ОШИБКА\nНеожиданный конец файла, ожидалось целое число ({ans})\n"},
    {"failure when the contestant beats the jury", "80\na b\n", "1\na b\n", "2\n",
     Verdict::Failed, "ОШИБКА\n Неправильный тест\n"},
    {"failure to read the output's tail after an ok", "10\nab cd\n",
     "1\nab cd\n" + std::string(200000, ' ') + "x", "1\n", Verdict::Failed,
     "ОШИБКА\nОшибка чтения файла\n", true},
};

class Judged : public testing::TestWithParam<JudgedCase> {};

// --- DOMjudge and Kattis ---------------------------------------------------

// A validator installed as a directory holding `run` and `checker`, with
// spaces and quotes in every path, and a feedback directory a judge already used.
struct Validator {
  Workspace ws;
  std::string dir, run, feedback, input, answer, output;

  explicit Validator(const JudgedCase& c) {
    dir = ws.Path("the judge's validator");
    mkdir(dir.c_str(), 0755);
    run = Install(ws, CHECKER_SOURCE_DIR "/adapters/domjudge/run", "the judge's validator/run");
    Install(ws, CHECKER_EXE, "the judge's validator/checker");
    feedback = ws.Path("feed back");
    mkdir(feedback.c_str(), 0755);
    ws.Write("feed back/judgemessage.txt", "stale message of an earlier run\n");
    ws.Write("feed back/nextpass.in", "a judge's own file\n");
    // The directory and what it holds belong to the user the judge runs validators as.
    if (JudgeUser() >= 0) {
      for (const char* name : {"", "/judgemessage.txt", "/nextpass.in"})
        if (chown((feedback + name).c_str(), JudgeUser(), JudgeUser()) != 0)
          throw std::runtime_error("chown");
    }
    input = WriteReadOnly(ws, "in put.txt", c.input);
    answer = WriteReadOnly(ws, "an swer.txt", c.answer);
    output = WriteReadOnly(ws, "out put.txt", c.output);
  }
  std::string Feedback(const char* name) const { return feedback + "/" + name; }
};

void ExpectValidated(const Validator& v, const JudgedCase& c, const Outcome& run) {
  const std::string message = Replace(c.message, "{ans}", v.answer);
  EXPECT_EQ(run.exitStatus, c.verdict == Verdict::Accepted   ? 42
                            : c.verdict == Verdict::Rejected ? 43
                                                             : 1);
  EXPECT_EQ(Read(v.Feedback("judgemessage.txt")), message);
  std::set<std::string> files = {"judgemessage.txt", "nextpass.in"};
  if (c.verdict == Verdict::Failed) {
    EXPECT_EQ(Read(v.Feedback("judgeerror.txt")), message);
    files.insert("judgeerror.txt");
  }
  EXPECT_EQ(Listing(v.feedback), files);  // nothing left behind
  EXPECT_EQ(Read(v.Feedback("nextpass.in")), "a judge's own file\n");
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "");
}

TEST_P(Judged, ByDomjudgeWithoutATerminalOnAReadOnlyFile) {
  const JudgedCase& c = GetParam();
  Validator v(c);
  RunOptions options;
  if (c.readError) {
    NEEDS_FAULTS();
    options = FailingRead(v.output);
  }
  options.terminal = false;
  options.uid = JudgeUser();
  options.standardInput = v.output;
  ExpectValidated(v, c, Launch(v.run, {v.input, v.answer, v.feedback}, options));
}

TEST_P(Judged, ByKattisOnTheSettersTerminalThroughAPipe) {
  const JudgedCase& c = GetParam();
  Validator v(c);
  const std::vector<std::string> args = {v.input, v.answer, v.feedback, "case_sensitive"};
  if (c.readError) {
    // The fault is found by the output's path, which a pipe's copy has not.
    NEEDS_FAULTS();
    RunOptions options = FailingRead(v.output);
    options.standardInput = v.output;
    ExpectValidated(v, c, Launch(v.run, args, options));
  } else {
    ExpectValidated(v, c, LaunchFedByPipe(v.ws, v.run, args, {}, c.output));
  }
}

TEST(Domjudge, AValidatorWithoutItsCheckerIsAJudgeError) {
  Validator v(kJudgedCases[0]);
  unlink((v.dir + "/checker").c_str());
  RunOptions options;
  options.terminal = false;
  options.standardInput = v.output;
  Outcome run = Launch(v.run, {v.input, v.answer, v.feedback}, options);
  EXPECT_EQ(run.exitStatus, 1);
  const std::string message =
      "The checker cannot be run: " + v.dir + "/checker is no executable file.\n";
  EXPECT_EQ(Read(v.Feedback("judgeerror.txt")), message);
  EXPECT_EQ(Read(v.Feedback("judgemessage.txt")), message);
}

// --- CMS ---------------------------------------------------------------------

// Whether an ordinary user may make a user namespace and chroot in it.
bool CanChrootAsRootOfAUserNamespace() {
  static const bool can = [] {
    RunOptions options;
    options.terminal = false;
    return Launch("/usr/bin/unshare", {"--map-root-user", "/usr/sbin/chroot", "/", "/bin/true"},
                  options)
               .exitStatus == 0;
  }();
  return can;
}

// Standard output and error as CMS reads them for a verdict.
void ExpectCms(const JudgedCase& c, const Outcome& run, const std::string& answer) {
  const std::string message = Replace(c.message, "{ans}", answer);
  switch (c.verdict) {
    case Verdict::Accepted:
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.standardOutput, "1.0\n");
      EXPECT_EQ(run.standardError, "translate:success\n" + message);
      break;
    case Verdict::Rejected:
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.standardOutput, "0.0\n");
      EXPECT_EQ(run.standardError, "translate:wrong\n" + message);
      break;
    case Verdict::Failed:
      EXPECT_NE(run.exitStatus, 0);
      EXPECT_EQ(run.standardOutput, "");
      EXPECT_EQ(run.standardError, message);
  }
}

TEST_P(Judged, ByCmsInASandboxHoldingNothingButTheChecker) {
  const JudgedCase& c = GetParam();
  Workspace ws;
  std::string in = WriteReadOnly(ws, "in put.txt", c.input);
  std::string ans = WriteReadOnly(ws, "an swer.txt", c.answer);
  std::string out = WriteReadOnly(ws, "out put.txt", c.output);
  RunOptions options;
  options.terminal = false;
  if (c.readError) {
    NEEDS_FAULTS();
    options = FailingRead(out);
    options.terminal = false;
    options.uid = JudgeUser();
    ExpectCms(c, Launch(Install(ws, CHECKER_CMS_EXE, "checker-cms"), {in, ans, out}, options), ans);
  } else if (CHECKER_CMS_STATIC) {
    // The workspace is the sandbox's root: the one executable and the three files.
    Install(ws, CHECKER_CMS_EXE, "checker-cms");
    EXPECT_EQ(Listing(ws.Dir()),
              (std::set<std::string>{"checker-cms", "in put.txt", "an swer.txt", "out put.txt"}));
    const std::vector<std::string> inside = {ws.Dir(), "/checker-cms", "/in put.txt",
                                             "/an swer.txt", "/out put.txt"};
    std::vector<std::string> args;
    std::string command = "/usr/sbin/chroot";
    if (getuid() == 0) {
      args = {"--userspec=65534:65534"};
    } else if (CanChrootAsRootOfAUserNamespace()) {
      // An ordinary user may chroot as the root of a user namespace of their own.
      command = "/usr/bin/unshare";
      args = {"--map-root-user", "/usr/sbin/chroot"};
    } else {
      ExpectCms(c, Launch(CHECKER_CMS_EXE, {in, ans, out}, options), ans);
      SKIP_OR_FAIL("judged outside the sandbox: chroot needs root or a user namespace");
    }
    args.insert(args.end(), inside.begin(), inside.end());
    ExpectCms(c, Launch(command, args, options), "/an swer.txt");
  } else {
    // A sanitized build links dynamically and needs more than the sandbox holds.
    ExpectCms(c, Launch(CHECKER_CMS_EXE, {in, ans, out}, options), ans);
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, Judged, testing::ValuesIn(kJudgedCases),
                         [](const auto& info) { return harness::CaseName(info.param.name); });

TEST(Cms, AWrongArgumentCountIsAFailureThatShowsTheUsage) {
  RunOptions options;
  options.terminal = false;
  Outcome run = Launch(CHECKER_CMS_EXE, {"in", "out"}, options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError,
            "ОШИБКА\nТестирующая программа должна вызываться со следующими параметрами: "
            "checker-cms <input file> <correct output> <contestant output>\n");
}

// --- ejudge ------------------------------------------------------------------

struct EjudgeCase {
  const char* name;
  std::string output, answer;
  int code;  // the checker's own exit status on the console
  std::string comment;
};

const EjudgeCase kEjudgeCases[] = {
    {"ok", "1\nab cd\n", "1", 0, ""},
    {"wrong answer", "1\nab ce\n", "1", 1, C("Изменился отчет")},
    {"presentation error", "x\nab cd\n", "1", 2, C("Вместо \"x\" ожидалось целое число")},
    {"failure", "1\nab cd\n", "", 5, C("Неожиданный конец файла, ожидалось целое число (")},
};

TEST(Ejudge, TheWrapperTurnsAFailureIntoCheckFailedAndPassesTheRestThrough) {
  for (const EjudgeCase& c : kEjudgeCases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    std::string wrapper = Install(ws, CHECKER_SOURCE_DIR "/adapters/ejudge/checker-ejudge",
                                  "checker-ejudge");
    Install(ws, CHECKER_EXE, "checker");
    std::string in = ws.Write("in put.txt", "10\nab cd\n");
    std::string out = ws.Write("out put.txt", c.output);
    std::string ans = ws.Write("an swer.txt", c.answer);
    std::string comment = c.code == 5 ? c.comment + ans + ")" : c.comment;
    const int status = c.code == 5 ? 6 : c.code;
    RunOptions options;
    options.terminal = false;

    Outcome run = Launch(wrapper, {in, out, ans}, options);
    EXPECT_EQ(run.exitStatus, status);
    EXPECT_EQ(run.standardError, harness::PlainBytes(c.code, comment));
    EXPECT_EQ(run.standardOutput, "");

    std::string result = ws.Path("re sult.txt");
    run = Launch(wrapper, {in, out, ans, result}, options);
    EXPECT_EQ(run.exitStatus, c.code == 5 ? 6 : 0);
    EXPECT_EQ(Read(result), c.code == 5 ? "(no file)"
                                        : harness::ResultFileBytes(
                                              c.code, harness::Description(c.code), comment));
    EXPECT_EQ(run.standardError, c.code == 5 ? harness::PlainBytes(5, comment) : "");
  }
}

}  // namespace
