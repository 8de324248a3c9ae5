// The framework seen from outside: the command line, the three streams and
// their faults, every result code of Quit, and where the verdict goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/messages.h"
#include "tests/verdicts.h"

namespace {

using harness::C;
using harness::ConsoleShows;
using harness::First255;
using harness::Outcome;
using harness::PlainBytes;
using harness::ResultFileBytes;
using harness::Launch;
using harness::RunOptions;
using harness::TerminalBytes;
using harness::Workspace;

const std::string kSynopsis = " <input file> <output file> <answer file> [<result file>]";
using harness::kUsage;

// A valid test: the files every stream case starts from.
const char* kInput = "10\nab cd\n";
const char* kOutput = "1\nab cd\n";
const char* kAnswer = "1\n";

// Storage faults come from strace; where it cannot trace, those tests are skipped.
RunOptions Inject(const std::string& path, const char* call, int after = 0) {
  if (!harness::CanFail(call)) return {};
  return harness::FailingCall(path, call, after);
}

// --- Start-up -------------------------------------------------------------

struct UsageRow {
  const char* argv0;
  int arguments;
  std::string shownName;  // what the usage line calls the program
};

const UsageRow kUsageRows[] = {
    {"checker", 0, "checker"},
    {"checker", 1, "checker"},
    {"checker", 2, "checker"},
    {"checker", 5, "checker"},
    {"C:\\JUDGE\\CHECK.EXE", 2, "CHECK.EXE"},
    {"/usr/local/bin/checker", 2, "/usr/local/bin/checker"},  // "/" is no separator
    {"a\\b/c\\d", 2, "d"},
    {"ends\\", 2, ""},
};

TEST(StartUp, AWrongArgumentCountShowsTheUsage) {
  for (const UsageRow& row : kUsageRows) {
    SCOPED_TRACE(std::string(row.argv0) + " with " + std::to_string(row.arguments));
    Workspace ws;
    std::vector<std::string> args;
    for (int i = 0; i < row.arguments; ++i) args.push_back(ws.Path("arg" + std::to_string(i)));
    RunOptions options;
    options.argv0 = row.argv0;
    Outcome run = Launch(CHECKER_EXE, args, options);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(
        ConsoleShows(run.console, TerminalBytes(5, kUsage + "\r\n" + row.shownName + kSynopsis)));
    // Nothing is opened or written, not even a fifth argument's result file.
    for (const auto& a : args) EXPECT_FALSE(harness::Snapshot::Of(a).exists);
  }
}

TEST(StartUp, ALongProgramPathIsCutLikeAnyComposedText) {
  RunOptions options;
  options.argv0 = std::string(300, 'x') + "\\tail";  // the backslash lies beyond byte 255
  Outcome run = Launch(CHECKER_EXE, {}, options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_TRUE(ConsoleShows(run.console,
                           TerminalBytes(5, First255(kUsage + "\r\n" + std::string(255, 'x')))));
}

// --- Streams --------------------------------------------------------------

// The jury's files are judged first: with the output missing, a broken test
// is the failure, and only a sound one gets the contestant's missing file.
TEST(Streams, AMissingOutputIsAPresentationErrorOnlyForASoundTest) {
  Workspace ws;
  const std::string out = ws.Path("missing.txt"), missingOutput = C("Отсутствует файл ") + out;
  struct Row {
    const char* name;
    const char* input;
    const char* answer;  // null: no answer file
    int code;
    std::string comment;           // {in} and {ans} stand for the paths
    const char* failed = nullptr;  // a call strace fails on the answer
  } rows[] = {
      {"a sound test", kInput, kAnswer, 2, missingOutput},
      {"no answer file", kInput, nullptr, 5, C("Отсутствует файл ") + "{ans}"},
      {"an empty answer", kInput, "", 5, harness::kNoNumber + " ({ans})"},
      {"a malformed answer", kInput, "1x\n", 5, harness::NotANumber("1x") + " ({ans})"},
      {"a malformed width", "1O\nab cd\n", kAnswer, 5, harness::NotANumber("1O") + " ({in})"},
      {"a width out of range", "40000\nab cd\n", kAnswer, 5, harness::kInteger + " ({in})"},
      {"an empty input", "", kAnswer, 5, harness::kNoNumber + " ({in})"},
      {"an answer whose size cannot be taken", kInput, kAnswer, 5,
       C("Ошибка открытия файла ") + "{ans}", "%fstat"},
      {"an answer that fails to read", kInput, kAnswer, 5, harness::kReadError + " ({ans})",
       "read"},
  };
  for (const Row& row : rows) {
    if (row.failed && !harness::CanFail(row.failed)) continue;
    SCOPED_TRACE(row.name);
    const std::string in = ws.Write("input.txt", row.input);
    std::string ans = ws.Path("answer.txt");
    unlink(ans.c_str());
    if (row.answer) ws.Write("answer.txt", row.answer);
    std::string comment = row.comment;
    for (const auto& [mark, path] :
         {std::pair{std::string("{in}"), in}, std::pair{std::string("{ans}"), ans}})
      if (auto at = comment.find(mark); at != std::string::npos)
        comment.replace(at, mark.size(), path);
    harness::ExpectJudgedFiles(in, out, ans, row.code, comment, ws.Path("result"),
                               row.failed ? Inject(ans, row.failed) : RunOptions{});
  }
}

// Names that open no file, each made for real in the workspace: `absent` is
// whether it counts as no file at all, the contestant's missing output.
struct Unopenable {
  const char* what;
  std::string path;
  bool absent;
};

std::vector<Unopenable> UnopenableNames(const Workspace& ws) {
  std::string dir = ws.Path("dir"), loop = ws.Path("loop"), file = ws.Write("file", "1\n");
  mkdir(dir.c_str(), 0755);
  symlink(loop.c_str(), loop.c_str());  // a link to itself never resolves
  symlink(ws.Path("nowhere").c_str(), ws.Path("dangling").c_str());
  return {
      {"a missing name", ws.Path("missing.txt"), true},
      {"a dangling symbolic link", ws.Path("dangling"), true},
      {"a path through a file", file + "/x", true},
      {"a directory", dir, true},
      {"a loop of symbolic links", loop, false},
  };
}

TEST(Streams, AnInputOrAnswerThatWillNotOpenIsAFailureAtItsOpen) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kInput), ans = ws.Write("answer.txt", kAnswer);
  // Stated above the jury's: judged as a wrong answer if the broken file went unnoticed.
  std::string out = ws.Write("output.txt", "5\nab cd\n");
  for (const Unopenable& name : UnopenableNames(ws)) {
    SCOPED_TRACE(name.what);
    const std::string missing = C("Отсутствует файл ") + name.path;
    harness::ExpectJudgedFiles(name.path, out, ans, 5, missing, ws.Path("r"));
    harness::ExpectJudgedFiles(in, out, name.path, 5, missing, ws.Path("r"));
    // The input is opened first: its failure comes before the output is looked at.
    harness::ExpectJudgedFiles(name.path, ws.Path("no-output"), ans, 5, missing, ws.Path("r"));
  }
}

