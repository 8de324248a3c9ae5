// The judges' adapters, run from the bundles the `judges` target builds, the
// way each judge runs them: the DOMjudge and Kattis validator with its build
// step, the example Kattis package, checker-cms and the ejudge wrapper; and
// the install of them all. Each test asserts what the judge reads: exit
// status, message files, standard streams, and names in a comment the judge's
// behaviour it copies.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/ejudge_comment.h"
#include "tests/support/fixtures.h"
#include "tests/verdicts.h"

namespace {

using harness::C;
using harness::Launch;
using harness::Outcome;
using harness::RunOptions;
using harness::Workspace;

const std::string kBundles = CHECKER_BUNDLES_DIR;

using support::Replace;

std::string Read(const std::string& path) {
  std::string bytes;
  return harness::ReadFile(path, bytes) ? bytes : "(no file)";
}

int Mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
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

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies a file or a directory tree with the modes it has, as a judge copies
// what it is given; the copy is where the judge's own user can reach it.
void CopyTree(const std::string& from, const std::string& to) {
  struct stat st;
  if (stat(from.c_str(), &st) != 0) throw std::runtime_error("no " + from);
  if (S_ISDIR(st.st_mode)) {
    mkdir(to.c_str(), 0755);
    for (const std::string& name : Listing(from)) CopyTree(from + "/" + name, to + "/" + name);
  } else {
    std::string bytes;
    if (!harness::ReadFile(from, bytes)) throw std::runtime_error("cannot read " + from);
    FILE* f = std::fopen(to.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + to);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  chmod(to.c_str(), st.st_mode & 07777);
}

// A bundle's file or directory, copied into the workspace under `name`.
std::string FromBundle(const Workspace& ws, const std::string& bundlePath,
                       const std::string& name) {
  std::string path = ws.Path(name);
  CopyTree(kBundles + "/" + bundlePath, path);
  return path;
}

std::string WriteReadOnly(const Workspace& ws, const char* name, const std::string& bytes) {
  std::string path = ws.Write(name, bytes);
  chmod(path.c_str(), 0444);
  return path;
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

// Runs `command` (a path relative to `dir`, or absolute) with `dir` as the
// working directory, as judges start a build step.
Outcome LaunchIn(const std::string& dir, const std::string& command,
                 const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> words = {"-c", "cd \"$0\" && exec \"$@\"", dir, command};
  words.insert(words.end(), args.begin(), args.end());
  return Launch("/bin/sh", words, options);
}

// The second read of `path` fails, in the adapter and in the checker it starts.
RunOptions FailingRead(const std::string& path) { return harness::FailingCall(path, "read", 1); }

// --- One table for the judges that show a message ---------------------------

// A jury beaten: the output's valid layout sums below the jury's answer.
enum class Verdict { Accepted, Rejected, JuryBeaten, Failed };

struct JudgedCase {
  const char* name;
  std::string input, output, answer;
  Verdict verdict;
  std::string message;  // the UTF-8 lines the judge shows; {ans} is the answer's path
  // The first line, which ejudge keeps as the comment of OK, WA and PE; empty
  // for a failure, whose first line holds the files' paths and which ejudge drops.
  std::string brief;
  // The lines the place names, quoted with carets, after the message, by
  // every judge but CMS.
  std::string quotes = "";
  bool readError = false;  // reading the output fails after its first buffer
};

// A quote of line `line` of the output or the input: the line, and the caret line.
std::string Quoted(const char* file, int line, int column, const std::string& text,
                   const std::string& carets) {
  const std::string number = std::to_string(line);
  return std::string(file) + ":" + number + ":" + std::to_string(column) + "\n " + number + " | " +
         text + "\n " + std::string(number.size(), ' ') + " | " + carets + "\n";
}

void PrintTo(const JudgedCase& c, std::ostream* os) { *os << c.name; }

std::string LongReport() {
  std::string words;
  for (int i = 0; i < 30000; ++i) words += "word" + std::to_string(i) + "\n";
  return words;
}

// Bytes a contestant may write hoping that a script runs them or a terminal
// obeys them, and the code page 866 characters that CMS refuses (F8, FA, FD, FF).
const std::string kHostileToken = "$(id>&2)`id>&2`%s\\\x1b[2J\x7f\x01\x80\xb0\xf0\xf8\xfa\xfd\xff";
const std::string kHostileTokenUtf8 = "$(id>&2)`id>&2`%s\\?[2J??А░Ё°·¤\u00a0";

const std::string kWa = "WA Неверный ответ (wrong answer)\n";
const std::string kPe = "PE Неверный формат вывода (wrong output format)\n";
const std::string kError = "ОШИБКА (error)\n";
const std::string kX250(250, 'x');

const JudgedCase kJudgedCases[] = {
    {"ok", "10\nab cd\n", "1\nab cd\n", "1\n", Verdict::Accepted, "ok\n", "ok"},
    {"ok for a report longer than a pipe holds", "20\n" + LongReport(), "0\n" + LongReport(), "0",
     Verdict::Accepted, "ok\n", "ok"},
    {"wrong answer", "10\nab cd\n", "1\nab ce\n", "1\n", Verdict::Rejected,
     kWa + "Изменился отчет (a word differs, or words are missing before a final line break)\n" +
         "word 2 of the report: the output has \"ce\" at line 2, column 4, the input \"cd\" at "
         "line 2, column 4\n",
     "Изменился отчет",
     Quoted("output", 2, 4, "ab ce", "   ^~") + Quoted("input", 2, 4, "ab cd", "   ^~")},
    {"wrong answer with a stated value above the jury's", "10\nab cd\n", "2\nab  cd\n", "1\n",
     Verdict::Rejected,
     kWa + "2 вместо 1 (the stated sum 2 is above the jury's 1)\n" +
         "the stated sum is at line 1, column 1 of the output\n",
     "2 вместо 1", Quoted("output", 1, 1, "2", "^")},
    {"a line longer than the width", "3\nab cd\n", "1\nab cd\n", "1\n", Verdict::Rejected,
     kWa + "Длина строки слишком большая (a line is longer than W)\n" +
         "line 2 of the output is 5 characters long, and W is 3; it begins \"ab cd\"\n",
     "Длина строки слишком большая", Quoted("output", 2, 4, "ab cd", "   ^~")},
    {"words after the end of the report", "10\nab\n", "0\nab\ncd\n", "0\n", Verdict::Rejected,
     kWa + "Отчет удлинился (words after the end of the report)\n" +
         "the first word after the report's end, \"cd\", is at line 3, column 1 of the output\n",
     "Отчет удлинился", Quoted("output", 3, 1, "cd", "^~")},
    {"an output that ends before the report", "10\nab\ncd\n", "0\nab", "0\n", Verdict::Rejected,
     kWa + "Отчет укоротился (the output ends before the report does)\n" +
         "the output has 1 of the report's 2 words, and ends at line 2, column 3; the first "
         "missing word, \"cd\", is at line 3, column 1 of the input\n",
     "Отчет укоротился", Quoted("output", 2, 3, "ab", "  ^") + Quoted("input", 3, 1, "cd", "^~")},
    {"a stated sum that is not the layout's", "10\nab cd\n", "0\nab cd\n", "0\n", Verdict::Rejected,
     kWa +
         "Неправильно подсчитана сумма кубов пустот (the stated sum is not the sum of the "
         "layout)\n" +
         "the output states 0, and its layout sums to 1\n",
     "Неправильно подсчитана сумма кубов пустот", Quoted("output", 1, 1, "0", "^")},
    {"presentation error", "10\nab cd\n", "", "1\n", Verdict::Rejected,
     kPe + "Неожиданный конец файла, ожидалось целое число (no stated sum)\n" +
         "the output ends at line 1, column 1\n",
     "Неожиданный конец файла, ожидалось целое число", Quoted("output", 1, 1, "", "^")},
    {"presentation error showing hostile bytes", "10\nab cd\n", kHostileToken + "\nab cd\n", "1\n",
     Verdict::Rejected,
     kPe + "Вместо \"" + kHostileTokenUtf8 + "\" ожидалось целое число (“" + kHostileTokenUtf8 +
         "” is not an integer)\nthe token is at line 1, column 1 of the output\n",
     "Вместо «$(id??2)`id??2`%s\\?[2J??А░Ё°·¤\u00a0» ожидалось целое число",
     Quoted("output", 1, 1, kHostileTokenUtf8, "^" + std::string(30, '~'))},
    {"presentation error for a stated sum over 255 bytes", "10\nab cd\n",
     std::string(256, '1') + "\nab cd\n", "1\n", Verdict::Rejected,
     kPe + "Слишком длинная строка во входном файле (a word longer than 255 bytes)\n" +
         "the word begins at line 1, column 1 of the output\n",
     "Слишком длинная строка во входном файле",
     Quoted("output", 1, 1, std::string(100, '1') + "…", "^" + std::string(99, '~'))},
    // The message keeps 255 bytes; the brief line gives its words back and cuts the token.
    {"presentation error for a token cut at 255 bytes", "10\nab cd\n", kX250 + "\nab cd\n", "1\n",
     Verdict::Rejected,
     kPe + "Вместо \"" + std::string(247, 'x') + " (“" + std::string(247, 'x') +
         "” is not an integer; the message was cut at 255 bytes)\n" +
         "the token is at line 1, column 1 of the output\n",
     "Вместо «" + std::string(59, 'x') + "…» ожидалось целое число",
     Quoted("output", 1, 1, std::string(100, 'x') + "…", "^" + std::string(99, '~'))},
    {"failure of the answer file", "10\nab cd\n", "1\nab cd\n", "", Verdict::Failed,
     kError + "Неожиданный конец файла, ожидалось целое число ({ans}) (the test's file ends "
              "before W or the jury's sum)\n",
     ""},
    {"a contestant who beats the jury", "80\na b\n", "1\na b\n", "2\n", Verdict::JuryBeaten,
     kError + " Неправильный тест (wrong test: a valid layout sums below the jury's answer)\n" +
         "Правильная раскладка в выводе даёт сумму меньше ответа жюри: ответ жюри не минимален по "
         "правилам этой проверки, жюри следует проверить тест (the output's valid layout sums "
         "below the jury's answer: the jury's answer is not the minimum under this checker's "
         "rules, and the jury should look at the test)\n" +
         "the output states 1, its layout sums to 1 as well, and the jury's answer is 2\n",
     "Неправильный тест", Quoted("output", 1, 1, "1", "^")},
    {"failure to read the output's tail after an ok", "10\nab cd\n",
     "1\nab cd\n" + std::string(200000, ' ') + "x", "1\n", Verdict::Failed,
     kError + "Ошибка чтения файла (a read error)\n", "Ошибка чтения файла", "", true},
};

class Judged : public testing::TestWithParam<JudgedCase> {};

const JudgedCase& CaseNamed(std::string_view name) {
  for (const JudgedCase& c : kJudgedCases)
    if (c.name == name) return c;
  throw std::runtime_error("no case " + std::string(name));
}

// --- DOMjudge and Kattis ---------------------------------------------------

// The Kattis validator bundle, copied to a directory with spaces and quotes in
// its path, and a feedback directory a judge already used.
struct Validator {
  Workspace ws;
  std::string dir, run, feedback, input, answer, output;

  explicit Validator(const JudgedCase& c) {
    dir = FromBundle(ws, "kattis/output_validators/layout", "the judge's validator");
    run = dir + "/run";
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

// DOMjudge's testcase_run.sh appends judgeerror.txt to judgemessage.txt
// itself, so a judge error writes judgeerror.txt alone, and the message of an
// earlier run is not left to be shown with it. A jury beaten is a wrong
// answer: as a judge error it would make DOMjudge's judgedaemon disable the
// compare script for every team (judgedaemon.main.php, disable('compare_script')).
void ExpectValidated(const Validator& v, const JudgedCase& c, const Outcome& run) {
  const std::string message = Replace(c.message, "{ans}", v.answer) + c.quotes;
  EXPECT_EQ(run.exitStatus, c.verdict == Verdict::Accepted ? 42
                            : c.verdict == Verdict::Failed ? 1
                                                           : 43);
  if (c.verdict == Verdict::Failed) {
    EXPECT_EQ(Read(v.Feedback("judgeerror.txt")), message);
    EXPECT_EQ(Listing(v.feedback), (std::set<std::string>{"judgeerror.txt", "nextpass.in"}));
  } else {
    EXPECT_EQ(Read(v.Feedback("judgemessage.txt")), message);
    EXPECT_EQ(Listing(v.feedback), (std::set<std::string>{"judgemessage.txt", "nextpass.in"}));
  }
  EXPECT_EQ(Read(v.Feedback("nextpass.in")), "a judge's own file\n");
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "");
}

// DOMjudge's judgehost starts the compare script under runguard as its own
// unprivileged user, without a terminal, with the team's output (a read-only
// file) on standard input: run <input> <answer> <feedback dir>.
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

// problemtools runs the validator on the problem setter's terminal and feeds
// the submission's output to it, with the problem's validator flags after the
// feedback directory.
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

// A compare executable uploaded without its checker: the judgehost starts
// `run` as for any test, and the missing file is the judge's error.
TEST(Domjudge, AValidatorWithoutItsCheckerIsAJudgeError) {
  Validator v(kJudgedCases[0]);
  unlink((v.dir + "/explain").c_str());
  RunOptions options;
  options.terminal = false;
  options.standardInput = v.output;
  Outcome run = Launch(v.run, {v.input, v.answer, v.feedback}, options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(Read(v.Feedback("judgeerror.txt")),
            "The checker cannot be run: " + v.dir + "/explain is no executable file.\n");
  EXPECT_EQ(Read(v.Feedback("judgemessage.txt")), "(no file)");
}

// A judge script whose variable is unset passes an empty name: a judge error
// that names the script's own argument before its usage, with nothing made,
// neither in the working directory nor in the root that an empty feedback
// directory would join to; the usage goes to judgeerror.txt where there is one.
TEST(Domjudge, AnEmptyNameIsTheCallersSlipAndMakesNothing) {
  const std::string usage =
      "usage: run <input> <answer> <feedback dir> [<flag>...] < <contestant's output>\n";
  const char* const lines[] = {"run: argument 1, a file's name, is empty\n",
                               "run: argument 2, a file's name, is empty\n",
                               "run: argument 3, the feedback directory's name, is empty\n"};
  const std::set<std::string> root = Listing("/");
  for (std::size_t empty = 0; empty < 3; ++empty) {
    SCOPED_TRACE(empty + 1);
    Validator v(kJudgedCases[0]);
    const std::set<std::string> feedback = Listing(v.feedback);
    std::vector<std::string> args = {v.input, v.answer, v.feedback};
    args[empty] = "";
    RunOptions options;
    options.terminal = false;
    options.standardInput = v.output;
    options.directory = v.ws.Dir();
    const std::set<std::string> work = Listing(v.ws.Dir());
    Outcome run = Launch(v.run, args, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, lines[empty] + usage);
    EXPECT_EQ(Listing("/"), root);
    EXPECT_EQ(Listing(v.ws.Dir()), work);
    if (empty == 2) {
      EXPECT_EQ(Listing(v.feedback), feedback);
    } else {
      EXPECT_EQ(Listing(v.feedback), (std::set<std::string>{"judgeerror.txt", "nextpass.in"}));
      EXPECT_EQ(Read(v.Feedback("judgeerror.txt")), lines[empty] + usage);
    }
  }
}

// A jury's script may pipe an output in whose writer never writes nor ends:
// the copy of standard input gives up, as the checker does, and the run ends
// in a judge error naming the output, well before the harness's bound.
TEST(Kattis, AStandardInputThatStaysSilentIsAJudgeErrorWithinSeconds) {
  Validator v(kJudgedCases[0]);
  const std::string fifo = v.ws.Path("silent.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The test holds the writer's end open and writes nothing.
  const int writer = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  RunOptions options;
  options.terminal = false;
  options.standardInput = fifo;
  options.timeoutSeconds = 20;
  Outcome run = Launch(v.run, {v.input, v.answer, v.feedback}, options);
  close(writer);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(Read(v.Feedback("judgeerror.txt")),
            "The contestant's output did not end within 5 s on standard input.\n");
  EXPECT_EQ(Listing(v.feedback), (std::set<std::string>{"judgeerror.txt", "nextpass.in"}));
}

// A feedback directory that others may write to can hold their links at the
// names of the message files: each is replaced by the run's own file, never
// written through nor entered, whether it leads to a file or to a directory.
TEST(Domjudge, ALinkAnotherUserLeftAtAMessagesNameIsReplacedNotFollowed) {
  struct Case {
    const char* name;
    bool toDirectory, missingInput;
    int status;
  };
  for (const Case& k :
       {Case{"judgeerror.txt", false, true, 1}, Case{"judgemessage.txt", true, false, 42},
        Case{"judgemessage.txt", false, false, 42}}) {
    SCOPED_TRACE(std::string(k.name) + (k.toDirectory ? " to a directory" : " to a file"));
    Validator v(kJudgedCases[0]);
    chmod(v.feedback.c_str(), 0777);
    const std::string victim = k.toDirectory ? v.ws.Path("victim") : v.ws.Write("victim", "mine\n");
    if (k.toDirectory) mkdir(victim.c_str(), 0777);
    const std::string link = v.Feedback(k.name);
    unlink(link.c_str());
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    // Where the tests are root, the link is the judge user's and the run root's.
    if (JudgeUser() >= 0) {
      ASSERT_EQ(lchown(link.c_str(), JudgeUser(), JudgeUser()), 0);
    }
    RunOptions options;
    options.terminal = false;
    options.standardInput = v.output;
    const std::string input = k.missingInput ? v.ws.Path("missing.in") : v.input;
    Outcome run = Launch(v.run, {input, v.answer, v.feedback}, options);
    EXPECT_EQ(run.exitStatus, k.status) << run.standardError;
    EXPECT_EQ(k.toDirectory ? std::to_string(Listing(victim).size()) : Read(victim),
              k.toDirectory ? "0" : "mine\n");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(Read(link), "(no file)");
    EXPECT_TRUE(Read(link).find(k.missingInput ? "missing.in" : "ok") != std::string::npos)
        << Read(link);
  }
}

// DOMjudge imports a problem package's validator without the files' modes, and
// runs its build step as a user who does not own the files; problemtools runs
// it as the setter. Either way the directory is the build's working directory,
// and afterwards `run` must be executable and judge with `explain`. (DOMjudge
// 9's import sets 0755 on `build` and `run` itself; `explain` arrives plain.)
TEST(Kattis, TheBuildStepMakesFilesWithoutModesRunnableForAUserWhoDoesNotOwnThem) {
  Validator v(kJudgedCases[0]);
  for (const char* name : {"run", "explain"}) chmod((v.dir + "/" + name).c_str(), 0644);
  RunOptions options;
  options.terminal = false;
  if (JudgeUser() >= 0) {
    // The files stay root's; only the directory is the build user's.
    if (chown(v.dir.c_str(), JudgeUser(), JudgeUser()) != 0) throw std::runtime_error("chown");
    options.uid = JudgeUser();
  }
  Outcome built = LaunchIn(v.dir, "./build", {}, options);
  EXPECT_EQ(built.exitStatus, 0) << built.standardError;
  EXPECT_EQ(built.standardError, "");
  EXPECT_EQ(Listing(v.dir), (std::set<std::string>{"build", "explain", "run"}));
  for (const char* name : {"run", "explain", "build"})
    EXPECT_EQ(Mode(v.dir + "/" + name), 0755) << name;

  options.standardInput = v.output;
  ExpectValidated(v, kJudgedCases[0], Launch(v.run, {v.input, v.answer, v.feedback}, options));
}

// DOMjudge reads the execute bits of an uploaded executable from the zip's
// Unix attributes (the host byte 3, the mode in the high half of the
// external attributes); only the owner's bit decides, but all three are set.
struct ZipEntry {
  int host = -1;
  std::uint32_t mode = 0, crc = 0, size = 0;
};

std::uint32_t Little(const std::string& b, std::size_t at, int bytes) {
  if (at + bytes > b.size()) throw std::runtime_error("zip cut short");
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::map<std::string, ZipEntry> CentralDirectory(const std::string& zip) {
  std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) throw std::runtime_error("no end of central directory");
  std::size_t at = Little(zip, end + 16, 4);
  std::map<std::string, ZipEntry> entries;
  for (std::uint32_t n = Little(zip, end + 10, 2); n > 0; --n) {
    if (zip.compare(at, 4, std::string("PK\x01\x02", 4)) != 0)
      throw std::runtime_error("bad entry");
    ZipEntry e;
    e.host = static_cast<int>(Little(zip, at + 4, 2) >> 8);
    e.crc = Little(zip, at + 16, 4);
    e.size = Little(zip, at + 24, 4);
    e.mode = Little(zip, at + 38, 4) >> 16;
    const std::size_t name = Little(zip, at + 28, 2), extra = Little(zip, at + 30, 2),
                      comment = Little(zip, at + 32, 2);
    entries[zip.substr(at + 46, name)] = e;
    at += 46 + name + extra + comment;
  }
  return entries;
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Each bundle holds today's adapters and programs, never a copy of an older
// build, and every file of them is executable by anyone.
TEST(Bundles, HoldTheCurrentAdaptersAndCheckersExecutableByAnyone) {
  const std::string adapters = CHECKER_SOURCE_DIR "/adapters/";
  const std::pair<std::string, std::string> files[] = {
      {"kattis/output_validators/layout/run", adapters + "problem-package/run"},
      {"kattis/output_validators/layout/build", adapters + "problem-package/build"},
      {"kattis/output_validators/layout/explain", CHECKER_EXPLAIN_EXE},
      {"kattis/layout/output_validators/layout/run", adapters + "problem-package/run"},
      {"kattis/layout/output_validators/layout/build", adapters + "problem-package/build"},
      {"kattis/layout/output_validators/layout/explain", CHECKER_EXPLAIN_EXE},
      {"kattis/2023-07/output_validator/layout/run", adapters + "problem-package/run"},
      {"kattis/2023-07/output_validator/layout/build", adapters + "problem-package/build"},
      {"kattis/2023-07/output_validator/layout/explain", CHECKER_EXPLAIN_EXE},
      {"kattis/2023-07/layout/output_validator/layout/run", adapters + "problem-package/run"},
      {"kattis/2023-07/layout/output_validator/layout/build", adapters + "problem-package/build"},
      {"kattis/2023-07/layout/output_validator/layout/explain", CHECKER_EXPLAIN_EXE},
      {"cms/checker", CHECKER_CMS_EXE},
      {"ejudge/checker-ejudge", adapters + "ejudge/checker-ejudge"},
      {"ejudge/explain", CHECKER_EXPLAIN_EXE},
  };
  for (const auto& [bundled, source] : files) {
    SCOPED_TRACE(bundled);
    EXPECT_TRUE(Read(kBundles + "/" + bundled) == Read(source));
    EXPECT_EQ(Mode(kBundles + "/" + bundled), 0755);
  }
  EXPECT_EQ(Listing(kBundles + "/kattis/output_validators/layout"),
            (std::set<std::string>{"build", "explain", "run"}));
  EXPECT_EQ(Listing(kBundles + "/kattis/2023-07/output_validator/layout"),
            (std::set<std::string>{"build", "explain", "run"}));
  EXPECT_EQ(Listing(kBundles + "/ejudge"), (std::set<std::string>{"checker-ejudge", "explain"}));
  EXPECT_EQ(Listing(kBundles + "/cms"), (std::set<std::string>{"checker"}));

  const auto zip = CentralDirectory(Read(kBundles + "/domjudge/layout-validator.zip"));
  EXPECT_EQ(zip.size(), 3u);
  for (const char* name : {"run", "build", "explain"}) {
    SCOPED_TRACE(std::string("the zip's ") + name);
    ASSERT_EQ(zip.count(name), 1u);
    const ZipEntry& e = zip.at(name);
    const std::string bytes = Read(kBundles + "/kattis/output_validators/layout/" + name);
    EXPECT_EQ(e.host, 3);  // Unix
    EXPECT_EQ(e.mode, static_cast<std::uint32_t>(S_IFREG | 0755));
    EXPECT_EQ(e.size, bytes.size());
    EXPECT_EQ(e.crc, Crc32(bytes));
  }
}

// --- The example Kattis package, as verifyproblem checks it -----------------

// The two package formats that problemtools reads: the legacy one, with
// `validation: custom` and the validator in output_validators/, and the
// 2023-07 draft, with its validator in output_validator/ and its statement in
// statement/. Each package is written by the judges target.
struct PackageFormat {
  const char* name;
  const char* bundle;              // the package's path under the build directory
  const char* validators;          // the directory of its validator's directory
  const char* statement;           // the directory of its statement
  const char* otherFormatDirs[2];  // directories of the other format, which must be absent
};

const PackageFormat kLegacy = {"Legacy",
                               "kattis/layout",
                               "output_validators",
                               "problem_statement",
                               {"output_validator", "statement"}};
const PackageFormat kDraft = {"Draft2023_07",
                              "kattis/2023-07/layout",
                              "output_validator",
                              "statement",
                              {"output_validators", "problem_statement"}};

// The package as the judges target writes it, copied as verifyproblem copies a
// validator before it runs the build step.
struct Package {
  explicit Package(const PackageFormat& format = kLegacy) : format(format) {}
  const PackageFormat& format;
  Workspace ws;
  std::string dir = FromBundle(ws, format.bundle, "layout");
  std::string validator = dir + "/" + format.validators + "/layout";

  // The test cases' input files, each with its answer file beside it.
  std::vector<std::string> Cases() const {
    std::vector<std::string> cases;
    for (const char* group : {"/data/sample", "/data/secret"})
      for (const std::string& name : Listing(dir + group))
        if (name.size() > 3 && name.substr(name.size() - 3) == ".in")
          cases.push_back(dir + group + "/" + name.substr(0, name.size() - 3));
    return cases;
  }

  // Compiles a C program of the package, as Kattis builds a single-file program.
  std::string Compile(const std::string& source) const {
    std::string program = ws.Path(source.substr(source.rfind('/') + 1) + ".program");
    RunOptions options;
    options.terminal = false;
    Outcome built =
        Launch(C_COMPILER, {"-O2", "-std=gnu11", "-o", program, source, "-lm"}, options);
    if (built.exitStatus != 0) throw std::runtime_error("cannot compile " + source);
    return program;
  }

  std::vector<std::string> Programs(const std::string& group) const {
    std::vector<std::string> programs;
    for (const std::string& name : Listing(dir + "/" + group))
      programs.push_back(Compile(dir + "/" + group + "/" + name));
    return programs;
  }

  // The validator's exit status for `output` on a test case: 42 accepted, 43 rejected.
  // With `message`, what judgemessage.txt held.
  int Validate(const std::string& testCase, const std::string& output,
               std::string* message = nullptr) const {
    std::string feedback = ws.Path("feedback");
    mkdir(feedback.c_str(), 0755);
    RunOptions options;
    options.terminal = false;
    options.standardInput = output;
    // The feedback directory's name ends in a slash, as problemtools gives it.
    Outcome run =
        Launch(validator + "/run", {testCase + ".in", testCase + ".ans", feedback + "/"}, options);
    if (message) *message = Read(feedback + "/judgemessage.txt");
    unlink((feedback + "/judgemessage.txt").c_str());
    unlink((feedback + "/judgeerror.txt").c_str());
    rmdir(feedback.c_str());
    return run.exitStatus;
  }

  void Build() const {
    RunOptions options;
    options.terminal = false;
    ASSERT_EQ(LaunchIn(validator, "./build", {}, options).exitStatus, 0);
  }
};

class ExamplePackageIn : public testing::TestWithParam<const PackageFormat*> {};

// verifyproblem wants `validation: custom` in a legacy problem.yaml and the
// format's version in a draft one, test cases in data/sample and data/secret
// with an answer file for each input, and counts a validator directory as a
// program only where it has an executable build (problemtools run/__init__.py).
// A directory of the other format's would draw a warning.
TEST_P(ExamplePackageIn, TheFormatHasTheFilesVerifyproblemLooksFor) {
  Package p(*GetParam());
  const std::string yaml = Read(p.dir + "/problem.yaml");
  if (&p.format == &kLegacy) {
    EXPECT_NE(yaml.find("\nvalidation: custom\n"), std::string::npos);
    EXPECT_EQ(yaml.find("problem_format_version"), std::string::npos);
  } else {
    EXPECT_NE(yaml.find("\nproblem_format_version: 2023-07-draft\n"), std::string::npos);
    EXPECT_EQ(yaml.find("validation:"), std::string::npos);
  }
  EXPECT_TRUE(IsDirectory(p.dir + "/" + p.format.statement));
  for (const char* other : p.format.otherFormatDirs)
    EXPECT_FALSE(IsDirectory(p.dir + "/" + other)) << other;
  EXPECT_EQ(Listing(p.dir + "/" + p.format.validators), (std::set<std::string>{"layout"}));
  EXPECT_EQ(Listing(p.validator), (std::set<std::string>{"build", "explain", "run"}));
  EXPECT_EQ(access((p.validator + "/build").c_str(), X_OK), 0);
  for (const char* group : {"/data/sample", "/data/secret"}) {
    std::set<std::string> names = Listing(p.dir + group);
    int inputs = 0;
    for (const std::string& name : names) {
      if (name.size() > 3 && name.substr(name.size() - 3) == ".in") {
        ++inputs;
        EXPECT_EQ(names.count(name.substr(0, name.size() - 3) + ".ans"), 1u) << group << name;
      }
    }
    EXPECT_GT(inputs, 0) << group;
  }
}

// verifyproblem judges every answer file as if it were a contestant's output
// (verifyproblem.py, the test cases' check), so each must be a complete
// optimal output. Junk in place of an output is a wrong answer, never a judge
// error.
TEST(ExamplePackage, EveryAnswerFileIsAcceptedAsAnOutputAndJunkIsRejected) {
  Package p;
  p.Build();
  std::string bytes, text;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  for (int b = 32; b < 127; ++b) text += static_cast<char>(b);
  const std::string junk[] = {p.ws.Write("empty", ""), p.ws.Write("bytes", bytes),
                              p.ws.Write("text", text), p.ws.Write("words", "a b c\n")};
  for (const std::string& testCase : p.Cases()) {
    SCOPED_TRACE(testCase);
    EXPECT_EQ(p.Validate(testCase, testCase + ".ans"), 42);
    for (const std::string& output : junk) EXPECT_EQ(p.Validate(testCase, output), 43) << output;
  }
}

// verifyproblem runs each submission on every test case: an accepted one must
// pass them all, and a wrong answer must be rejected on at least one.
TEST(ExamplePackage, TheAcceptedSubmissionPassesEveryTestAndTheWrongOneFailsOne) {
  Package p;
  p.Build();
  const std::vector<std::string> cases = p.Cases();
  auto statuses = [&](const std::string& program) {
    std::multiset<int> seen;
    for (const std::string& testCase : cases) {
      RunOptions options;
      options.terminal = false;
      options.standardInput = testCase + ".in";
      Outcome run = Launch(program, {}, options);
      EXPECT_EQ(run.exitStatus, 0) << program << " on " << testCase;
      seen.insert(p.Validate(testCase, p.ws.Write("output", run.standardOutput)));
    }
    return seen;
  };
  const std::vector<std::string> accepted = p.Programs("submissions/accepted");
  const std::vector<std::string> wrong = p.Programs("submissions/wrong_answer");
  ASSERT_FALSE(accepted.empty());
  ASSERT_FALSE(wrong.empty());
  for (const std::string& program : accepted)
    EXPECT_EQ(statuses(program).count(42), cases.size()) << program;
  for (const std::string& program : wrong) {
    std::multiset<int> seen = statuses(program);
    EXPECT_GT(seen.count(43), 0u) << program;
    EXPECT_EQ(seen.count(42) + seen.count(43), cases.size()) << program;  // no judge error
  }
}

// problemtools' verifyproblem, where it is installed (on PATH, or named by
// CHECKER_VERIFYPROBLEM; CI's copy is beside the source tree, in
// ../shared/tools), checks each built package as a problem setter would: not
// one error, and no warning but the one it gives every 2023-07 draft package,
// that its support of that format is incomplete.
std::string Verifyproblem() {
  const char* named = std::getenv("CHECKER_VERIFYPROBLEM");
  if (named && *named) return named;
  const char* path = std::getenv("PATH");
  for (std::string_view dirs = path ? path : ""; !dirs.empty();) {
    const std::size_t colon = dirs.find(':');
    const std::string candidate = std::string(dirs.substr(0, colon)) + "/verifyproblem";
    if (!candidate.starts_with("/verifyproblem") && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    dirs = colon == std::string_view::npos ? "" : dirs.substr(colon + 1);
  }
  return CHECKER_SOURCE_DIR "/../shared/tools/verifyproblem";
}

#define NEEDS_VERIFYPROBLEM(tool)                                      \
  if (access((tool).c_str(), X_OK) != 0)                               \
  GTEST_SKIP() << "verifyproblem is neither on PATH nor at " << (tool) \
               << "; set CHECKER_VERIFYPROBLEM to the verifyproblem command to run it"

// verifyproblem's log of the package `dir`, all its parts checked.
std::string VerifyproblemLog(const std::string& tool, const std::string& dir, int& status,
                             const std::vector<std::string>& flags = {
                                 "-p", "config", "data", "submissions", "validators", "graders"}) {
  RunOptions options;
  options.terminal = false;
  options.timeoutSeconds = 240;
  std::vector<std::string> args = {dir};
  args.insert(args.end(), flags.begin(), flags.end());
  Outcome run = Launch(tool, args, options);
  status = run.exitStatus;
  return run.standardOutput + run.standardError;
}

TEST_P(ExamplePackageIn, VerifyproblemFindsNoErrorAndNoWarning) {
  const std::string tool = Verifyproblem();
  NEEDS_VERIFYPROBLEM(tool);
  Package p(*GetParam());
  int status = -1;
  const std::string log = VerifyproblemLog(tool, p.dir, status);
  // A python without the tool's modules (as an ordinary user's may be) cannot start it.
  if (log.find("No module named") != std::string::npos)
    SKIP_OR_FAIL("verifyproblem cannot start with this user's python: " + log);
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  if (&p.format == &kLegacy) {
    EXPECT_NE(log.find("layout tested: 0 errors, 0 warnings"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  } else {
    const std::string incomplete =
        "WARNING Support for version 2023-07-draft is very incomplete. Verification may not work "
        "as expected.\n";
    EXPECT_NE(log.find("layout tested: 0 errors, 1 warning"), std::string::npos) << log;
    ASSERT_NE(log.find(incomplete), std::string::npos) << log;
    EXPECT_EQ(Replace(log, incomplete, "").find("WARNING"), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExamplePackageIn, testing::Values(&kLegacy, &kDraft),
                         [](const auto& info) { return std::string(info.param->name); });

// A secret test whose answer is a valid layout of sum 1, where one word per
// line sums to 0: verifyproblem feeds each answer as the output, the
// validator proves the test then, and verifyproblem names the test case, as
// a warning only: checking the data alone still exits with 0 (1 with -e,
// warnings as errors), and the same test among the samples is an error.
TEST(ExamplePackage, VerifyproblemNamesATestWhoseAnswerIsAboveTheMinimum) {
  Package p;
  const std::string trap = p.dir + "/data/secret/4";
  p.ws.Write("layout/data/secret/4.in", "10\nab cd\n");
  p.ws.Write("layout/data/secret/4.ans", "1\nab cd\n");
  p.Build();
  // The validator alone: a wrong answer whose message says why.
  std::string message;
  EXPECT_EQ(p.Validate(trap, trap + ".ans", &message), 43);
  EXPECT_NE(message.find("Ответ жюри больше минимального: тест некорректен"), std::string::npos)
      << message;
  EXPECT_NE(message.find("4.ans is 1, and the minimum is 0"), std::string::npos) << message;
  // Any other output is judged as ever: the jury beaten, as a wrong answer.
  EXPECT_EQ(p.Validate(trap, p.ws.Write("output", "0\nab\ncd\n"), &message), 43);
  EXPECT_NE(message.find("Неправильный тест"), std::string::npos) << message;
  const std::string tool = Verifyproblem();
  NEEDS_VERIFYPROBLEM(tool);
  int status = -1;
  const std::string log = VerifyproblemLog(tool, p.dir, status);
  if (log.find("No module named") != std::string::npos)
    SKIP_OR_FAIL("verifyproblem cannot start with this user's python: " + log);
  EXPECT_NE(log.find("WARNING judge answer file got WA on testcase secret/4"), std::string::npos)
      << log;
  const std::string data = VerifyproblemLog(tool, p.dir, status, {"-p", "config", "data"});
  EXPECT_EQ(status, 0) << data;
  const std::string strict = VerifyproblemLog(tool, p.dir, status, {"-e", "-p", "config", "data"});
  EXPECT_EQ(status, 1) << strict;
  const std::string sampled = p.dir + "/data/sample/4";
  for (const char* ext : {".in", ".ans"})
    ASSERT_EQ(std::rename((trap + ext).c_str(), (sampled + ext).c_str()), 0) << ext;
  const std::string sample = VerifyproblemLog(tool, p.dir, status, {"-p", "config", "data"});
  EXPECT_NE(sample.find("ERROR judge answer file got WA on testcase sample/4"), std::string::npos)
      << sample;
  EXPECT_EQ(status, 1) << sample;
}

// verifyproblem runs the input validators on every input, where 42
// means valid; a malformed input must give 43.
TEST(ExamplePackage, TheInputValidatorAcceptsEveryInputAndRejectsMalformedOnes) {
  Package p;
  const std::vector<std::string> validators = p.Programs("input_validators");
  ASSERT_FALSE(validators.empty());
  const std::pair<const char*, std::string> malformed[] = {
      {"empty", ""},
      {"no report", "10\n"},
      {"a width of 0", "0\nab\n"},
      {"a width with a leading zero", "010\nab\n"},
      {"a width over 32767", "32768\nab\n"},
      {"a word longer than the width", "3\nabcd\n"},
      {"two spaces", "10\nab  cd\n"},
      {"a leading space", "10\n ab\n"},
      {"a trailing space", "10\nab \n"},
      {"a blank line", "10\nab\n\ncd\n"},
      {"a tab", "10\nab\tcd\n"},
      {"a CR LF", "10\r\nab\r\n"},
      {"no final line feed", "10\nab"},
  };
  for (const std::string& validator : validators) {
    for (const std::string& testCase : p.Cases()) {
      RunOptions options;
      options.terminal = false;
      options.standardInput = testCase + ".in";
      EXPECT_EQ(Launch(validator, {}, options).exitStatus, 42) << testCase;
    }
    for (const auto& [name, bytes] : malformed) {
      RunOptions options;
      options.terminal = false;
      options.standardInput = p.ws.Write("malformed.in", bytes);
      EXPECT_EQ(Launch(validator, {}, options).exitStatus, 43) << name;
    }
  }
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

// The lines after the first as CMS reads them: marked for the administrators,
// with the characters it refuses (U+007F to U+00BF) shown as "?".
std::string ForCms(const std::string& message, const std::string& prefix) {
  std::string lines;
  for (std::size_t at = 0, end; (end = message.find('\n', at)) != std::string::npos; at = end + 1)
    lines += prefix + message.substr(at, end + 1 - at);
  for (const char* refused : {"\u00b0", "\u00b7", "\u00a4", "\u00a0"})
    lines = Replace(lines, refused, "?");
  return lines;
}

// Standard output and error as CMS reads them: the outcome, then the line
// shown to the contestant, then the administrators' lines (trusted.py).
void ExpectCms(const JudgedCase& c, const Outcome& run, const std::string& answer) {
  const std::string message = Replace(c.message, "{ans}", answer);
  switch (c.verdict) {
    case Verdict::Accepted:
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.standardOutput, "1.0\n");
      EXPECT_EQ(run.standardError, "translate:success\n" + ForCms(message, "ADMIN_MESSAGE: "));
      break;
    case Verdict::Rejected:
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.standardOutput, "0.0\n");
      EXPECT_EQ(run.standardError, "translate:wrong\n" + ForCms(message, "ADMIN_MESSAGE: "));
      break;
    case Verdict::JuryBeaten:  // CMS confines the failure to this one evaluation
    case Verdict::Failed:
      // A non-zero status is an evaluation failure; the message stays in the sandbox.
      EXPECT_NE(run.exitStatus, 0);
      EXPECT_EQ(run.standardOutput, "");
      EXPECT_EQ(run.standardError, ForCms(message, ""));
  }
}

// CMS copies the one manager named `checker` into a sandbox of its own, with
// the test's files, and runs it without a terminal as an unprivileged user:
// checker <input> <correct output> <contestant output>.
TEST_P(Judged, ByCmsInASandboxHoldingNothingButTheChecker) {
  const JudgedCase& c = GetParam();
  Workspace ws;
  std::string in = WriteReadOnly(ws, "in put.txt", c.input);
  std::string ans = WriteReadOnly(ws, "an swer.txt", c.answer);
  std::string out = WriteReadOnly(ws, "out put.txt", c.output);
  std::string checker = FromBundle(ws, "cms/checker", "checker");
  RunOptions options;
  options.terminal = false;
  if (c.readError) {
    NEEDS_FAULTS();
    options = FailingRead(out);
    options.terminal = false;
    options.uid = JudgeUser();
    ExpectCms(c, Launch(checker, {in, ans, out}, options), ans);
  } else if (CHECKER_CMS_STATIC) {
    // The workspace is the sandbox's root: the one executable and the three files.
    EXPECT_EQ(Listing(ws.Dir()),
              (std::set<std::string>{"checker", "in put.txt", "an swer.txt", "out put.txt"}));
    const std::vector<std::string> inside = {ws.Dir(), "/checker", "/in put.txt", "/an swer.txt",
                                             "/out put.txt"};
    std::vector<std::string> args;
    std::string command = "/usr/sbin/chroot";
    if (getuid() == 0) {
      args = {"--userspec=65534:65534"};
    } else if (CanChrootAsRootOfAUserNamespace()) {
      // An ordinary user may chroot as the root of a user namespace of their own.
      command = "/usr/bin/unshare";
      args = {"--map-root-user", "/usr/sbin/chroot"};
    } else {
      ExpectCms(c, Launch(checker, {in, ans, out}, options), ans);
      SKIP_OR_FAIL("judged outside the sandbox: chroot needs root or a user namespace");
    }
    args.insert(args.end(), inside.begin(), inside.end());
    ExpectCms(c, Launch(command, args, options), "/an swer.txt");
  } else {
    // A sanitized build links dynamically and needs more than the sandbox holds.
    ExpectCms(c, Launch(checker, {in, ans, out}, options), ans);
  }
}

// A manager started otherwise than CMS starts it fails, as an evaluation failure.
TEST(Cms, AWrongArgumentCountIsAFailureThatShowsTheUsage) {
  RunOptions options;
  options.terminal = false;
  Outcome run = Launch(CHECKER_CMS_EXE, {"in", "out"}, options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError,
            "ОШИБКА (error)\nТестирующая программа должна вызываться со следующими параметрами: "
            "(wrong arguments; the usage follows)\n"
            "layout-checker-cms <input file> <correct output> <contestant output>\n");
}

// explain and the CMS checker answer --help and --version as layout-checker
// does: on standard output, exit status 0, the usage naming the program
// itself, and, for explain, each option and exit status.
TEST(Adapters, EveryProgramAnswersHelpAndVersion) {
  const std::pair<std::string, std::vector<std::string>> programs[] = {
      {CHECKER_EXPLAIN_EXE,
       {"Usage: layout-checker-explain [--brief] <input file> <output file> <answer file>\n",
        "layout-checker-explain --test <input file> <answer file>\n",
        "layout-checker-explain --test <folder>\n", "  --brief ", "  --test ", "  --version ",
        "  0  ok", "  1  wrong answer", "  2  presentation error", "  4  the output's valid layout",
        "  5  a failure"}},
      {CHECKER_CMS_EXE,
       {"Usage: layout-checker-cms <input file> <correct output> <contestant output>\n",
        "  --version "}}};
  RunOptions options;
  options.terminal = false;
  for (const auto& [program, words] : programs) {
    SCOPED_TRACE(program);
    for (const char* help : {"--help", "-h"}) {
      const Outcome run = Launch(program, {help}, options);
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.standardError, "");
      for (const std::string& w : words)
        EXPECT_NE(run.standardOutput.find(w), std::string::npos) << w << " in\n"
                                                                 << run.standardOutput;
    }
    const Outcome version = Launch(program, {"--version"}, options);
    EXPECT_EQ(version.exitStatus, 0);
    const std::string name = program.substr(program.rfind('/') + 1);
    EXPECT_EQ(version.standardOutput.rfind(name + " ", 0), 0u) << version.standardOutput;
    EXPECT_EQ(version.standardError, "");
  }
}

// Decodes UTF-8; false on a malformed sequence.
bool CodePoints(const std::string& utf8, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length > utf8.size()) return false;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1Fu : lead & 0x0Fu;
    for (int k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3Fu);
    }
    out.push_back(c);
    i += length;
  }
  return true;
}

// CMS refuses a line holding a control character other than a tab, or a code
// point from U+007F to U+00BF (trusted.py), and the evaluation then fails. Every byte a
// contestant's token can hold reaches the comment line as one character CMS
// takes: the same character iconv gives, or "?" where CMS would refuse it.
TEST(Cms, EveryByteOfAContestantsTokenReachesTheCommentAsACharacterCmsTakes) {
  std::string low, high;
  for (int b = 0; b < 256; ++b) {
    if (b == 9 || b == 10 || b == 13 || b == 32 || b == 26) continue;  // blanks, the end mark
    (b < 0x80 ? low : high) += static_cast<char>(b);
  }
  for (const std::string& token : {low, high}) {
    Workspace ws;
    std::string in = ws.Write("in", "10\nab cd\n"), ans = ws.Write("ans", "1\n");
    std::string out = ws.Write("out", token + "\nab cd\n");
    RunOptions options;
    options.terminal = false;
    Outcome run = Launch(FromBundle(ws, "cms/checker", "checker"), {in, ans, out}, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput, "0.0\n");
    // The token is shown twice: in the Russian line, and in its English meaning.
    const std::string head =
        "translate:wrong\nADMIN_MESSAGE: PE Неверный формат вывода (wrong output format)\n"
        "ADMIN_MESSAGE: Вместо \"";
    const std::string
        between = "\" ожидалось целое число (“",
        tail =
            "” is not an integer)\nADMIN_MESSAGE: the token is at line 1, column 1 of "
            "the output\n";
    const std::string& error = run.standardError;
    ASSERT_EQ(error.substr(0, head.size()), head);
    ASSERT_GE(error.size(), head.size() + tail.size());
    ASSERT_EQ(error.substr(error.size() - tail.size()), tail);
    const std::string both = error.substr(head.size(), error.size() - head.size() - tail.size());
    const std::size_t at = both.find(between);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(both.substr(0, at), both.substr(at + between.size()));
    std::vector<char32_t> shown;
    ASSERT_TRUE(CodePoints(both.substr(0, at), shown));

    // What the system's converter makes of the token, character by character.
    Outcome converted = Launch("/usr/bin/iconv", {"-f", "CP866", "-t", "UTF-8", out}, options);
    std::vector<char32_t> expected;
    ASSERT_TRUE(CodePoints(converted.standardOutput.substr(0, converted.standardOutput.find('\n')),
                           expected));
    for (char32_t& c : expected)
      if (c < 0x20 || (c >= 0x7F && c <= 0xBF)) c = U'?';
    EXPECT_EQ(shown, expected);
    if (token == high) {
      int refused = 0;  // F8, FA, FD and FF
      for (char32_t c : shown) refused += c == U'?';
      EXPECT_EQ(refused, 4);
    }
  }
}

// --- ejudge ------------------------------------------------------------------

// ejudge's own verdict codes for a checker's exit status. A jury beaten is
// "check failed", which ejudge confines to this one run.
int EjudgeCode(const JudgedCase& c) {
  if (c.verdict == Verdict::Accepted) return 0;
  if (c.verdict == Verdict::Failed || c.verdict == Verdict::JuryBeaten) return 6;
  return c.message.rfind("PE ", 0) == 0 ? 4 : 5;  // presentation error, wrong answer
}

// ejudge runs check_cmd with the input, output and answer files (use_corr = 1)
// and reads its exit status and standard error. Started without -D, ejudge
// leaves the checker on ejudge's own terminal (unix/reuse_exec.c), while the
// checker's standard error goes to ejudge.
TEST_P(Judged, ByEjudgeOnTheTerminalEjudgeWasStartedOn) {
  const JudgedCase& c = GetParam();
  Workspace ws;
  std::string dir = FromBundle(ws, "ejudge", "the problem's directory");
  std::string in = WriteReadOnly(ws, "in put.txt", c.input);
  std::string ans = WriteReadOnly(ws, "an swer.txt", c.answer);
  std::string out = WriteReadOnly(ws, "out put.txt", c.output);
  RunOptions options;
  if (c.readError) {
    NEEDS_FAULTS();
    options = FailingRead(out);
  }
  options.uid = JudgeUser();
  options.terminalStream = 0;
  Outcome run = Launch(dir + "/checker-ejudge", {in, out, ans}, options);
  EXPECT_EQ(run.exitStatus, EjudgeCode(c));
  // The brief line first, then where the fault is, then the lines with their
  // English and the quotes, for the checker's log; "ok" once.
  std::string message = Replace(c.message, "{ans}", ans);
  const std::size_t juryLines = c.verdict == Verdict::Accepted     ? 1
                                : c.verdict == Verdict::JuryBeaten ? 3
                                                                   : 2;
  std::size_t placeAt = 0;
  for (std::size_t i = 0; i < juryLines; ++i) placeAt = message.find('\n', placeAt) + 1;
  message = message.substr(placeAt) + message.substr(0, placeAt) + c.quotes;
  if (c.verdict == Verdict::Accepted) message.clear();
  const std::size_t brief = run.standardError.find('\n');
  ASSERT_NE(brief, std::string::npos) << run.standardError;
  EXPECT_LE(brief, 120u);
  if (!c.brief.empty()) {
    EXPECT_EQ(run.standardError.substr(0, brief), c.brief);
  }
  EXPECT_EQ(run.standardError.substr(brief + 1), message);
  // What ejudge shows: the log's start, the brief line untouched and then
  // where the fault is; no comment at all for check failed.
  const std::optional<std::string> comment =
      harness::EjudgeComment(run.exitStatus, run.standardError);
  if (run.exitStatus == 6) {
    EXPECT_FALSE(comment.has_value());
  } else {
    EXPECT_EQ(comment, harness::EjudgeComment(0, c.brief + "\n" + message));
    // A brief line shorter than ejudge keeps is followed by where the fault is.
    const std::string head = c.brief + " " + c.message.substr(placeAt, 10);
    if (placeAt < c.message.size() && head.size() <= 120) {
      EXPECT_EQ(comment->substr(0, head.size()), head);
    }
  }
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(Listing(ws.Dir()), (std::set<std::string>{"the problem's directory", "in put.txt",
                                                      "an swer.txt", "out put.txt"}));
}

// With use_corr off ejudge passes no answer; use_info adds the test's info
// file and use_tgz two directories after it (lib/run_common.c). The checker
// would take the fourth argument for its result file, overwrite it and exit 0,
// which ejudge reads as OK: any count but three is "check failed", and no file
// is touched.
TEST(Ejudge, AnyOtherArgumentCountIsCheckFailedAndTouchesNoFile) {
  Workspace ws;
  std::string dir = FromBundle(ws, "ejudge", "problem");
  std::string in = ws.Write("in", "10\nab cd\n"), out = ws.Write("out", "1\nab ce\n");
  std::string ans = ws.Write("ans", "1\n"), info = ws.Write("info", "params = \"\"\n");
  std::string tgz = ws.Path("tgz"), work = ws.Path("work");
  mkdir(tgz.c_str(), 0755);
  mkdir(work.c_str(), 0755);
  const std::vector<std::string> counts[] = {
      {in, out}, {in, out, ans, info}, {in, out, ans, info, tgz, work}, {}};
  for (const std::vector<std::string>& args : counts) {
    SCOPED_TRACE(args.size());
    harness::Snapshot before[] = {harness::Snapshot::Of(in), harness::Snapshot::Of(out),
                                  harness::Snapshot::Of(ans), harness::Snapshot::Of(info)};
    RunOptions options;
    options.terminal = false;
    Outcome run = Launch(dir + "/checker-ejudge", args, options);
    EXPECT_EQ(run.exitStatus, 6);
    EXPECT_EQ(run.standardError,
              "checker-ejudge takes the input, output and answer files, and was given " +
                  std::to_string(args.size()) +
                  " arguments: set use_corr = 1 with corr_dir and corr_sfx in the problem's "
                  "settings, and neither use_info nor use_tgz.\n");
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_TRUE(harness::Snapshot::Of(in) == before[0]);
    EXPECT_TRUE(harness::Snapshot::Of(out) == before[1]);
    EXPECT_TRUE(harness::Snapshot::Of(ans) == before[2]);
    EXPECT_TRUE(harness::Snapshot::Of(info) == before[3]);
    EXPECT_TRUE(Listing(tgz).empty());
    EXPECT_TRUE(Listing(work).empty());
  }
}

// An empty name, from a set-up's unset variable, is named by the wrapper's own
// count of its arguments, before its usage.
TEST(Ejudge, AnEmptyNameIsCheckFailedNamingTheWrappersArgument) {
  Workspace ws;
  std::string dir = FromBundle(ws, "ejudge", "problem");
  const std::vector<std::string> files = {ws.Write("in", "10\nab cd\n"),
                                          ws.Write("out", "1\nab cd\n"), ws.Write("ans", "1\n")};
  for (std::size_t empty = 0; empty < files.size(); ++empty) {
    SCOPED_TRACE(empty + 1);
    std::vector<std::string> args = files;
    args[empty] = "";
    RunOptions options;
    options.terminal = false;
    Outcome run = Launch(dir + "/checker-ejudge", args, options);
    EXPECT_EQ(run.exitStatus, 6);
    EXPECT_EQ(run.standardError, "checker-ejudge: argument " + std::to_string(empty + 1) +
                                     ", a file's name, is empty\n"
                                     "usage: checker-ejudge <input> <output> <answer>\n");
    EXPECT_EQ(run.standardOutput, "");
  }
}

// A mirrored or remote run copies only check_cmd and checker_extra_files: a
// checker left out of that list is missing beside the wrapper.
TEST(Ejudge, AWrapperWithoutItsCheckerIsCheckFailed) {
  Workspace ws;
  std::string dir = FromBundle(ws, "ejudge", "problem");
  unlink((dir + "/explain").c_str());
  std::string in = ws.Write("in", "10\nab cd\n"), out = ws.Write("out", "1\nab cd\n");
  std::string ans = ws.Write("ans", "1\n");
  RunOptions options;
  options.terminal = false;
  Outcome run = Launch(dir + "/checker-ejudge", {in, out, ans}, options);
  EXPECT_EQ(run.exitStatus, 6);
  EXPECT_EQ(run.standardError,
            "The checker cannot be run: " + dir + "/explain is no executable file.\n");
}

// A stand-in for `explain` that writes a line and ends without a verdict: each
// script reports it as the judge's error, with the line and the exit status.
TEST(Adapters, AnExplainThatEndsWithoutAVerdictIsTheJudgesError) {
  const JudgedCase& c = kJudgedCases[0];
  {
    Validator v(c);
    v.ws.Write("the judge's validator/explain", "#!/bin/sh\necho 'half a line'\nexit 3\n");
    RunOptions options;
    options.terminal = false;
    options.standardInput = v.output;
    Outcome run = Launch(v.run, {v.input, v.answer, v.feedback}, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(Read(v.Feedback("judgeerror.txt")),
              "The checker ended without a verdict (exit status 3).\nhalf a line\n");
    EXPECT_EQ(Listing(v.feedback), (std::set<std::string>{"judgeerror.txt", "nextpass.in"}));
  }
  Workspace ws;
  std::string dir = FromBundle(ws, "ejudge", "problem");
  ws.Write("problem/explain", "#!/bin/sh\necho 'half a line'\nexit 3\n");
  std::string in = ws.Write("in", c.input), out = ws.Write("out", c.output);
  std::string ans = ws.Write("ans", c.answer);
  RunOptions options;
  options.terminal = false;
  Outcome run = Launch(dir + "/checker-ejudge", {in, out, ans}, options);
  EXPECT_EQ(run.exitStatus, 6);
  EXPECT_EQ(run.standardError,
            "half a line\nThe checker ended without a verdict (exit status 3).\n");
}

// --- layout-checker-explain --------------------------------------------------

// The scripts tell the outcomes apart by explain's exit status alone, and read
// the lines from its standard output.
TEST(Explain, ExitsWithAStatusForEachOutcomeAndPrintsTheJurysLines) {
  const std::pair<int, const JudgedCase*> statuses[] = {
      {0, &CaseNamed("ok")},
      {1, &CaseNamed("wrong answer")},
      {2, &CaseNamed("presentation error")},
      {4, &CaseNamed("a contestant who beats the jury")},
      {5, &CaseNamed("failure of the answer file")}};
  for (const auto& [status, c] : statuses) {
    SCOPED_TRACE(c->name);
    Workspace ws;
    const std::string in = ws.Write("in", c->input), out = ws.Write("out", c->output),
                      ans = ws.Write("ans", c->answer);
    RunOptions options;
    options.terminal = false;
    Outcome run = Launch(CHECKER_EXPLAIN_EXE, {in, out, ans}, options);
    EXPECT_EQ(run.exitStatus, status);
    EXPECT_EQ(run.standardOutput, Replace(c->message, "{ans}", ans) + c->quotes);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(run.console, "");
  }
}

// At a terminal the lines show in their own letters: a Linux terminal gets
// the UTF-8 bytes, a Windows console the characters, whatever its code page.
TEST(Explain, AtATerminalShowsTheLinesInTheirOwnLetters) {
  const JudgedCase& c = CaseNamed("wrong answer");
  Workspace ws;
  const std::string in = ws.Write("in", c.input), out = ws.Write("out", c.output),
                    ans = ws.Write("ans", c.answer);
  RunOptions options;
  options.terminalStream = 1;
  Outcome run = Launch(CHECKER_EXPLAIN_EXE, {in, out, ans}, options);
  EXPECT_EQ(run.exitStatus, 1);
  // A Windows console starts each line at its first column.
  const std::string shown = c.message + c.quotes;
  const std::string lines = harness::UnderWine() ? Replace(shown, "\n", "\r\n") : shown;
  EXPECT_TRUE(harness::ConsoleShows(run.console, lines));
  EXPECT_EQ(run.standardError, "");
}

// The example of a fault's place that a document shows: the indented lines
// after the words that introduce it.
std::string ExampleIn(const std::string& path) {
  const std::string text = Read(path);
  const std::string intro = "with its tenth word changed, in `wrong.txt`:\n\n";
  const std::size_t at = text.find(intro);
  if (at == std::string::npos) return "no example of a place in " + path;
  std::string shown;
  for (std::size_t line = at + intro.size(); text.compare(line, 4, "    ") == 0;) {
    const std::size_t end = text.find('\n', line);
    shown += text.substr(line + 4, end + 1 - line - 4);
    line = end + 1;
  }
  return shown;
}

// The example of a fault's place in docs/explain.md is what explain prints
// for it, and explain reads an output that a pipe brings, placing it by byte
// offset.
TEST(Explain, TellsThePlaceAsItsPageShowsIt) {
  const std::string shown = ExampleIn(CHECKER_SOURCE_DIR "/docs/explain.md");
  Workspace ws;
  const std::string examples = CHECKER_SOURCE_DIR "/examples/";
  const std::string wrong = ws.Write(
      "wrong.txt", Replace(Read(examples + "output.txt"), "\r\ncompares\r\n", "\r\ncompare\r\n"));
  ws.Write("input.txt", Read(examples + "input.txt"));
  ws.Write("answer.txt", Read(examples + "answer.txt"));
  RunOptions options;
  options.terminal = false;
  options.directory = ws.Dir();
  Outcome run = Launch(CHECKER_EXPLAIN_EXE, {"input.txt", "wrong.txt", "answer.txt"}, options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardOutput, shown);
  options.directory.clear();
  options.standardInput = ws.Path("fifo");
  run = harness::LaunchFeedingPipe(ws.Path("fifo"), Read(wrong), 0, CHECKER_EXPLAIN_EXE,
                                   {examples + "input.txt", "/dev/stdin", examples + "answer.txt"},
                                   options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.standardOutput.find("word 10 of the report: the output has \"compare\" at byte 61, "
                                    "the input \"compares\" at line 2, column 50\n"),
            std::string::npos)
      << run.standardOutput;
}

// Code page 866 box-drawing letters, three bytes each in UTF-8, the widest a
// byte of the files becomes: `n` of them, cycling through three.
std::string Box(std::size_t n, unsigned char first = 0xB0) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(first + i % 3);
  return s;
}

// DOMjudge's pages show a judge message's first 2000 bytes. The longest
// messages of every kind, with tokens, lines and names of the widest letters,
// stay within them, and every quote keeps its line and its caret line whole.
TEST(Explain, KeepsEveryMessageWithinWhatDomjudgeShowsWithItsQuotesWhole) {
  const std::string word = Box(255), other = Box(255, 0xB1), line = word + " " + word;
  const struct {
    const char* fault;
    std::string input, output, answer;
    bool longName = false;  // the input's name: 255 bytes of letters outside ASCII
  } rows[] = {
      {"a stated sum of 255 letters", "10\r\nab cd\r\n", word + "\r\nab cd\r\n", "1\r\n"},
      {"a word of 256 letters for the sum", "10\r\nab cd\r\n", Box(256) + "\r\nab cd\r\n", "1\r\n"},
      {"a word changed inside long lines", "2000\r\n" + line + " " + line + "\r\n",
       "0\r\n" + line + " " + other + " " + word + "\r\n", "0\r\n"},
      {"the report shorter", "2000\r\n" + line + " " + line + "\r\n",
       "0\r\n" + line + " " + word + "\r\n", "0\r\n"},
      {"the report longer", "255\r\n" + word + "\r\n", "0\r\n" + word + "\r\n" + word + "\r\n",
       "0\r\n"},
      {"a line too long", "1000\r\n" + line + " " + line + " " + line + "\r\n",
       "0\r\n" + line + " " + line + " " + line + "\r\n", "0\r\n"},
      {"the jury beaten", "255\r\n" + word + "\r\n", "0\r\n" + word + "\r\n", "5\r\n"},
      {"a width of 255 letters in a long name", line + "\r\n" + word + "\r\n",
       "0\r\n" + word + "\r\n", "0\r\n", true},
      {"a word of 256 letters in a long name", "255\r\n" + Box(256) + "\r\n",
       "0\r\n" + word + "\r\n", "0\r\n", true},
      {"a jury's sum of 255 letters", "255\r\n" + word + "\r\n", "0\r\n" + word + "\r\n",
       word + "\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fault);
    Workspace ws;
    std::string name = "in";
    if (row.longName) {
      // "é" in UTF-8, two bytes that are two box letters again in the message.
      std::string folder;
      while (folder.size() < 250) folder += "\xC3\xA9";
      mkdir(ws.Path(folder).c_str(), 0755);
      name = folder + "/in";
    }
    const std::string in = ws.Write(name, row.input), out = ws.Write("out", row.output),
                      ans = ws.Write("ans", row.answer);
    RunOptions options;
    options.terminal = false;
    const Outcome run = Launch(CHECKER_EXPLAIN_EXE, {in, out, ans}, options);
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_LE(run.standardOutput.size(), 2000u) << run.standardOutput;
    // Each quote: its place, the line, and the caret line under it, to the end.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < run.standardOutput.size();) {
      const std::size_t end = run.standardOutput.find('\n', at);
      ASSERT_NE(end, std::string::npos) << "a last line without its end";
      lines.push_back(run.standardOutput.substr(at, end - at));
      at = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("output:", 0) != 0 && lines[i].rfind("input:", 0) != 0) continue;
      ASSERT_LT(i + 2, lines.size()) << "a quote without its lines";
      const std::string number =
          lines[i].substr(lines[i].find(':') + 1, lines[i].rfind(':') - lines[i].find(':') - 1);
      EXPECT_EQ(lines[i + 1].rfind(" " + number + " | ", 0), 0u) << lines[i + 1];
      const std::string margin = " " + std::string(number.size(), ' ') + " | ";
      ASSERT_EQ(lines[i + 2].rfind(margin, 0), 0u) << lines[i + 2];
      const std::string marks = lines[i + 2].substr(margin.size());
      const std::size_t caret = marks.find('^');
      ASSERT_NE(caret, std::string::npos) << lines[i + 2];
      EXPECT_EQ(marks.find_first_not_of(' '), caret);
      EXPECT_EQ(marks.find_first_not_of('~', caret + 1), std::string::npos) << lines[i + 2];
    }
  }
}

// A token of Box's letters, "А" (0x80) and "x", in UTF-8 as explain shows it.
std::string Utf8OfBox(const std::string& cp866) {
  std::string shown;
  for (const char c : cp866) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte == 0xB0   ? "░"
             : byte == 0xB1 ? "▒"
             : byte == 0xB2 ? "▓"
             : byte == 0x80 ? "А"
                            : "x";
  }
  return shown;
}

// A stated sum of 225 box letters, all but an "x" at its end and one "А", a
// byte shorter in UTF-8 wherever it shows: inside the 100 quoted columns the
// lines come to exactly 2000 bytes and show whole; past them, to 2001, and the
// token is cut to its first 40 bytes.
TEST(Explain, ShowsLinesOfExactly2000BytesWholeAndCutsOneByteMore) {
  const struct {
    std::size_t cyrillic;  // where the "А" stands
    bool whole;
  } rows[] = {{0, true}, {223, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.whole ? "2000 bytes" : "2001 bytes");
    std::string token = Box(225);
    token[row.cyrillic] = '\x80';
    token[224] = 'x';
    Workspace ws;
    const std::string in = ws.Write("in", "10\r\nab cd\r\n"),
                      out = ws.Write("out", token + "\r\nab cd\r\n"),
                      ans = ws.Write("ans", "1\r\n");
    RunOptions options;
    options.terminal = false;
    const Outcome run = Launch(CHECKER_EXPLAIN_EXE, {in, out, ans}, options);
    EXPECT_EQ(run.exitStatus, 2);
    const std::string shown = row.whole ? Utf8OfBox(token) : Utf8OfBox(token.substr(0, 40)) + "…";
    const std::string text =
        "PE Неверный формат вывода (wrong output format)\nВместо \"" + shown +
        "\" ожидалось целое числ (“" + shown +
        "” is not an integer; the message was cut at 255 bytes)\nthe token is at line 1, column 1 "
        "of the output\noutput:1:1\n 1 | " +
        Utf8OfBox(token.substr(0, 100)) + "…\n   | ^" + std::string(99, '~') + "\n";
    EXPECT_EQ(run.standardOutput, text);
    // The whole lines are the most DOMjudge shows, to the byte.
    if (row.whole) {
      EXPECT_EQ(run.standardOutput.size(), 2000u);
    }
  }
}

// A verdict that cannot be written is no verdict; nor is a run started with
// any other arguments, which shows the usage.
TEST(Explain, AFailedWriteAndAWrongArgumentCountAreFailures) {
  Workspace ws;
  const std::string in = ws.Write("in", "10\nab cd\n"), out = ws.Write("out", "1\nab ce\n"),
                    ans = ws.Write("ans", "1\n");
  RunOptions options;
  options.terminal = false;
  Outcome run =
      Launch("/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", CHECKER_EXPLAIN_EXE, in, out, ans},
             options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.standardError, "");
  const std::string usage =
      "ОШИБКА (error)\nТестирующая программа должна вызываться со следующими параметрами: "
      "(wrong arguments; the usage follows)\nlayout-checker-explain [--brief] <input file> "
      "<output file> <answer file>, or --test <input file> <answer file>, or --test <folder> "
      "(--help tells more)\n";
  const std::pair<std::vector<std::string>, std::string> calls[] = {
      {{in, out}, usage},
      {{in, out, ans, ws.Path("result")}, usage},
      {{"--brief", in}, "Тестирующая программа должна вызываться со следующими…\n" + usage}};
  for (const auto& [args, shown] : calls) {
    run = Launch(CHECKER_EXPLAIN_EXE, args, options);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(run.standardOutput, shown);
  }
  EXPECT_EQ(Listing(ws.Dir()), (std::set<std::string>{"in", "out", "ans"}));
}

// --brief, --test and the folder's one-test option exclude each other: any
// two or all three, and --test or the one-test option with three files, are
// the usage, whatever a test of the files would prove.
TEST(Explain, OptionsThatExcludeEachOtherTogetherAreTheUsage) {
  Workspace ws;
  const std::string in = ws.Write("in", "10\nab cd\n"), out = ws.Write("out", "1\nab ce\n"),
                    ans = ws.Write("ans", "0\n");
  const std::string usage =
      "ОШИБКА (error)\nТестирующая программа должна вызываться со следующими параметрами: "
      "(wrong arguments; the usage follows)\nlayout-checker-explain [--brief] <input file> "
      "<output file> <answer file>, or --test <input file> <answer file>, or --test <folder> "
      "(--help tells more)\n";
  const std::vector<std::string> calls[] = {
      {"--brief", "--test", in, ans},      {"--test", "--brief", in, ans},
      {"--brief", "--test-line", in, ans}, {"--test", "--test-line", in, ans},
      {"--test-line", "--test", in, ans},  {"--brief", "--test", "--test-line", in, ans},
      {"--brief", "--test", in, out, ans}, {"--test", in, out, ans},
      {"--test-line", in, out, ans}};
  RunOptions options;
  options.terminal = false;
  for (const std::vector<std::string>& args : calls) {
    std::string shown;
    for (const std::string& arg : args) shown += arg.starts_with("--") ? arg + " " : "";
    SCOPED_TRACE(shown + std::to_string(args.size()) + " arguments");
    const Outcome run = Launch(CHECKER_EXPLAIN_EXE, args, options);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(run.standardOutput, usage);
    EXPECT_EQ(run.standardError, "");
  }
  // The same files, each option alone: what the usage above stands in for.
  Outcome run = Launch(CHECKER_EXPLAIN_EXE, {"--test", in, ans}, options);
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
  run = Launch(CHECKER_EXPLAIN_EXE, {"--brief", in, out, ans}, options);
  EXPECT_EQ(run.exitStatus, 1) << run.standardOutput;
}

// --- layout-checker-explain --test --------------------------------------------

// One finding for each exit status of a proven test, and the words its
// message must hold; {in} and {ans} are the files' paths. A broken file gets
// the checker's own failure.
struct ProvenTest {
  const char* name;
  std::string input, answer;
  int status;
  std::vector<std::string> words;
};

const ProvenTest kProvenTests[] = {
    {"sound",
     "10\nab cd\n",
     "0\n",
     0,
     {"Тест корректен: ответ жюри минимален (the test is sound: the jury's answer is the minimum)",
      "the answer in {ans} is 0, the minimum: every word of {in} fits in W = 10"}},
    {"sound, with a whole optimal output for an answer",
     "10\nab cd\n",
     "0\nab\ncd\n",
     0,
     {"Тест корректен"}},
    {"sound, with no word and W = 0", "0\n", "0", 0, {"Тест корректен"}},
    {"an answer above the minimum",
     "10\nab cd\n",
     "1\nab cd\n",
     4,
     {"Ответ жюри больше минимального: тест некорректен (the jury's answer is above the minimum: "
      "the test is wrong)",
      "the answer in {ans} is 1, and the minimum is 0: one word per line of {in} sums to 0, so "
      "every contestant who writes that fails the test"}},
    {"W below 0",
     "-1\n",
     "0\n",
     1,
     {"Ни один вывод не может быть принят: тест некорректен (no output can be accepted: the test "
      "is wrong)",
      "W in {in} is -1, below 0: no line fits, not even an empty one"}},
    {"W = 0 with a word",
     "0\nab\n",
     "0\n",
     1,
     {"word 1 of the report in {in} is 2 characters long, and W is 0",
      "it is at line 2, column 1 of the input"}},
    {"a word longer than W",
     "3\nab\n\tabcd cd\n",
     "0\n",
     1,
     {"word 2 of the report in {in} is 4 characters long, and W is 3: no line can hold it",
      "it is at line 3, column 2 of the input\ninput:3:2\n 3 | →abcd cd\n   |  ^~~~\n"}},
    {"an answer below 0",
     "10\nab\n",
     "-1\n",
     1,
     {"Ни один вывод не может быть принят",
      "the answer in {ans} is -1, below 0, and no layout sums below 0"}},
    {"no answer file",
     "10\nab\n",
     "",
     5,
     {"ОШИБКА (error)\nОтсутствует файл {ans} (the input or answer file is missing)\n"}},
    {"an answer that is no number",
     "10\nab\n",
     "zero\n",
     5,
     {"Вместо \"zero\" ожидалось целое число ({ans})"}},
    {"W out of range",
     "40000\nab\n",
     "0\n",
     5,
     {"Слишком большое число (ожидалось Integer) ({in})", "at line 1, column 1 of the input",
      "input:1:1\n 1 | 40000\n   | ^~~~~\n"}},
    {"a word of the input over 255 bytes",
     "300\nab " + std::string(256, 'w') + "\n",
     "0\n",
     5,
     {"Слишком длинная строка во входном файле ({in})"}},
};

void PrintTo(const ProvenTest& t, std::ostream* os) { *os << t.name; }

class Proven : public testing::TestWithParam<ProvenTest> {};

TEST_P(Proven, ExitsWithTheFindingAndSaysWhy) {
  const ProvenTest& t = GetParam();
  Workspace ws;
  const std::string in = WriteReadOnly(ws, "test.in", t.input);
  const std::string ans = t.name == std::string("no answer file")
                              ? ws.Path("test.ans")
                              : WriteReadOnly(ws, "test.ans", t.answer);
  RunOptions options;
  options.terminal = false;
  const Outcome run = Launch(CHECKER_EXPLAIN_EXE, {"--test", in, ans}, options);
  EXPECT_EQ(run.exitStatus, t.status) << run.standardOutput;
  for (const std::string& words : t.words)
    EXPECT_NE(run.standardOutput.find(Replace(Replace(words, "{in}", in), "{ans}", ans)),
              std::string::npos)
        << words << "\nin\n"
        << run.standardOutput;
  // A word's place only where the row tells one.
  bool placed = false;
  for (const std::string& words : t.words) placed = placed || words.find("it is at") == 0;
  EXPECT_EQ(run.standardOutput.find("it is at") != std::string::npos, placed) << run.standardOutput;
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.console, "");
}

INSTANTIATE_TEST_SUITE_P(Explain, Proven, testing::ValuesIn(kProvenTests),
                         [](const auto& info) { return harness::CaseName(info.param.name); });

// A folder's tests in each judge's naming, one line each in the order of
// their names, then the total; the worst finding is the exit status, and a
// file with no partner is named and counts as broken.
TEST(Explain, ProvesEveryTestOfAFolder) {
  Workspace ws;
  for (const char* dir :
       {"data", "data/sample", "data/secret", "ejudge", "cms", "cms/input", "cms/output", "empty"})
    mkdir(ws.Path(dir).c_str(), 0755);
  ws.Write("data/sample/1.in", "10\nab cd\n");
  ws.Write("data/sample/1.ans", "0\nab\ncd\n");
  ws.Write("data/secret/2.in", "10\nab cd\n");
  ws.Write("data/secret/2.ans", "1\nab cd\n");
  ws.Write("ejudge/001", "3\nabcd\n");
  ws.Write("ejudge/001.a", "0\n");
  ws.Write("ejudge/002.dat", "5\nab\n");
  ws.Write("ejudge/002.ans", "0\n");
  ws.Write("ejudge/003.dat", "5\nab\n");
  ws.Write("ejudge/003.a", "0\n");
  ws.Write("ejudge/004.in", "5\nab\n");
  ws.Write("ejudge/004.a", "0\n");
  ws.Write("cms/input/input0.txt", "5\nab\n");
  ws.Write("cms/output/output0.txt", "0\n");
  // Windows names a folder's files with its own separator.
  const auto asShown = [](const std::string& lines) {
    return harness::UnderWine() ? Replace(lines, "/", "\\") : lines;
  };
  RunOptions options;
  options.terminal = false;
  options.directory = ws.Dir();
  const struct Row {
    const char* folder;
    int exitStatus;
    std::string listing;
  } rows[] = {
      {"data", 4,
       "data/sample/1.in: sound\n"
       "data/secret/2.in: the answer 1 in data/secret/2.ans is above the minimum 0, which one "
       "word per line beats\n"
       "2 tests: 1 sound, 1 with an answer above the minimum, 0 that accept no output, 0 "
       "broken\n"},
      {"ejudge", 1,
       "ejudge/001: no output can be accepted: word 1 of the report in ejudge/001 is 4 "
       "characters long, and W is 3: no line can hold it\n"
       "ejudge/002.dat: sound\n"
       "ejudge/003.dat: sound\n"
       "ejudge/004.in: sound\n"
       "4 tests: 3 sound, 0 with an answer above the minimum, 1 that accept no output, 0 "
       "broken\n"},
      {"cms", 0,
       "cms/input/input0.txt: sound\n"
       "1 test: 1 sound, 0 with an answer above the minimum, 0 that accept no output, 0 "
       "broken\n"},
  };
  Outcome run;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    run = Launch(CHECKER_EXPLAIN_EXE, {"--test", row.folder}, options);
    EXPECT_EQ(run.exitStatus, row.exitStatus);
    EXPECT_EQ(run.standardOutput, asShown(row.listing));
  }
  // An input with no answer and an answer with no input, beside a trap and a broken answer.
  ws.Write("data/secret/3.in", "10\nab\n");
  ws.Write("data/secret/4.ans", "0\n");
  ws.Write("data/secret/5.in", "10\nab\n");
  ws.Write("data/secret/5.ans", "none\n");
  run = Launch(CHECKER_EXPLAIN_EXE, {"--test", "data"}, options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(
      run.standardOutput,
      asShown("data/sample/1.in: sound\n"
              "data/secret/2.in: the answer 1 in data/secret/2.ans is above the minimum 0, which "
              "one word per line beats\n"
              "data/secret/3.in: an input with no answer\n"
              "data/secret/4.ans: an answer with no input\n"
              "data/secret/5.in: broken: Вместо \"none\" ожидалось целое число (data/secret/5.ans) "
              "(“none” is not an integer in the test's file)\n"
              "3 tests: 1 sound, 1 with an answer above the minimum, 0 that accept no output, 1 "
              "broken; 2 files with no partner\n"));
  run = Launch(CHECKER_EXPLAIN_EXE, {"--test", "empty"}, options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_NE(run.standardOutput.find("empty: no test found"), std::string::npos);
  run = Launch(CHECKER_EXPLAIN_EXE, {"--test", "no such folder"}, options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_NE(run.standardOutput.find("no such folder: cannot be read as a folder"),
            std::string::npos);
}

// A folder's proof under what a hostile set-up gives it: the listing of each
// case, the names written as the system writes them, and its exit status.
class ExplainFolder : public testing::Test {
 protected:
  Workspace ws;
  RunOptions options = [this] {
    RunOptions o;
    o.terminal = false;
    o.directory = ws.Dir();
    return o;
  }();
  void Folder(const char* path) { mkdir(ws.Path(path).c_str(), 0755); }
  // A sound test, one that accepts no output, and one whose answer is above the minimum.
  void Test(const std::string& stem, int finding, const char* input = ".in") {
    const char* in = finding == 1 ? "0\nab\n" : "10\nab cd\n";
    ws.Write(stem + input, in);
    ws.Write(stem + ".ans", finding == 4 ? "1\n" : "0\n");
  }
  Outcome Prove(const char* folder) {
    return Launch(CHECKER_EXPLAIN_EXE, {"--test", folder}, options);
  }
  static std::string AsShown(const std::string& lines) {
    return harness::UnderWine() ? Replace(lines, "/", "\\") : lines;
  }
};

constexpr const char* kNoLine = "no output can be accepted: word 1 of the report in ";

// Every input beside one answer is a test of its own, in the order of its
// name whatever the directory's order, on every system alike.
TEST_F(ExplainFolder, ProvesEveryInputThatSharesAnAnswer) {
  Folder("data");
  ws.Write("data/2.in", "10\nab cd\n");
  ws.Write("data/2.dat", "0\nab\n");
  ws.Write("data/2.ans", "0\n");
  const Outcome run = Prove("data");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardOutput,
            AsShown("data/2.dat: " + std::string(kNoLine) +
                    "data/2.dat is 2 characters long, and W is 0: no line can hold it\n"
                    "data/2.in: sound\n"
                    "2 tests: 1 sound, 0 with an answer above the minimum, 1 that accept no "
                    "output, 0 broken\n"));
}

// An input that two namings pair with two answers (NAME.in beside NAME.ans,
// and NAME with NAME.a) is proven with each, and a line says which is which.
TEST_F(ExplainFolder, AnInputOfTwoAnswersIsNamedBeforeItsTwoLines) {
  Folder("data");
  ws.Write("data/x.in", "10\nab cd\n");
  ws.Write("data/x.ans", "0\n");
  ws.Write("data/x.in.a", "5\n");
  const Outcome run = Prove("data");
  EXPECT_EQ(run.exitStatus, 4);
  EXPECT_EQ(run.standardOutput,
            AsShown("data/x.in: an input of 2 answers, data/x.ans and data/x.in.a: a line for "
                    "each, in that order\n"
                    "data/x.in: sound\n"
                    "data/x.in: the answer 5 in data/x.in.a is above the minimum 0, which one "
                    "word per line beats\n"
                    "2 tests: 1 sound, 1 with an answer above the minimum, 0 that accept no "
                    "output, 0 broken\n"));
}

// A folder reached through a link is entered, and once only, however many
// links lead to it and though one of them leads back up the tree.
TEST_F(ExplainFolder, EntersALinkedFolderOnceAndNeverLoops) {
  Folder("store");
  Folder("data");
  Test("store/1", 0);
  ASSERT_EQ(symlink("../store", ws.Path("data/secret").c_str()), 0);
  ASSERT_EQ(symlink("../store", ws.Path("data/linked again").c_str()), 0);
  ASSERT_EQ(symlink("../data", ws.Path("store/back up").c_str()), 0);
  ASSERT_EQ(symlink(".", ws.Path("store/itself").c_str()), 0);
  const Outcome run = Prove("data");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput,
            AsShown("data/linked again/1.in: sound\n"
                    "1 test: 1 sound, 0 with an answer above the minimum, 0 that accept no "
                    "output, 0 broken\n"));
}

// A link beside the jury's folders that sorts before them leaves each
// folder's files under its own name, so that a naming by folder still pairs.
TEST_F(ExplainFolder, ALinkThatSortsFirstLeavesAFolderItsOwnName) {
  Folder("data");
  Folder("data/input");
  Folder("data/output");
  for (const char* n : {"1", "2"}) {
    ws.Write("data/input/input" + std::string(n) + ".txt", "10\nab cd\n");
    ws.Write("data/output/output" + std::string(n) + ".txt", "0\n");
  }
  ASSERT_EQ(symlink("output", ws.Path("data/answers").c_str()), 0);
  ASSERT_EQ(symlink("input", ws.Path("data/0in").c_str()), 0);
  const Outcome run = Prove("data");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput,
            AsShown("data/input/input1.txt: sound\n"
                    "data/input/input2.txt: sound\n"
                    "2 tests: 2 sound, 0 with an answer above the minimum, 0 that accept no "
                    "output, 0 broken\n"));
}

// Names that are not ASCII reach their files as the system gives them: a
// file's, a folder's, and one outside every Windows ANSI code page.
// A folder's own tests come before a sibling whose name begins like the
// folder's and goes on with a byte below the separator ("-", "."), on every
// system alike.
TEST_F(ExplainFolder, AFoldersOwnTestsComeBeforeASiblingThatBeginsLikeIt) {
  Folder("data");
  Folder("data/a");
  Test("data/a/1", 0);
  Test("data/a-1", 0);
  Test("data/a.1", 0);
  const Outcome run = Prove("data");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput,
            AsShown("data/a/1.in: sound\ndata/a-1.in: sound\ndata/a.1.in: sound\n"
                    "3 tests: 3 sound, 0 with an answer above the minimum, 0 that accept no "
                    "output, 0 broken\n"));
}

TEST_F(ExplainFolder, NamesThatAreNotAsciiReachTheirFiles) {
  Folder("data");
  Folder("data/dé");
  Test("data/café", 0);
  Test("data/dé/1", 4);
  Test("data/тест 😀", 0);
  const Outcome run = Prove("data");
  EXPECT_EQ(run.exitStatus, 4);
  EXPECT_EQ(run.standardOutput,
            AsShown("data/café.in: sound\n"
                    "data/dé/1.in: the answer 1 in data/dé/1.ans is above the minimum 0, which "
                    "one word per line beats\n"
                    "data/тест 😀.in: sound\n"
                    "3 tests: 2 sound, 1 with an answer above the minimum, 0 that accept no "
                    "output, 0 broken\n"));
}

// A hostile folder's names steer no terminal: C1 controls, in UTF-8 or as a
// stray byte, and the marks that turn a line's direction are shown as "?",
// each range to its last character and not one beyond.
TEST_F(ExplainFolder, NamesThatWouldSteerATerminalAreShownWithoutTheirControls) {
  const struct {
    const char* stem;  // as named in the folder, UTF-8
    const char* shown;
  } rows[] = {
      {"a\x7f", "a?"},      // DEL
      {"b\xc2\x80", "b?"},  // U+0080, the first C1 control
      {"csi\xc2\x9b"
       "31m",
       "csi?31m"},
      {"d\xc2\x9f", "d?"},                 // U+009F, the last
      {"e\xc2\xa0", "e\xc2\xa0"},          // U+00A0, a space that steers nothing
      {"f\xd8\x9c", "f?"},                 // U+061C, the Arabic letter mark
      {"g\xe2\x80\x8d", "g\xe2\x80\x8d"},  // U+200D, a joiner
      {"h\xe2\x80\x8e", "h?"},             // U+200E and U+200F, the marks
      {"i\xe2\x80\x8f", "i?"},
      {"j\xe2\x80\x90", "j\xe2\x80\x90"},  // U+2010, a hyphen
      {"k\xe2\x80\xa9", "k\xe2\x80\xa9"},  // U+2029, before the embeddings
      {"l\xe2\x80\xaa", "l?"},             // U+202A to U+202E, the embeddings and overrides
      {"m\xe2\x80\xae"
       "rlo",
       "m?rlo"},
      {"n\xe2\x80\xaf", "n\xe2\x80\xaf"},  // U+202F, a narrow space
      {"o\xe2\x81\xa5", "o\xe2\x81\xa5"},  // U+2065, before the isolates
      {"p\xe2\x81\xa6", "p?"},             // U+2066 to U+2069, the isolates
      {"q\xe2\x81\xa9", "q?"},
      {"r\xe2\x81\xaa", "r\xe2\x81\xaa"},  // U+206A, after them
  };
  Folder("data");
  std::string lines;
  int tests = 0;
  const auto add = [&](const std::string& stem, const std::string& shown) {
    Test("data/" + stem, 4);
    lines += "data/" + shown + ".in: the answer 1 in data/" + shown +
             ".ans is above the minimum 0, which one word per line beats\n";
    ++tests;
  };
  for (const auto& row : rows) add(row.stem, row.shown);
  // Windows names are UTF-16: no stray byte can be one. Bytes of no whole
  // character are shown each alone, a C1 control among them as "?".
  if (!harness::UnderWine()) {
    add("s\xc1\x81", "s\xc1?");             // 0xC1 begins no character
    add("t\xe0\x82\x9b", "t?");             // CSI in three bytes
    add("u\xdf\x82\x9b", "u\xdf\x82?");     // a two-byte character, then a stray CSI
    add("v\xef\x82\x9b", "v\xef\x82\x9b");  // a three-byte character that steers nothing
    add("w\xe2\x82", "w\xe2?");             // a character cut short
    add("\x9b"
        "31m",
        "?31m");
  }
  const Outcome run = Prove("data");
  EXPECT_EQ(run.exitStatus, 4);
  const std::string count = std::to_string(tests);
  EXPECT_EQ(run.standardOutput,
            AsShown(lines + count + " tests: 0 sound, " + count +
                    " with an answer above the minimum, 0 that accept no output, 0 broken\n"));
}

// The worst finding of a folder is its exit status, for every pair: a broken
// test is worst, then one that accepts no output, then an answer above the
// minimum.
TEST_F(ExplainFolder, TheWorstFindingOfEveryPairIsTheExitStatus) {
  const int findings[] = {0, 1, 4, 5};
  for (const int a : findings)
    for (const int b : findings) {
      if (a >= b) continue;
      const std::string folder = "pair " + std::to_string(a) + std::to_string(b);
      Folder(folder.c_str());
      for (const int finding : {a, b}) {
        const std::string stem = folder + "/" + std::to_string(finding);
        if (finding == 5) {
          ws.Write(stem + ".in", "10\nab\n");
          ws.Write(stem + ".ans", "none\n");
        } else {
          Test(stem, finding);
        }
      }
      SCOPED_TRACE(folder);
      EXPECT_EQ(Prove(folder.c_str()).exitStatus, b == 5 ? 5 : a == 1 ? 1 : b);
    }
}

// A folder that cannot be listed, among sound ones, and a folder whose
// entries cannot be looked at: each is named with the reason and counted as
// broken, and the walk goes on past it.
TEST_F(ExplainFolder, NamesEveryFolderItCannotReadAndCountsItBroken) {
  std::string why;
  if (harness::UnderWine() && geteuid() == 0)
    GTEST_SKIP() << "Wine runs only as the owner of its prefix, and root reads every folder";
  if (!harness::CanRunAsOrdinaryUser(why)) SKIP_OR_FAIL(why);
  const std::string explain =
      harness::UnderWine() ? CHECKER_EXPLAIN_EXE : harness::RunnableCopy(ws, CHECKER_EXPLAIN_EXE);
  if (!harness::UnderWine()) options.uid = harness::kOrdinaryUser;
  Folder("data");
  for (const char* folder : {"data/1", "data/2 lost+found", "data/3", "data/4 unsearchable"})
    Folder(folder);
  Test("data/1/1", 0);
  Test("data/3/3", 0);
  Test("data/4 unsearchable/4", 0);
  chmod(ws.Path("data/2 lost+found").c_str(), 0);
  chmod(ws.Path("data/4 unsearchable").c_str(), 0444);
  const Outcome run = Launch(explain, {"--test", "data"}, options);
  chmod(ws.Path("data/2 lost+found").c_str(), 0755);
  chmod(ws.Path("data/4 unsearchable").c_str(), 0755);
  EXPECT_EQ(run.exitStatus, 5);
  // The reason is the system's own words.
  std::string listing = run.standardOutput;
  for (const char* after : {"read as a folder: ", "cannot be read: "})
    for (std::size_t at = listing.find(after); at != std::string::npos;
         at = listing.find(after, at + 1)) {
      const std::size_t from = at + std::strlen(after), end = listing.find('\n', from);
      EXPECT_GT(end, from) << "no reason in " << listing;
      listing.replace(from, end - from, "{reason}");
    }
  // A folder that may be listed but not searched is named once, as Windows names it.
  const std::string unsearchable =
      "data/4 unsearchable: cannot be read as a folder: {reason}\n"
      "4 tests: 2 sound, 0 with an answer above the minimum, 0 that accept no output, 2 "
      "broken, 2 of them unreadable\n";
  EXPECT_EQ(listing, AsShown("data/1/1.in: sound\n"
                             "data/2 lost+found: cannot be read as a folder: {reason}\n"
                             "data/3/3.in: sound\n" +
                             unsearchable));
}

// A test's files that are no files, links that lead nowhere (as a copy
// leaves them that lost its target) or a pipe, are named, not left out.
TEST_F(ExplainFolder, NamesAnEntryThatIsNoFileInPlaceOfLeavingItsTestOut) {
  if (harness::UnderWine())
    GTEST_SKIP() << "Wine lists no link that leads nowhere, and takes a named pipe for a file";
  Folder("data");
  Test("data/1", 0);
  ASSERT_EQ(symlink("../gone/2.in", ws.Path("data/2.in").c_str()), 0);
  ASSERT_EQ(symlink("../gone/2.ans", ws.Path("data/2.ans").c_str()), 0);
  ASSERT_EQ(mkfifo(ws.Path("data/3.in").c_str(), 0644), 0);
  ws.Write("data/3.ans", "0\n");
  const Outcome run = Prove("data");
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(
      run.standardOutput,
      "data/1.in: sound\n"
      "data/2.ans: cannot be read: no file (a link that leads nowhere, a device or a pipe)\n"
      "data/2.in: cannot be read: no file (a link that leads nowhere, a device or a pipe)\n"
      "data/3.ans: an answer with no input\n"
      "data/3.in: cannot be read: no file (a link that leads nowhere, a device or a pipe)\n"
      "4 tests: 1 sound, 0 with an answer above the minimum, 0 that accept no output, 3 broken, "
      "3 of them unreadable; 1 file with no partner\n");
}

// A test whose process the system refuses, here under a limit of one process
// for the user, gets a line that names it and says why, and counts as broken.
TEST_F(ExplainFolder, ATestWhoseProcessCannotStartGetsALineWithTheReason) {
  std::string why;
  if (harness::UnderWine()) GTEST_SKIP() << "Wine needs processes of its own to start at all";
  if (!harness::CanRunAsOrdinaryUser(why)) SKIP_OR_FAIL(why);
  options.uid = harness::kOrdinaryUser;
  options.wrapper = {"prlimit", "--nproc=1"};
  // The leak check of a sanitized build needs a process of its own, which the limit refuses.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
  Folder("data");
  Test("data/1", 0);
  Test("data/2", 4);
  const Outcome run =
      Launch(harness::RunnableCopy(ws, CHECKER_EXPLAIN_EXE), {"--test", "data"}, options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.standardOutput,
            "data/1.in: cannot be proven: its process cannot start: Resource temporarily "
            "unavailable\n"
            "data/2.in: cannot be proven: its process cannot start: Resource temporarily "
            "unavailable\n"
            "2 tests: 0 sound, 0 with an answer above the minimum, 0 that accept no output, 2 "
            "broken\n");
}

// The starter of the tests' processes refused a process while another runs:
// it tries again once that one has ended, and a refusal then names the test.
TEST_F(ExplainFolder, AProcessRefusedWhileAnotherRunsIsTriedAgainThenNamed) {
  if (harness::UnderWine()) GTEST_SKIP() << "the system calls are failed on Linux";
  if (!harness::CanFailCalls()) SKIP_OR_FAIL("strace cannot fail system calls here");
  // Every fork after each process's first: the starter's, then the first test's.
  RunOptions traced = harness::Traced({"trace=clone", "inject=clone:error=EAGAIN:when=2+"});
  traced.terminal = false;
  traced.directory = ws.Dir();
  Folder("data");
  Test("data/1", 0);
  Test("data/2", 4);
  const Outcome run = Launch(CHECKER_EXPLAIN_EXE, {"--test", "data"}, traced);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.standardOutput,
            "data/1.in: sound\n"
            "data/2.in: cannot be proven: its process cannot start: Resource temporarily "
            "unavailable\n"
            "2 tests: 1 sound, 0 with an answer above the minimum, 0 that accept no output, 1 "
            "broken\n");
}

