// The console: standard error, wherever it is sent; what a terminal is shown
// (UTF-8 unless the locale is code page 866, colours unless asked for none);
// the bytes of the files shown only as what they stand for; and the console
// closed, too small, or sounding its tone when a signal comes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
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
using harness::PlainBytes;
using harness::ResultFileBytes;
using harness::RunOptions;
using harness::TerminalBytes;
using harness::Workspace;

// A valid test, and the output with one word changed.
struct Files {
  Workspace ws;
  std::string in = ws.Write("input.txt", support::kValidInput);
  std::string out = ws.Write("output.txt", support::kValidOutput);
  std::string bad = ws.Write("bad.txt", support::Replace(support::kValidOutput, "cd", "ce"));
  std::string ans = ws.Write("answer.txt", support::kValidAnswer);
  std::string missing = ws.Path("missing.txt"), result = ws.Path("result.txt");
};

// Wherever standard error goes, the line goes there: on a terminal in colour
// and UTF-8, anywhere else as the code page 866 bytes that judges and scripts
// parse, whatever the locale. Standard output never has it; a result file,
// whatever the locale, holds code page 866.
TEST(Console, TheLineGoesToStandardErrorWhereverItIsSent) {
  Files f;
  struct Row {
    const char* where;
    bool terminal;
    int terminalStream;
    const char* locale;
  } rows[] = {
      {"standard error on a terminal", true, 2, "C.UTF-8"},
      {"no terminal", false, 2, "C"},
      {"no terminal, in a UTF-8 locale", false, 2, "C.UTF-8"},
      {"standard error sent to a file at a terminal", true, 0, "C.UTF-8"},
      {"standard output on a terminal, standard error in a file", true, 1, "C"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    RunOptions options;
    options.terminal = row.terminal;
    options.terminalStream = row.terminalStream;
    options.env["LC_ALL"] = row.locale;
    const bool onTheTerminal = row.terminal && row.terminalStream == 2;
    struct Run {
      std::vector<std::string> args;
      int code;
      std::string comment;
    } runs[] = {
        {{f.in, f.out, f.ans}, 0, ""},
        {{f.in, f.bad, f.ans}, 1, C("Изменился отчет")},
        {{f.in, f.out, f.missing}, 5, C("Отсутствует файл ") + f.missing},
    };
    for (const Run& run : runs) {
      Outcome outcome = Launch(CHECKER_EXE, run.args, options);
      EXPECT_EQ(outcome.exitStatus, run.code);
      // Windows' Beep is the machine's tone, not standard error's: Wine rings it
      // on the terminal that standard output stands on.
      const bool beeps = harness::UnderWine() && run.code == 5 && row.terminalStream == 1;
      const std::string shown = onTheTerminal ? TerminalBytes(run.code, run.comment)
                                : beeps       ? "\a"
                                              : "";
      EXPECT_TRUE(ConsoleShows(outcome.console, shown));
      EXPECT_EQ(outcome.standardError, onTheTerminal ? "" : PlainBytes(run.code, run.comment));
      EXPECT_EQ(outcome.standardOutput, "");
      // A failure: a bell only on a terminal, but the tone's wait all the same.
      if (run.code == 5) {
        EXPECT_GE(outcome.seconds, 0.030);
      }
    }
    Outcome outcome = Launch(CHECKER_EXE, {f.in, f.bad, f.ans, f.result}, options);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_TRUE(ConsoleShows(outcome.console, ""));
    EXPECT_EQ(outcome.standardError, "");
    std::string written;
    ASSERT_TRUE(harness::ReadFile(f.result, written));
    EXPECT_EQ(written, ResultFileBytes(1, harness::Description(1), C("Изменился отчет")));
  }
}

// A code page 866 locale made in the workspace (LOCPATH), since no system
// ships one generated; empty, with `why` said, where it cannot be made.
std::string MakeCp866Locale(const Workspace& ws, std::string& why) {
  RunOptions options;
  options.terminal = false;
  Outcome made = Launch("/usr/bin/localedef",
                        {"-i", "ru_RU", "-f", "IBM866", ws.Path("ru_RU.IBM866")}, options);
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
// unless NO_COLOR is set and not empty, or TERM is unset or dumb; the bell,
// the cut at 255 bytes of code page 866 and the "?" for control bytes the
// same in every form.
TEST(Console, ATerminalShowsTheVerdictInUtf8UnlessItsLocaleIsCodePage866) {
  Files f;
  // Box-drawing bytes take three bytes each in UTF-8; the escape shows as "?".
  const std::string boxes = "\x1b" + std::string(250, '\xB0');
  std::string boxed = f.ws.Write("boxes.txt", boxes + "\n");
  std::string why;
  const std::string locales = MakeCp866Locale(f.ws, why);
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
       {{"LC_ALL", "ru_RU.CP866"}},
       {},
       {.utf8 = false}},
      {"a code page 866 locale that is not installed, by LC_CTYPE over LANG",
       {{"LC_CTYPE", "ru_RU.ibm-866"}, {"LANG", "C.UTF-8"}},
       {"LC_ALL"},
       {.utf8 = false}},
      {"a code page 866 locale that is installed",
       {{"LC_ALL", "ru_RU.IBM866"}, {"LOCPATH", locales}},
       {},
       {.utf8 = false}},
      {"NO_COLOR", {{"NO_COLOR", "1"}}, {}, {.colours = false}},
      {"an empty NO_COLOR", {{"NO_COLOR", ""}}, {}, {}},
      {"TERM=dumb", {{"TERM", "dumb"}}, {}, {.colours = false}},
      {"no TERM at all", {}, {"TERM"}, {.colours = false}},
      {"TERM=linux, the text console", {{"TERM", "linux"}}, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.env.count("LOCPATH") && locales.empty()) {
      // This row alone cannot run here: said, and a failure where every test must run.
      if (harness::EveryTestMustRun()) ADD_FAILURE() << why;
      std::printf("row not run (%s): %s\n", row.what, why.c_str());
      continue;
    }
    RunOptions options;
    options.env = row.env;
    options.unset = row.unset;
    Outcome run = Launch(CHECKER_EXE, {f.in, f.bad, f.ans}, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.console, harness::TerminalLine(1, C("Изменился отчет"), row.form));
    run = Launch(CHECKER_EXE, {f.in, f.out, f.missing}, options);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(run.console, harness::TerminalLine(5, C("Отсутствует файл ") + f.missing, row.form));
    run = Launch(CHECKER_EXE, {f.in, boxed, f.ans}, options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.console, harness::TerminalLine(2, harness::NotANumber(boxes), row.form));
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "");
  }
  // Spelled out once, so that the forms above cannot drift with the helper.
  RunOptions options;
  Outcome run = Launch(CHECKER_EXE, {f.in, f.bad, f.ans}, options);
  EXPECT_EQ(run.console, "\x1b[31mWA Неверный ответ\x1b[39m Изменился отчет \r\n");
  options.env["NO_COLOR"] = "yes";
  run = Launch(CHECKER_EXE, {f.in, f.out, f.missing}, options);
  EXPECT_EQ(run.console, "ОШИБКА\a Отсутствует файл " + f.missing + " \r\n");
}