TEST(Streams, OnlyAnOutputThatIsNotThereIsTheContestantsMissingFile) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kInput), out = ws.Write("output.txt", kOutput);
  std::string ans = ws.Write("answer.txt", kAnswer);
  for (const Unopenable& name : UnopenableNames(ws)) {
    SCOPED_TRACE(name.what);
    if (name.absent)
      harness::ExpectJudgedFiles(in, name.path, ans, 2, C("Отсутствует файл ") + name.path,
                                 ws.Path("r"));
    else
      harness::ExpectJudgedFiles(in, name.path, ans, 5, C("Ошибка открытия файла ") + name.path,
                                 ws.Path("r"));
  }
  // An output that is there but will not open is the checker's failure, whatever stops it.
  if (!harness::CanFail("openat")) return;
  for (const char* error : {"ENOENT", "ENOTDIR", "EACCES", "EMFILE", "ENFILE", "EIO", "ENOMEM"}) {
    SCOPED_TRACE(error);
    const bool absent = std::string(error) == "ENOENT" || std::string(error) == "ENOTDIR";
    harness::ExpectJudgedFiles(in, out, ans, absent ? 2 : 5,
                               C(absent ? "Отсутствует файл " : "Ошибка открытия файла ") + out,
                               ws.Path("r"), harness::FailingCall(out, "openat", 0, error));
  }
}