// A caller that ignores the ends of its children (a job runner's inherited
// SIGCHLD) leaves the kernel to reap them: each test is still proven once.
TEST_F(ExplainFolder, ProvesEachTestWhenTheCallerIgnoresTheEndsOfChildren) {
  if (harness::UnderWine()) GTEST_SKIP() << "a POSIX signal's disposition";
  options.wrapper = {"bash", "-c", "trap '' CHLD; exec \"$0\" \"$@\""};
  Folder("data");
  Test("data/1", 0);
  Test("data/2", 0);
  const Outcome run = Prove("data");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput,
            "data/1.in: sound\n"
            "data/2.in: sound\n"
            "2 tests: 2 sound, 0 with an answer above the minimum, 0 that accept no output, 0 "
            "broken\n");
}

// The folder's exit status is its worst finding, whichever file comes first:
// a broken test, then one that accepts no output, then an answer above the
// minimum, then a sound test.
TEST(Explain, AFoldersStatusIsItsWorstFindingInEitherOrder) {
  const std::pair<std::string, std::string> tests[] = {
      {"10\nab\n", "0\n"},     // 0: sound
      {"3\nabcd\n", "0\n"},    // 1: accepts no output
      {"10\nab\n", "1\n"},     // 4: an answer above the minimum
      {"10\nab\n", "none\n"},  // 5: a broken answer
  };
  const int findings[] = {0, 1, 4, 5};
  const struct Row {
    int first, second, worst;
  } rows[] = {
      {0, 1, 1}, {1, 0, 1}, {0, 4, 4}, {4, 0, 4}, {0, 5, 5}, {5, 0, 5},
      {1, 4, 1}, {4, 1, 1}, {1, 5, 5}, {5, 1, 5}, {4, 5, 5}, {5, 4, 5},
  };
  RunOptions options;
  options.terminal = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.first) + " then " + std::to_string(row.second));
    Workspace ws;
    const int of[] = {row.first, row.second};
    for (int i = 0; i < 2; ++i) {
      const auto& [input, answer] =
          tests[std::find(std::begin(findings), std::end(findings), of[i]) - findings];
      ws.Write(std::string(1, static_cast<char>('a' + i)) + ".in", input);
      ws.Write(std::string(1, static_cast<char>('a' + i)) + ".ans", answer);
    }
    const Outcome run = Launch(CHECKER_EXPLAIN_EXE, {"--test", ws.Dir()}, options);
    EXPECT_EQ(run.exitStatus, row.worst) << run.standardOutput;
  }
}