// Bytes of the files can reach the comment: the contestant's token, the names
// of the files, or a check's own comment. On a terminal, controls could
// rewrite or forge the verdict line, so they reach it only as "?"; a result
// file keeps the bytes as they are.
TEST(Console, BytesFromTheFilesReachTheTerminalOnlyAsQuestionMarks) {
  Files f;
  // An escape sequence that would clear the screen and forge a green "ok".
  const std::string forged = "\x1b[2J\x1b[92mok\b\b\x07\x7f\x01\x1f\t\r\n.";
  Outcome run = Launch(PROBE_EXE, {"quit", "1", forged});
  EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(1, "?[2J?[92mok??????\t\r\n.")));
  Launch(PROBE_EXE, {"quit", "1", forged, "-", f.result});
  std::string written;
  ASSERT_TRUE(harness::ReadFile(f.result, written));
  EXPECT_EQ(written, ResultFileBytes(1, harness::Description(1), forged));

  // The output's token, and the name of an output that is missing.
  const std::string token = "\x1b]0;owned\x07";
  const std::string titled = f.ws.Write("titled.txt", token + "\n");
  const std::string empty = f.ws.Write("one-word.txt", "10\na\n"),
                    zero = f.ws.Write("zero.txt", "0");
  run = Launch(CHECKER_EXE, {empty, titled, zero});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(ConsoleShows(run.console,
                           TerminalBytes(2, C("Вместо \"?]0;owned?\" ожидалось целое число"))));
  harness::ExpectJudgedFiles(empty, titled, zero, 2, harness::NotANumber(token), f.result);
  const std::string named = f.ws.Path("\x1b[2J\x1b[92mok\x07\x08");  // missing
  harness::ExpectJudgedFiles(f.in, named, f.ans, 2, harness::kMissing + named, f.result);
}

