// The framework seen from outside: the command line, the three streams and
// their faults, every result code of Quit, and where the verdict goes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/messages.h"
#include "tests/support/fixtures.h"
#include "tests/verdicts.h"

namespace {

using harness::C;
using harness::ConsoleShows;
using harness::First255;
using harness::Launch;
using harness::Outcome;
using harness::PlainBytes;
using harness::ResultFileBytes;
using harness::RunOptions;
using harness::TerminalBytes;
using harness::Workspace;

const std::string kSynopsis = " <input file> <output file> <answer file> [<result file>]";
using harness::kUsage;

// A valid test: the files every stream case starts from.
const char* const kInput = support::kValidInput.c_str();
const char* const kOutput = support::kValidOutput.c_str();
const char* const kAnswer = support::kValidAnswer.c_str();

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
    {"checker", 6, "checker"},  // more files than the run ever takes
    {"checker", 9, "checker"},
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

// --- The command line ------------------------------------------------------

// The files of a directory, to show that a run made or removed none.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A first argument that begins with "-" and names no file is an option the
// checker does not know, and a help or version among other arguments is no
// request for it: a line that names it, then the usage, as for a wrong count,
// and nothing opened, made or removed, whatever follows it (once, the fourth
// argument was taken for a result file and removed when the run failed).
TEST(CommandLine, AnUnknownOptionShowsTheUsageAndTouchesNoFile) {
  Workspace ws;
  RunOptions inWorkspace;
  inWorkspace.directory = ws.Dir();
  const std::string files[] = {ws.Write("in", kInput), ws.Write("out", kOutput),
                               ws.Write("ans", ResultFileBytes(0, "ok", ""))};
  // The usage as it shows under the program's name here, Windows' included.
  const Outcome usage = Launch(CHECKER_EXE, {}, inWorkspace);
  ASSERT_EQ(usage.exitStatus, 5);
  const std::vector<std::string> before = Listing(ws.Dir());
  const std::string alone = "\" is taken alone, with no other argument";
  const std::pair<std::string, std::string> options[] = {
      {"-h", "\"-h" + alone},
      {"--help", "\"--help" + alone},
      {"--version", "\"--version" + alone},
      {"--verbose", "unknown option \"--verbose\""},
      {"-x", "unknown option \"-x\""},
      {"-x\x7f", "unknown option \"-x?\""},      // DEL shown as any control byte is
      {"-x\x1f y", "unknown option \"-x? y\""},  // the last control byte, and a space
      {"-", "unknown option \"-\""},
  };
  for (const auto& [option, named] : options) {
    const std::string line = "\x1b[39mlayout-checker: " + named + "\r\n";
    for (const std::vector<std::string>& rest :
         {std::vector<std::string>{"in", "out", "ans"}, std::vector<std::string>{"in", "out"}}) {
      std::vector<std::string> args = {option};
      args.insert(args.end(), rest.begin(), rest.end());
      SCOPED_TRACE(option + " and " + std::to_string(rest.size()) + " files");
      harness::Snapshot snapshots[3];
      for (int i = 0; i < 3; ++i) snapshots[i] = harness::Snapshot::Of(files[i]);
      const Outcome run = Launch(CHECKER_EXE, args, inWorkspace);
      EXPECT_EQ(run.exitStatus, 5);
      EXPECT_TRUE(ConsoleShows(run.console, line + usage.console));
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(harness::Snapshot::Of(files[i]) == snapshots[i]);
      EXPECT_EQ(Listing(ws.Dir()), before);
    }
  }
}

// "--" ends the options: the run judges as it would without it. A file whose
// name begins with "-" is judged after "--", as "./-name", or by its own name.
TEST(CommandLine, TwoDashesEndTheOptionsAndAFileMayBeginWithADash) {
  Workspace ws;
  RunOptions inWorkspace;
  inWorkspace.directory = ws.Dir();
  ws.Write("in", kInput), ws.Write("-in", kInput), ws.Write("out", kOutput);
  ws.Write("bad", "1\nab ce\n"), ws.Write("ans", kAnswer);
  struct Row {
    std::vector<std::string> args;
    int code;
    std::string comment;
  } rows[] = {
      {{"--", "in", "out", "ans"}, 0, ""},
      {{"--", "in", "bad", "ans"}, 1, harness::kChanged},
      {{"--", "-in", "out", "ans"}, 0, ""},
      {{"./-in", "out", "ans"}, 0, ""},
      {{"-in", "bad", "ans"}, 1, harness::kChanged},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    Outcome run = Launch(CHECKER_EXE, row.args, inWorkspace);
    EXPECT_EQ(run.exitStatus, row.code);
    EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(row.code, row.comment)));
    // And with a result file after them.
    std::vector<std::string> args = row.args;
    args.push_back("res");
    run = Launch(CHECKER_EXE, args, inWorkspace);
    EXPECT_EQ(run.exitStatus, 0);
    std::string written;
    EXPECT_TRUE(harness::ReadFile(ws.Path("res"), written));
    EXPECT_EQ(written, ResultFileBytes(row.code, harness::Description(row.code), row.comment));
  }
}