// A CMS name needs its number, and a control character in a name is shown as "?".
TEST(Explain, AFoldersNamesAreReadAsTheJudgesNameThem) {
  Workspace ws;
  for (const char* dir : {"cms", "cms/input", "cms/output", "odd"})
    mkdir(ws.Path(dir).c_str(), 0755);
  ws.Write("cms/input/input.txt", "10\nab\n");
  ws.Write("cms/output/output.txt", "0\n");
  ws.Write("odd/a\x01.in", "10\nab\n");
  ws.Write("odd/a\x01.ans", "0\n");
  RunOptions options;
  options.terminal = false;
  options.directory = ws.Dir();
  Outcome run = Launch(CHECKER_EXPLAIN_EXE, {"--test", "cms"}, options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_NE(run.standardOutput.find("cms: no test found"), std::string::npos) << run.standardOutput;
  run = Launch(CHECKER_EXPLAIN_EXE, {"--test", "odd"}, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput,
            "odd/a?.in: sound\n"
            "1 test: 1 sound, 0 with an answer above the minimum, 0 that accept no output, 0 "
            "broken\n");
}

// The help and the version, written to a full disk, are not whole: a failure.
TEST(Explain, AHelpOrVersionThatCannotBeWrittenIsAFailure) {
  RunOptions options;
  options.terminal = false;
  for (const char* flag : {"--help", "--version"}) {
    SCOPED_TRACE(flag);
    const Outcome run = Launch(
        "/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", CHECKER_EXPLAIN_EXE, flag}, options);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(Launch(CHECKER_EXPLAIN_EXE, {flag}, options).exitStatus, 0);
  }
}