TEST(Streams, ASizeProbeFailureIsAFailureForEveryFile) {
  NEEDS_FAULTS();
  Workspace ws;
  std::string files[] = {ws.Write("input.txt", kInput), ws.Write("output.txt", kOutput),
                         ws.Write("answer.txt", kAnswer)};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    harness::ExpectJudgedFiles(files[0], files[1], files[2], 5,
                               C("Ошибка открытия файла ") + file, ws.Path("r"),
                               Inject(file, "%fstat"));
  }
}

TEST(Streams, AReadErrorIsAFailureAndNeverTheEnd) {
  NEEDS_FAULTS();
  Workspace ws;
  // Big enough that the error can strike after several full buffers.
  std::string words;
  for (int i = 0; i < 40000; ++i) words += "word" + std::to_string(i) + "\n";
  std::string in = ws.Write("input.txt", "20\n" + words);
  std::string out = ws.Write("output.txt", "0\n" + words);
  std::string ans = ws.Write("answer.txt", "0");
  const std::string error = C("Ошибка чтения файла");
  for (int after : {0, 3}) {
    SCOPED_TRACE("after " + std::to_string(after) + " reads");
    harness::ExpectJudgedFiles(in, out, ans, 5, error, ws.Path("r"), Inject(out, "read", after));
    harness::ExpectJudgedFiles(in, out, ans, 5, error + " (" + in + ")", ws.Path("r"),
                               Inject(in, "read", after));
  }
  harness::ExpectJudgedFiles(in, out, ans, 5, error + " (" + ans + ")", ws.Path("r"),
                             Inject(ans, "read"));
  harness::ExpectJudgedFiles(in, out, ans, 0, "", ws.Path("r"));
}

TEST(Streams, AFileThatFailsToReadForRealIsAFailure) {
  Workspace ws;
  std::string out = ws.Write("output.txt", kOutput), ans = ws.Write("answer.txt", kAnswer);
  // Opens and measures fine; reading it at offset 0 fails with EIO.
  harness::ExpectJudgedFiles("/proc/self/mem", out, ans, 5,
                             C("Ошибка чтения файла") + " (/proc/self/mem)", ws.Path("r"));
}

TEST(Streams, FilesThatMayBeReadButNotWrittenAreJudgedLikeAnyOther) {
  std::string why;
  if (!harness::CanRunAsOrdinaryUser(why)) SKIP_OR_FAIL(why);
  Workspace ws;
  std::string in = ws.Write("input.txt", kInput), out = ws.Write("output.txt", kOutput);
  std::string ans = ws.Write("answer.txt", kAnswer);
  for (const auto& f : {in, out, ans}) chmod(f.c_str(), 0444);
  std::string results = ws.Path("results");
  mkdir(results.c_str(), 0777);
  chmod(results.c_str(), 0777);
  RunOptions options;
  options.uid = harness::kOrdinaryUser;  // root may write anything, so judge as an ordinary user
  std::string checker = harness::RunnableCopy(ws, CHECKER_EXE);
  harness::ExpectJudgedFiles(in, out, ans, 0, "", results + "/r.txt", options, checker);
}

TEST(Streams, FilesAreOpenedAndCreatedByTheirWholeName) {
  Workspace ws;
  // Each name is longer than 255 bytes; a name cut short would be some other file.
  std::string deep = ws.Dir();
  while (deep.size() < 300) {
    deep += "/" + std::string(60, 'd');
    mkdir(deep.c_str(), 0755);
  }
  std::string in = deep + "/input.txt", out = deep + "/output.txt", ans = deep + "/answer.txt";
  std::string result = deep + "/result.txt";
  ws.Write(in.substr(ws.Dir().size() + 1), kInput);
  ws.Write(out.substr(ws.Dir().size() + 1), kOutput);
  ws.Write(ans.substr(ws.Dir().size() + 1), kAnswer);
  harness::ExpectJudgedFiles(in, out, ans, 0, "", result);
  // Messages still show the first 255 bytes of the name.
  std::string missing = deep + "/missing.txt";
  harness::ExpectJudgedFiles(in, missing, ans, 2, First255(C("Отсутствует файл ") + First255(missing)),
                             result);
}