// Every byte but NUL in a comment: the C0 controls but tab, CR and LF, and
// DEL, reach the console as "?", and every other byte as itself; the result
// file keeps them all.
TEST(Console, EachControlByteAndNoOtherReachesTheConsoleAsAQuestionMark) {
  Files f;
  std::string every, shown;
  for (int b = 1; b < 256; ++b) {
    every += static_cast<char>(b);
    const bool control = (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F;
    shown += control ? '?' : static_cast<char>(b);
  }
  RunOptions options;
  options.terminal = false;
  Outcome run = Launch(PROBE_EXE, {"quit", "1", every}, options);
  EXPECT_EQ(run.standardError, PlainBytes(1, shown));
  run = Launch(PROBE_EXE, {"quit", "1", every, "-", f.result}, options);
  std::string written;
  ASSERT_TRUE(harness::ReadFile(f.result, written));
  EXPECT_EQ(written, ResultFileBytes(1, harness::Description(1), every));
}

// A contestant's bytes 128 to 159 are letters of code page 866, but C1 control
// codes to an 8-bit terminal (155 is CSI, which could rewrite the verdict
// line). In UTF-8 they reach the terminal as the letters alone.
TEST(Console, ContestantBytesReachATerminalOnlyAsTheLettersTheyStandFor) {
  Files f;
  std::string c1;
  for (int b = 0x80; b <= 0x9F; ++b) c1 += static_cast<char>(b);
  std::string out = f.ws.Write("c1.txt",
                               "\x9B"
                               "2J" +
                                   c1 + "\n");
  for (const char* locale : {"C", "C.UTF-8", "xx_XX.ISO-8859-1"}) {
    SCOPED_TRACE(locale);
    RunOptions options;
    options.env["LC_ALL"] = locale;
    Outcome run = Launch(CHECKER_EXE, {f.in, out, f.ans}, options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.console, TerminalBytes(2, harness::NotANumber("\x9B"
                                                                "2J" +
                                                                c1)));
    EXPECT_NE(run.console.find("Вместо \"Ы2JАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ\""),
              std::string::npos);
    // Decoded as UTF-8, nothing on the screen is a C1 control.
    for (std::size_t i = 0; i < run.console.size();) {
      const auto lead = static_cast<unsigned char>(run.console[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      ASSERT_LE(i + length, run.console.size());
      ASSERT_TRUE(lead < 0x80 || lead >= 0xC2) << "no UTF-8 at byte " << i;
      // U+0080 to U+009F are C2 80 to C2 9F.
      const bool control =
          length == 2 && lead == 0xC2 && static_cast<unsigned char>(run.console[i + 1]) < 0xA0;
      EXPECT_FALSE(control) << "a C1 control at byte " << i;
      i += length;
    }
  }
}

// A console verdict on a standard error that is a file over the size limit
// keeps its exit status: the write fails, the checker is not killed.
TEST(Console, StandardErrorOverTheFileSizeLimitKeepsTheExitStatus) {
  Files f;
  RunOptions options = harness::SizeLimited(10);
  options.terminal = false;
  Outcome run = Launch(CHECKER_EXE, {f.in, f.bad, f.ans}, options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, PlainBytes(1, harness::kChanged).substr(0, 10));
}

// Standard error is the console: closed, it shows nothing, but the exit
// status tells the verdict, the result file is written, and the files, which
// would otherwise be opened on descriptors 0 to 2, stay as they were.
TEST(Console, ClosedStandardStreamsChangeNoFile) {
  Files f;
  const std::string files[4] = {f.in, f.out, f.bad, f.ans};
  harness::Snapshot before[4];
  for (int i = 0; i < 4; ++i) before[i] = harness::Snapshot::Of(files[i]);
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "with a terminal" : "without a terminal");
    RunOptions closed;
    closed.closeStandardStreams = true;
    closed.terminal = terminal;
    Outcome run = Launch(CHECKER_EXE, {f.in, f.bad, f.ans}, closed);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.console, "");
    run = Launch(CHECKER_EXE, {f.in, f.out, f.missing}, closed);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(run.console, "");
    run = Launch(CHECKER_EXE, {f.in, f.bad, f.ans, f.result}, closed);
    EXPECT_EQ(run.exitStatus, 0);
    std::string written;
    ASSERT_TRUE(harness::ReadFile(f.result, written));
    EXPECT_EQ(written, ResultFileBytes(1, harness::Description(1), harness::kChanged));
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(harness::Snapshot::Of(files[i]) == before[i]) << files[i];
  }
}

// The tone of a failure is silenced before a signal that came during it ends
// the run. The test's terminal has no speaker: strace makes the speaker's
// calls succeed and sends the signal as the tone's wait begins.
TEST(Console, ASignalDuringTheToneActsOnlyOnceTheSpeakerIsSilent) {
  NEEDS_FAULTS();
  Files f;
  const std::string log = f.ws.Path("calls.log");
  for (const harness::Signal& signal : harness::kCatchableSignals) {
    SCOPED_TRACE(signal.name);
    RunOptions options =
        harness::Traced({"trace=ioctl,nanosleep,clock_nanosleep", "inject=ioctl:retval=0",
                         std::string("inject=nanosleep,clock_nanosleep:signal=") + signal.name},
                        log);
    Outcome run = Launch(CHECKER_EXE, {f.in, f.out, f.missing}, options);
    EXPECT_EQ(run.signal, signal.number);
    std::string calls;
    ASSERT_TRUE(harness::ReadFile(log, calls));
    const std::size_t on = calls.find("KIOCSOUND, "), off = calls.find("KIOCSOUND, 0 ");
    const std::size_t end = calls.find(std::string("+++ killed by ") + signal.name);
    ASSERT_NE(on, std::string::npos) << calls;
    EXPECT_LT(on, off) << calls;
    EXPECT_NE(off, std::string::npos) << calls;
    EXPECT_LT(off, end) << calls;
  }
}

}  // namespace