// Tests named like Windows devices are files like any other, on every
// system alike: none is read as the device, and none waits on one.
TEST_F(ExplainFolder, TestsNamedLikeDevicesAreProvenAsTheFilesTheyAre) {
  Folder("data");
  for (const char* stem : {"data/CON", "data/aux.x", "data/com1.t", "data/nul"}) Test(stem, 0);
  Test("data/prn", 1, ".dat");
  options.timeoutSeconds = 30;
  const Outcome run = Prove("data");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardOutput,
            AsShown("data/CON.in: sound\n"
                    "data/aux.x.in: sound\n"
                    "data/com1.t.in: sound\n"
                    "data/nul.in: sound\n"
                    "data/prn.dat: " +
                    std::string(kNoLine) +
                    "data/prn.dat is 2 characters long, and W is 0: no line can hold it\n"
                    "5 tests: 4 sound, 0 with an answer above the minimum, 1 that accept no "
                    "output, 0 broken\n"));
}

// A test's process ended from outside (a watchdog, a user) before it wrote
// its line: the test is named with the reason and counts as broken, and the
// tests around it are proven as ever.
TEST_F(ExplainFolder, ATestWhoseProcessIsKilledIsNamedAndCountedBroken) {
  if (!harness::UnderWine())
    GTEST_SKIP() << "each test's process is found by its command line, which a fork shares";
  Folder("data");
  Test("data/a", 0);
  Test("data/b", 0);
  Test("data/c", 0);
  const std::string fifo = ws.Path("data/b.in");
  ASSERT_EQ(unlink(fifo.c_str()), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A writer that stays silent holds the reader of b.in in its read.
  const int silent = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(silent, 0);
  std::atomic<bool> killed{false};
  std::thread killer([&] {
    for (int round = 0; round < 600 && !killed; ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      DIR* proc = opendir("/proc");
      if (proc == nullptr) continue;
      while (dirent* e = readdir(proc)) {
        std::string line;
        if (!harness::ReadFile(std::string("/proc/") + e->d_name + "/cmdline", line)) continue;
        if (line.find("--test-line") == std::string::npos || line.find("b.in") == std::string::npos)
          continue;
        killed = kill(std::atoi(e->d_name), SIGKILL) == 0;
      }
      closedir(proc);
    }
  });
  const Outcome run = Prove("data");
  killer.join();
  close(silent);
  ASSERT_TRUE(killed);
  EXPECT_EQ(run.exitStatus, 5);
  const std::string listing = run.standardOutput;
  const std::size_t from = listing.find("b.in: cannot be proven: ");
  ASSERT_NE(from, std::string::npos) << listing;
  const std::size_t reason = from + std::strlen("b.in: cannot be proven: ");
  EXPECT_GT(listing.find('\n', from), reason) << "no reason in " << listing;
  EXPECT_EQ(listing.substr(0, from) + "b.in\n" + listing.substr(listing.find('\n', from) + 1),
            AsShown("data/a.in: sound\n"
                    "data/b.in\n"
                    "data/c.in: sound\n"
                    "3 tests: 2 sound, 0 with an answer above the minimum, 0 that accept no "
                    "output, 1 broken\n"));
}

// --- What every program owes its judge --------------------------------------------

// A verdict written to a standard output that was closed at the start reaches
// no one: a failed write, for the checker with /dev/stdout as its result
// file, for explain and for the CMS checker alike; and so is a sound test's
// proof, of one test or of a folder.
TEST(Adapters, AVerdictForAStandardOutputClosedAtTheStartIsAFailure) {
  Workspace ws;
  const std::string in = ws.Write("in", "10\nab cd\n"), out = ws.Write("out", "1\nab ce\n"),
                    ans = ws.Write("ans", "1\n");
  mkdir(ws.Path("data").c_str(), 0755);
  ws.Write("data/1.in", "10\nab cd\n");
  const std::string sound = ws.Write("data/1.ans", "0\n");
  const std::pair<std::string, std::vector<std::string>> programs[] = {
      {CHECKER_EXE, {in, out, ans, "/dev/stdout"}},
      {CHECKER_EXPLAIN_EXE, {in, out, ans}},
      {CHECKER_CMS_EXE, {in, ans, out}},
      {CHECKER_EXPLAIN_EXE, {"--test", in, sound}},
      {CHECKER_EXPLAIN_EXE, {"--test", ws.Path("data")}},
  };
  for (const auto& [program, args] : programs) {
    SCOPED_TRACE(program + " " + args[0]);
    RunOptions options;
    options.terminal = false;
    options.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >&-"};
    Outcome run = Launch(program, args, options);
    EXPECT_EQ(run.exitStatus, 5);
  }
}

// ejudge keeps the comment from the wrapper's standard error: closed, the
// verdict reaches ejudge no more than a failed write's, and is "check failed".
TEST(Ejudge, AClosedStandardErrorIsCheckFailed) {
  const JudgedCase& c = CaseNamed("ok");
  Workspace ws;
  std::string dir = FromBundle(ws, "ejudge", "problem");
  std::string in = ws.Write("in", c.input), out = ws.Write("out", c.output);
  std::string ans = ws.Write("ans", c.answer);
  RunOptions options;
  options.terminal = false;
  options.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" 2>&-"};
  Outcome run = Launch(dir + "/checker-ejudge", {in, out, ans}, options);
  EXPECT_EQ(run.exitStatus, 6);
}