// --- Quit -----------------------------------------------------------------

struct CodeRow {
  int code;
  int shownCode;   // the code after Quit's checks
  int exitStatus;  // on the terminal
  std::string comment;
};

const CodeRow kCodes[] = {
    {0, 0, 0, "fine"},
    {1, 1, 1, "wrong"},
    {2, 2, 2, "format"},
    {3, 5, 5, C("Неверный код результата проверки")},
    {4, 5, 5, C("Неверный код результата проверки")},
    {5, 5, 5, "broken test"},
    {6, 6, 6, "partial"},
    {7, 7, 7, "partial"},
    {9, 9, 9, "partial"},
    {127, 127, 127, "partial"},
    {-1, -1, 255, "partial"},
    {-128, -128, 128, "partial"},
};

TEST(Quit, EveryCodeHasItsVerdictOnTheTerminalAndInTheResultFile) {
  for (const CodeRow& row : kCodes) {
    SCOPED_TRACE("code " + std::to_string(row.code));
    const std::string given = row.code == 3 || row.code == 4 ? "dropped" : row.comment;
    Outcome run = Launch(PROBE_EXE, {"quit", std::to_string(row.code), given});
    EXPECT_EQ(run.exitStatus, row.exitStatus);
    EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(row.shownCode, row.comment)));

    Workspace ws;
    std::string result = ws.Path("result.txt");
    run = Launch(PROBE_EXE, {"quit", std::to_string(row.code), given, "-", result});
    std::string written;
    if (row.shownCode == 5) {
      EXPECT_EQ(run.exitStatus, 5);
      EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, row.comment)));
      EXPECT_FALSE(harness::ReadFile(result, written));
    } else {
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_TRUE(ConsoleShows(run.console, ""));
      ASSERT_TRUE(harness::ReadFile(result, written));
      EXPECT_EQ(written, ResultFileBytes(row.shownCode, harness::Description(row.shownCode),
                                         row.comment));
    }
  }
}

TEST(Quit, TheDescriptionsAreTheseBytes) {
  // Spelled out once, so that the expectations above cannot drift with the helper.
  Outcome run = Launch(PROBE_EXE, {"quit", "5", "x"});
  EXPECT_TRUE(ConsoleShows(run.console, "\x1b[91mОШИБКА\a\x1b[39m x \r\n"));
  run = Launch(PROBE_EXE, {"quit", "0", ""});
  EXPECT_TRUE(ConsoleShows(run.console, "\x1b[92mok\x1b[39m  \r\n"));
  run = Launch(PROBE_EXE, {"quit", "7", ""});
  EXPECT_TRUE(ConsoleShows(run.console, "\x1b[93mPC1 Частично верный ответ\x1b[39m  \r\n"));
  // And the bytes that judges and scripts read: code page 866.
  RunOptions detached;
  detached.terminal = false;
  run = Launch(PROBE_EXE, {"quit", "5", "x"}, detached);
  EXPECT_EQ(run.standardError, "\x8E\x98\x88\x81\x8A\x80 x \r\n");
}

TEST(Quit, OkNeedsNothingButBlanksLeftInTheOutput) {
  Workspace ws;
  std::string blanks = ws.Write("blanks.txt", " \t\r\n \r\n");
  std::string extra = ws.Write("extra.txt", "  \n x");
  const std::string extraComment = C("Лишняя информация в выходном файле");
  Outcome run = Launch(PROBE_EXE, {"quit", "0", "c", blanks});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(0, "c")));
  run = Launch(PROBE_EXE, {"quit", "0", "c", extra});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(2, extraComment, /*extraOutput=*/true)));
  run = Launch(PROBE_EXE, {"quit", "0", "c", extra, ws.Path("r.txt")});
  EXPECT_EQ(run.exitStatus, 0);
  std::string written;
  ASSERT_TRUE(harness::ReadFile(ws.Path("r.txt"), written));
  EXPECT_EQ(written, ResultFileBytes(2, harness::Description(2), extraComment));
}