// An empty fourth argument (a script's unset variable) is a result file that
// cannot be created, never a run without one.
TEST(CommandLine, AnEmptyResultNameIsAResultFileThatCannotBeCreated) {
  Workspace ws;
  RunOptions inWorkspace;
  inWorkspace.directory = ws.Dir();
  ws.Write("in", kInput), ws.Write("out", kOutput), ws.Write("ans", kAnswer);
  const std::vector<std::string> before = Listing(ws.Dir());
  const Outcome run = Launch(CHECKER_EXE, {"in", "out", "ans", ""}, inWorkspace);
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, harness::kNoResult)));
  EXPECT_EQ(Listing(ws.Dir()), before);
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
  EXPECT_EQ(symlink(loop.c_str(), loop.c_str()), 0);  // a link to itself never resolves
  EXPECT_EQ(symlink(ws.Path("nowhere").c_str(), ws.Path("dangling").c_str()), 0);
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
    // One that is there and will not open says so, as the output's does.
    const std::string missing =
        (name.absent ? harness::kMissing : harness::kOpenFailed) + name.path;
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
    harness::ExpectJudgedFiles(files[0], files[1], files[2], 5, C("Ошибка открытия файла ") + file,
                               ws.Path("r"), Inject(file, "%fstat"));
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
  harness::ExpectJudgedFiles(in, missing, ans, 2,
                             First255(C("Отсутствует файл ") + First255(missing)), result);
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
      EXPECT_EQ(written,
                ResultFileBytes(row.shownCode, harness::Description(row.shownCode), row.comment));
    }
  }
}

TEST(Quit, TheDescriptionsAreTheseBytes) {
  // Spelled out once, so that the expectations above cannot drift with the helper.
  Outcome run = Launch(PROBE_EXE, {"quit", "5", "x"});
  EXPECT_TRUE(ConsoleShows(run.console, "\x1b[31mОШИБКА\a\x1b[39m x \r\n"));
  run = Launch(PROBE_EXE, {"quit", "0", ""});
  EXPECT_TRUE(ConsoleShows(run.console, "\x1b[32mok\x1b[39m  \r\n"));
  run = Launch(PROBE_EXE, {"quit", "7", ""});
  EXPECT_TRUE(ConsoleShows(run.console, "\x1b[31mPC1 Частично верный ответ\x1b[39m  \r\n"));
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
    EXPECT_TRUE(ConsoleShows(run.console, "\x1b[31mWA Неверный ответ\x1b[39m" + grey));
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
  Outcome run =
      Launch(PROBE_EXE, {"quit", "0", "c", out, ws.Path("r.txt")}, Inject(out, "read", 1));
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, C("Ошибка чтения файла"))));
  EXPECT_FALSE(harness::Snapshot::Of(ws.Path("r.txt")).exists);
}

TEST(Streams, ReadingPastTheEndIsTheCheckersFailure) {
  Workspace ws;
  std::string file = ws.Write("data.txt", "12");
  const std::string past = C("Чтение после конца файла");
  struct Row {
    const char* kind;
    std::string comment;
  } rows[] = {
      {"output", past}, {"input", past + " (" + file + ")"}, {"answer", past + " (" + file + ")"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    Outcome run = Launch(PROBE_EXE, {"past-end", row.kind, file});
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, row.comment)));
  }
}

}  // namespace