// Every program reads its command line alike (framework/startup.h): "--"
// ends the options; an unknown option, or an empty name of a judged file (a
// script's unset variable), is the caller's slip, named in one line on
// standard error before the usage, exit status 5, and no file is opened,
// made or removed. Once, explain and the CMS checker took "--" for a wrong
// argument, an unknown option was not named, and an empty name was the
// contestant's missing file.
TEST(Adapters, EveryProgramReadsItsCommandLineAlike) {
  Workspace ws;
  RunOptions options;
  options.terminal = false;
  options.directory = ws.Dir();
  ws.Write("in", "10\nab cd\n"), ws.Write("-in", "10\nab cd\n"), ws.Write("out", "1\nab ce\n");
  ws.Write("ans", "1\n");
  const struct Program {
    std::string name, path;
    std::vector<std::string> before;  // options before the files
    // The files in the program's own order, from the input, output and answer.
    std::vector<std::string> (*order)(std::string, std::string, std::string);
  } programs[] = {
      {"layout-checker",
       CHECKER_EXE,
       {},
       [](std::string i, std::string o, std::string a) {
         return std::vector<std::string>{i, o, a};
       }},
      {"layout-checker-explain",
       CHECKER_EXPLAIN_EXE,
       {},
       [](std::string i, std::string o, std::string a) {
         return std::vector<std::string>{i, o, a};
       }},
      {"layout-checker-explain",
       CHECKER_EXPLAIN_EXE,
       {"--brief"},
       [](std::string i, std::string o, std::string a) {
         return std::vector<std::string>{i, o, a};
       }},
      {"layout-checker-explain",
       CHECKER_EXPLAIN_EXE,
       {"--test"},
       [](std::string i, std::string, std::string a) {
         return std::vector<std::string>{i, a};
       }},
      {"layout-checker-cms",
       CHECKER_CMS_EXE,
       {},
       [](std::string i, std::string o, std::string a) {
         return std::vector<std::string>{i, a, o};
       }},
  };
  const std::set<std::string> listing = Listing(ws.Dir());
  harness::Snapshot snapshots[4];
  const char* const names[] = {"in", "-in", "out", "ans"};
  for (int i = 0; i < 4; ++i) snapshots[i] = harness::Snapshot::Of(ws.Path(names[i]));
  auto run = [&](const Program& p, std::vector<std::string> args) {
    args.insert(args.begin(), p.before.begin(), p.before.end());
    return Launch(p.path, args, options);
  };
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name + " " + testing::PrintToString(p.before));
    // The usage as a wrong count shows it, --brief's short line left out.
    const Outcome usage = Launch(p.path, {}, options);
    ASSERT_EQ(usage.exitStatus, 5);
    auto with = [&](std::string first, std::vector<std::string> args) {
      args.insert(args.begin(), first);
      return args;
    };
    const std::vector<std::string> files = p.order("in", "out", "ans"),
                                   dashed = p.order("-in", "out", "ans");
    // Judged as the files alone are; or named before the usage.
    const struct Call {
      std::vector<std::string> args;
      std::vector<std::string> judgedAs;
      std::string line;
    } calls[] = {
        {with("--", files), files, ""},
        {with("--", dashed), dashed, ""},
        {with("-V", files), {}, p.name + ": unknown option \"-V\""},
        {with("--verbose\x1b[2J", files), {}, p.name + ": unknown option \"--verbose?[2J\""},
        {with("--help", files), {}, p.name + ": \"--help\" is taken alone, with no other argument"},
    };
    for (const Call& call : calls) {
      SCOPED_TRACE(testing::PrintToString(call.args));
      const Outcome got = run(p, call.args);
      if (call.line.empty()) {
        const Outcome judged = run(p, call.judgedAs);
        EXPECT_NE(judged.exitStatus, 5) << judged.standardOutput << judged.standardError;
        EXPECT_EQ(got.exitStatus, judged.exitStatus);
        EXPECT_EQ(got.standardOutput, judged.standardOutput);
        EXPECT_EQ(got.standardError, judged.standardError);
      } else {
        EXPECT_EQ(got.exitStatus, 5);
        EXPECT_EQ(got.standardOutput, usage.standardOutput);
        EXPECT_EQ(got.standardError, call.line + "\r\n" + usage.standardError);
      }
    }
    // An empty name in each place of a judged file.
    for (std::size_t empty = 0; empty < files.size(); ++empty) {
      std::vector<std::string> args = files;
      args[empty] = "";
      SCOPED_TRACE(testing::PrintToString(args));
      const Outcome got = run(p, args);
      EXPECT_EQ(got.exitStatus, 5);
      EXPECT_EQ(got.standardOutput, usage.standardOutput);
      EXPECT_EQ(got.standardError, p.name + ": argument " +
                                       std::to_string(p.before.size() + empty + 1) +
                                       ", a file's name, is empty\r\n" + usage.standardError);
    }
    EXPECT_EQ(Listing(ws.Dir()), listing);
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(harness::Snapshot::Of(ws.Path(names[i])) == snapshots[i]) << names[i];
  }
}