TEST(Quit, LongCommentsLoseTheEndOfTheTerminalLine) {
  for (std::size_t length : {251u, 252u, 253u, 254u, 255u, 300u}) {
    SCOPED_TRACE(length);
    std::string comment(length, 'c');
    Outcome run = Launch(PROBE_EXE, {"quit", "1", comment});
    std::string grey = First255(" " + comment + " \r\n");
    EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(1, First255(comment))));
    // Spelled out, so that the grey part is seen to be cut exactly where the helper says.
    EXPECT_TRUE(ConsoleShows(run.console, "\x1b[91mWA Неверный ответ\x1b[39m" + grey));
    Workspace ws;
    run = Launch(PROBE_EXE, {"quit", "1", comment, "-", ws.Path("r.txt")});
    std::string written;
    ASSERT_TRUE(harness::ReadFile(ws.Path("r.txt"), written));
    EXPECT_EQ(written, ResultFileBytes(1, harness::Description(1), First255(comment)));
  }
}

TEST(Quit, AResultFileThatCannotBeWrittenIsAFailureOnTheTerminal) {
  Workspace ws;
  std::string dir = ws.Path("dir");
  mkdir(dir.c_str(), 0755);
  std::string closing = ws.Path("close-fails.txt");
  // What is at the path afterwards: a device or a directory stays, a file the
  // write made is removed.
  enum Left { Nothing, Device, Directory };
  struct Row {
    std::string path;
    RunOptions options;
    const char* injected = nullptr;  // the failing call
    Left left = Nothing;
    bool anyFile = false;  // the run's first such call fails, on whatever file
  } rows[] = {
      {"/dev/full", {}, nullptr, Device},  // every write fails
      {ws.Path("no/such/dir/r.txt"), {}},  // cannot be created
      {dir, {}, nullptr, Directory},       // names a directory
      // An existing file, written in place: the close or the write reports the error.
      {closing, Inject(closing, "close"), "close"},
      {ws.Path("write-fails.txt"), Inject(ws.Path("write-fails.txt"), "write"), "write"},
      // A new file, made whole under a name of its own: its write or the
      // rename onto its path fails, the run's first of either on any file.
      {ws.Path("rename-fails.txt"), harness::FailingCall("", "rename", 0, "EIO", 1), "rename",
       Nothing, true},
      {ws.Path("new-write-fails.txt"), harness::FailingCall("", "write", 0, "EIO", 1), "write",
       Nothing, true},
  };
  ws.Write("close-fails.txt", "an earlier verdict\r\n");
  ws.Write("write-fails.txt", "an earlier verdict\r\n");
  for (const Row& row : rows) {
    if (row.injected && !harness::CanFail(row.injected)) continue;
    // Wine itself writes before the program does, and its server renames.
    if (harness::UnderWine() && row.anyFile) continue;
    SCOPED_TRACE(row.path);
    Outcome run = Launch(PROBE_EXE, {"quit", "1", "wrong", "-", row.path}, row.options);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(ConsoleShows(
        run.console,
        TerminalBytes(5, C("Невозможно создать файл с результатом проверки ") + row.path)));
    struct stat st;
    const bool exists = stat(row.path.c_str(), &st) == 0;
    EXPECT_EQ(exists, row.left != Nothing);
    if (exists) {
      EXPECT_EQ(S_ISCHR(st.st_mode) ? Device : S_ISDIR(st.st_mode) ? Directory : Nothing, row.left);
    }
    EXPECT_EQ(harness::HiddenFiles(ws.Dir()), "");
  }
}