// The scripts end explain's options before the judge's files: an input whose
// name begins with "-" and that is missing is the missing file it is, never
// a wrong argument.
TEST(Adapters, TheScriptsTakeAFileWhoseNameBeginsWithADashForAFile) {
  Workspace ws;
  const std::string ejudge = FromBundle(ws, "ejudge", "ejudge"),
                    validator = FromBundle(ws, "kattis/output_validators/layout", "validator");
  ws.Write("out", "1\nab cd\n"), ws.Write("ans", "1\n");
  const std::string feedback = ws.Path("feedback");
  mkdir(feedback.c_str(), 0755);
  RunOptions options;
  options.terminal = false;
  options.directory = ws.Dir();
  const std::string missing = "Отсутствует файл -gone";
  Outcome run = Launch(ejudge + "/checker-ejudge", {"-gone", "out", "ans"}, options);
  EXPECT_EQ(run.exitStatus, 6);
  EXPECT_TRUE(run.standardError.find(missing) != std::string::npos) << run.standardError;
  options.standardInput = ws.Path("out");
  run = Launch(validator + "/run", {"-gone", "ans", feedback}, options);
  EXPECT_EQ(run.exitStatus, 1);
  const std::string error = Read(feedback + "/judgeerror.txt");
  EXPECT_TRUE(error.find(missing) != std::string::npos) << error;
}

// Every wait ends in time in the judges' programs too: a standard stream that
// is a full pipe no one reads (a judge that reads it only after the exit) is
// given up on after the wait, and the run fails, as its line reached no one.
TEST(Adapters, AFullPipeOnAStandardStreamIsGivenUpInTime) {
  const JudgedCase& c = CaseNamed("ok");
  Workspace ws;
  std::string dir = FromBundle(ws, "ejudge", "problem");
  std::string in = ws.Write("in", c.input), out = ws.Write("out", c.output);
  std::string ans = ws.Write("ans", c.answer), fifo = ws.Path("fifo");
  const harness::FullPipe full(fifo);
  if (!full.Made()) SKIP_OR_FAIL("cannot make a named pipe here");
  const struct Row {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    const char* redirection;
    int exitStatus;
  } rows[] = {
      {"ejudge, standard error", dir + "/checker-ejudge", {in, out, ans}, "2>", 6},
      {"CMS, standard error", CHECKER_CMS_EXE, {in, ans, out}, "2>", 5},
      {"CMS, standard output", CHECKER_CMS_EXE, {in, ans, out}, ">", 5},
      {"explain, standard output", CHECKER_EXPLAIN_EXE, {in, out, ans}, ">", 5},
      {"explain's proof, standard output", CHECKER_EXPLAIN_EXE, {"--test", in, ans}, ">", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions options;
    options.terminal = false;
    options.timeoutSeconds = 15;
    options.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" " + std::string(row.redirection) + fifo};
    Outcome run = Launch(row.program, row.args, options);
    ASSERT_FALSE(run.timedOut) << "still waiting after 15 seconds";
    EXPECT_EQ(run.exitStatus, row.exitStatus);
    EXPECT_LT(run.seconds, 9.0);
  }
}