TEST(Quit, AReadErrorWhileSkippingTheOutputsTailEndsTheRunAsAFailure) {
  NEEDS_FAULTS();
  Workspace ws;
  std::string out = ws.Write("output.txt", std::string(200000, ' ') + "x");
  Outcome run = Launch(PROBE_EXE, {"quit", "0", "c", out, ws.Path("r.txt")}, Inject(out, "read", 1));
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, C("Ошибка чтения файла"))));
  EXPECT_FALSE(harness::Snapshot::Of(ws.Path("r.txt")).exists);
}

TEST(Quit, ControlBytesReachTheTerminalOnlyAsQuestionMarks) {
  // An escape sequence that would clear the screen and forge a green "ok".
  const std::string forged = "\x1b[2J\x1b[92mok\b\b\x07\x7f\x01\x1f\t\r\n.";
  Outcome run = Launch(PROBE_EXE, {"quit", "1", forged});
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(1, "?[2J?[92mok??????\t\r\n.")));
  Workspace ws;
  Launch(PROBE_EXE, {"quit", "1", forged, "-", ws.Path("r.txt")});
  std::string written;
  ASSERT_TRUE(harness::ReadFile(ws.Path("r.txt"), written));
  EXPECT_EQ(written, ResultFileBytes(1, harness::Description(1), forged));
}

TEST(Quit, ContestantBytesInAMessageAreMadeSafeToo) {
  Workspace ws;
  std::string in = ws.Write("input.txt", "10\na\n");
  std::string out = ws.Write("output.txt", "\x1b]0;owned\x07\n");
  std::string ans = ws.Write("answer.txt", "0");
  Outcome run = Launch(CHECKER_EXE, {in, out, ans});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(ConsoleShows(run.console,
                           TerminalBytes(2, C("Вместо \"?]0;owned?\" ожидалось целое число"))));
}

TEST(Streams, ReadingPastTheEndIsTheCheckersFailure) {
  Workspace ws;
  std::string file = ws.Write("data.txt", "12");
  const std::string past = C("Чтение после конца файла");
  struct Row {
    const char* kind;
    std::string comment;
  } rows[] = {{"output", past}, {"input", past + " (" + file + ")"},
              {"answer", past + " (" + file + ")"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    Outcome run = Launch(PROBE_EXE, {"past-end", row.kind, file});
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, row.comment)));
  }
}

// --- The console ----------------------------------------------------------

TEST(Console, WithoutATerminalTheVerdictGoesToStandardErrorWithoutColours) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kInput), out = ws.Write("output.txt", kOutput);
  std::string ans = ws.Write("answer.txt", kAnswer), bad = ws.Write("bad.txt", "1\nab ce\n");
  RunOptions detached;
  detached.terminal = false;
  Outcome run = Launch(CHECKER_EXE, {in, out, ans}, detached);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, PlainBytes(0, ""));
  EXPECT_EQ(run.standardOutput, "");
  run = Launch(CHECKER_EXE, {in, bad, ans}, detached);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, PlainBytes(1, C("Изменился отчет")));
  // A failure: no bell where there is no terminal, but the tone's wait all the same.
  run = Launch(CHECKER_EXE, {in, out, ws.Path("missing")}, detached);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.standardError, PlainBytes(5, C("Отсутствует файл ") + ws.Path("missing")));
  EXPECT_GE(run.seconds, 0.030);
}

// A code page 866 locale made in the workspace (LOCPATH), since no system
// ships one generated; empty, with `why` said, where it cannot be made.
std::string MakeCp866Locale(const Workspace& ws, std::string& why) {
  RunOptions options;
  options.terminal = false;
  Outcome made = Launch("/usr/bin/localedef", {"-i", "ru_RU", "-f", "IBM866",
                                               ws.Path("ru_RU.IBM866")}, options);
  if (made.exitStatus != 0) {
    why = "localedef cannot make ru_RU.IBM866 (Debian's locales package has its sources): " +
          made.standardError;
    return "";
  }
  return ws.Dir();
}

// A terminal is shown the verdict in UTF-8, whatever the locale, unless the
// locale's character set is code page 866 itself: the C locale, a UTF-8
// locale and one that is named but not installed all get UTF-8. Colours
// unless NO_COLOR or TERM=dumb; the bell, the cut at 255 bytes of code page
// 866 and the "?" for control bytes the same in every form.
TEST(Console, ATerminalShowsTheVerdictInUtf8UnlessItsLocaleIsCodePage866) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kInput), out = ws.Write("output.txt", kOutput);
  std::string ans = ws.Write("answer.txt", kAnswer), bad = ws.Write("bad.txt", "1\nab ce\n");
  // Box-drawing bytes take three bytes each in UTF-8; the escape shows as "?".
  const std::string boxes = "\x1b" + std::string(250, '\xB0');
  std::string boxed = ws.Write("boxes.txt", boxes + "\n");
  std::string missing = ws.Path("missing.txt");
  std::string why;
  const std::string locales = MakeCp866Locale(ws, why);
  struct Row {
    const char* what;
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;
    harness::TerminalForm form;
  } rows[] = {
      {"LC_ALL=C.UTF-8", {{"LC_ALL", "C.UTF-8"}}, {}, {}},
      {"LC_ALL=C.utf8", {{"LC_ALL", "C.utf8"}}, {}, {}},
      {"LC_ALL=C", {{"LC_ALL", "C"}}, {}, {}},
      {"LC_ALL=POSIX", {{"LC_ALL", "POSIX"}}, {}, {}},
      {"no locale at all", {}, {"LC_ALL", "LC_CTYPE", "LANG"}, {}},
      {"a UTF-8 locale that is not installed", {{"LANG", "xx_XX.UTF-8"}}, {"LC_ALL"}, {}},
      {"a code page 866 locale that is not installed, by LC_ALL",
       {{"LC_ALL", "ru_RU.CP866"}}, {}, {.utf8 = false}},
      {"a code page 866 locale that is not installed, by LC_CTYPE over LANG",
       {{"LC_CTYPE", "ru_RU.ibm-866"}, {"LANG", "C.UTF-8"}}, {"LC_ALL"}, {.utf8 = false}},
      {"a code page 866 locale that is installed",
       {{"LC_ALL", "ru_RU.IBM866"}, {"LOCPATH", locales}}, {}, {.utf8 = false}},
      {"NO_COLOR", {{"NO_COLOR", "1"}}, {}, {.colours = false}},
      {"an empty NO_COLOR", {{"NO_COLOR", ""}}, {}, {}},
      {"TERM=dumb", {{"TERM", "dumb"}}, {}, {.colours = false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.env.count("LOCPATH") && locales.empty()) {
      if (harness::EveryTestMustRun()) ADD_FAILURE() << why;
      continue;
    }
    RunOptions options;
    options.env = row.env;
    options.unset = row.unset;
    Outcome run = Launch(CHECKER_EXE, {in, bad, ans}, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.console, harness::TerminalLine(1, C("Изменился отчет"), row.form));
    run = Launch(CHECKER_EXE, {in, out, missing}, options);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(run.console, harness::TerminalLine(5, C("Отсутствует файл ") + missing, row.form));
    run = Launch(CHECKER_EXE, {in, boxed, ans}, options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.console, harness::TerminalLine(2, harness::NotANumber(boxes), row.form));
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "");
  }
  // Spelled out once, so that the forms above cannot drift with the helper.
  RunOptions options;
  Outcome run = Launch(CHECKER_EXE, {in, bad, ans}, options);
  EXPECT_EQ(run.console, "\x1b[91mWA Неверный ответ\x1b[39m Изменился отчет \r\n");
  options.env["NO_COLOR"] = "yes";
  run = Launch(CHECKER_EXE, {in, out, missing}, options);
  EXPECT_EQ(run.console, "ОШИБКА\a Отсутствует файл " + missing + " \r\n");
}