// The place finder keeps nothing large on the stack: every program gives a
// fault's verdict, with its place, under a stack of 32 KiB.
TEST(Adapters, EveryProgramGivesItsVerdictOnA32KiBStack) {
  Workspace ws;
  const std::string in = ws.Write("in", "10\nab cd\n"), out = ws.Write("out", "1\nab ce\n"),
                    ans = ws.Write("ans", "1\n");
  const struct Row {
    std::string program;
    std::vector<std::string> args;
    int exitStatus;
    std::string standardOutput;
  } rows[] = {
      {CHECKER_EXE, {in, out, ans}, 1, ""},
      {CHECKER_EXPLAIN_EXE, {in, out, ans}, 1, ""},
      {CHECKER_CMS_EXE, {in, ans, out}, 0, "0.0\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    RunOptions options;
    options.terminal = false;
    Outcome roomy = Launch(row.program, row.args, options);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' red zones make every frame several times larger.
    options.wrapper = {"prlimit", "--stack=262144"};
#else
    options.wrapper = {"prlimit", "--stack=32768"};
#endif
    Outcome run = Launch(row.program, row.args, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, row.exitStatus);
    EXPECT_EQ(run.standardOutput, roomy.standardOutput);
    EXPECT_EQ(run.standardError, roomy.standardError);
    if (!row.standardOutput.empty()) {
      EXPECT_EQ(run.standardOutput, row.standardOutput);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, Judged, testing::ValuesIn(kJudgedCases),
                         [](const auto& info) { return harness::CaseName(info.param.name); });

}  // namespace