// A contestant's bytes 128 to 159 are letters of code page 866, but C1 control
// codes to an 8-bit terminal (155 is CSI, which could rewrite the verdict
// line). In UTF-8 they reach the terminal as the letters alone.
TEST(Console, ContestantBytesReachATerminalOnlyAsTheLettersTheyStandFor) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kInput), ans = ws.Write("answer.txt", kAnswer);
  std::string c1;
  for (int b = 0x80; b <= 0x9F; ++b) c1 += static_cast<char>(b);
  std::string out = ws.Write("output.txt", "\x9B" "2J" + c1 + "\n");
  for (const char* locale : {"C", "C.UTF-8", "xx_XX.ISO-8859-1"}) {
    SCOPED_TRACE(locale);
    RunOptions options;
    options.env["LC_ALL"] = locale;
    Outcome run = Launch(CHECKER_EXE, {in, out, ans}, options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.console, TerminalBytes(2, harness::NotANumber("\x9B" "2J" + c1)));
    EXPECT_NE(run.console.find("Вместо \"Ы2JАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ\""),
              std::string::npos);
    // Decoded as UTF-8, nothing on the screen is a C1 control.
    for (std::size_t i = 0; i < run.console.size();) {
      const auto lead = static_cast<unsigned char>(run.console[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      ASSERT_LE(i + length, run.console.size());
      ASSERT_TRUE(lead < 0x80 || lead >= 0xC2) << "no UTF-8 at byte " << i;
      // U+0080 to U+009F are C2 80 to C2 9F.
      const bool c1 = length == 2 && lead == 0xC2 && static_cast<unsigned char>(run.console[i + 1]) < 0xA0;
      EXPECT_FALSE(c1) << "a C1 control at byte " << i;
      i += length;
    }
  }
}

// Standard error sent elsewhere at a terminal: the line goes where it is
// sent, as code page 866 bytes without colours, and the terminal stays blank.
TEST(Console, StandardErrorRedirectedAtATerminalTakesThePlainLine) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kInput), ans = ws.Write("answer.txt", kAnswer);
  std::string bad = ws.Write("bad.txt", "1\nab ce\n");
  RunOptions options;
  options.terminalStream = 0;
  options.env["LC_ALL"] = "C.UTF-8";
  Outcome run = Launch(CHECKER_EXE, {in, bad, ans}, options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, PlainBytes(1, C("Изменился отчет")));
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.console, "");
  run = Launch(CHECKER_EXE, {in, bad, ws.Path("missing")}, options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.standardError, PlainBytes(5, C("Отсутствует файл ") + ws.Path("missing")));
  EXPECT_EQ(run.console, "");
  // Standard output on the terminal instead: still nothing there.
  options.terminalStream = 1;
  run = Launch(CHECKER_EXE, {in, bad, ans}, options);
  EXPECT_EQ(run.standardError, PlainBytes(1, C("Изменился отчет")));
  EXPECT_EQ(run.console, "");
}

// What judges and scripts read stays in code page 866 whatever the locale:
// standard error without a terminal, and the result file.
TEST(Console, StandardErrorAndTheResultFileStayInCodePage866InAUtf8Locale) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kInput), ans = ws.Write("answer.txt", kAnswer);
  std::string bad = ws.Write("bad.txt", "1\nab ce\n"), result = ws.Path("r.txt");
  RunOptions options;
  options.env["LC_ALL"] = "C.UTF-8";
  Outcome run = Launch(CHECKER_EXE, {in, bad, ans, result}, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(ConsoleShows(run.console, ""));
  std::string written;
  ASSERT_TRUE(harness::ReadFile(result, written));
  EXPECT_EQ(written, ResultFileBytes(1, harness::Description(1), C("Изменился отчет")));
  options.terminal = false;
  run = Launch(CHECKER_EXE, {in, bad, ans}, options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, PlainBytes(1, C("Изменился отчет")));
  run = Launch(CHECKER_EXE, {in, bad, ws.Path("missing.txt")}, options);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.standardError, PlainBytes(5, C("Отсутствует файл ") + ws.Path("missing.txt")));
}

TEST(Console, TheVerdictIsNotOnStandardOutputEvenWhenItIsATerminal) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kInput), out = ws.Write("output.txt", kOutput);
  std::string ans = ws.Write("answer.txt", kAnswer);
  Outcome run = Launch(CHECKER_EXE, {in, out, ans});
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(0, "")));
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "");
}

}  // namespace
