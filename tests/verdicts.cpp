// Expected verdict bytes and the two-way case runner.
#include "tests/verdicts.h"

#include <unistd.h>

#include <cstdio>

#include "tests/screen.h"
#include "tests/support/fixtures.h"

namespace harness {

namespace {

// The palette's green for ok, its red for every other verdict.
const char* Sgr(int code) { return code == 0 ? "\x1b[32m" : "\x1b[31m"; }

}  // namespace

// The texts are returned as code page 866 bytes, the form that result files and plain output are
// compared in.
std::string Description(int code) {
  switch (code) {
    case 0:
      return "ok";
    case 1:
      return C("WA Неверный ответ");
    case 2:
      return C("PE Неверный формат вывода");
    case 5:
      return C("ОШИБКА");
    case 6:
      return C("PC Частично верный ответ");
    default:
      // Partial credit above 6 shows its distance from 6, so 7 gives "PC1" and 25 gives "PC19"; 6
      // itself has no number.
      return "PC" + std::to_string(code - 6) + C(" Частично верный ответ");
  }
}

// Works on code page 866 bytes, one for each character, so it must run before any conversion to
// UTF-8; the length stays the same.
std::string ConsoleSafe(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    // Where char is signed, bytes from 128 up are negative and would pass the test for being below
    // 32, turning Cyrillic letters into "?".
    unsigned char b = static_cast<unsigned char>(c);
    if ((b < 32 && b != 9 && b != 10 && b != 13) || b == 127) c = '?';
  }
  return safe;
}

// The grey part: the comment framed by spaces and CR LF, cut at 255 bytes.
std::string CommentLine(std::string_view comment) {
  // The frame takes 4 of the 255 bytes and is added before the cut. A comment of 251 bytes just
  // fits, one of 252 loses the final LF, and one of 255 loses the whole ending and its own last
  // byte.
  std::string line(" ");
  line.append(comment).append(" \r\n");
  return ConsoleSafe(First255(line));
}

std::string TerminalBytes(int code, std::string_view comment, bool extraOutput) {
  return TerminalLine(code, comment, {.extraOutput = extraOutput});
}

std::string TerminalLine(int code, std::string_view comment, const TerminalForm& form) {
  // Extra output borrows the words and the colour of code 2, but the bell below still depends on
  // the code passed in.
  const std::string description = form.extraOutput ? Description(2) : Description(code);
  // Conversion comes last, after the cut at 255, so the limit counts characters and not their
  // longer UTF-8 forms.
  auto text = [&](const std::string& cp866) { return form.utf8 ? Utf8OfCp866(cp866) : cp866; };
  std::string bytes = form.colours ? Sgr(form.extraOutput ? 2 : code) : "";
  bytes.append(text(description));
  // The bell follows the description, before the colour is reset, and is sent even when colours
  // are off.
  if (code == 5) bytes.append("\a");
  // The comment in the terminal's own colour, which also leaves it so.
  if (form.colours) bytes.append("\x1b[39m");
  return bytes.append(text(CommentLine(comment)));
}

// Stays in code page 866, with no conversion.
std::string PlainBytes(int code, std::string_view comment, bool extraOutput) {
  return (extraOutput ? Description(2) : Description(code)).append(CommentLine(comment));
}

testing::AssertionResult ConsoleShows(const std::string& console, const std::string& expected) {
  if (!UnderWine()) {
    if (console == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the terminal got " << testing::PrintToString(console)
                                       << "\n  instead of " << testing::PrintToString(expected);
  }
  // Both byte strings are drawn as screens and the screens compared, so different sequences with
  // the same visible result pass.
  const std::string difference =
      Difference(Draw(console, TextEncoding::Utf8), Draw(expected, TextEncoding::Utf8));
  if (difference.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << difference << "\n  the terminal got " << testing::PrintToString(console)
         << "\n  which should show " << testing::PrintToString(expected);
}

// The comment goes in as given, neither made console-safe nor cut, so a caller must pass it in its
// final form.
std::string ResultFileBytes(int code, std::string_view description, std::string_view comment) {
  return ".Result Number = " + std::to_string(code) +
         "\r\n.Result Description = " + std::string(description) +
         "\r\n.Check Comments = " + std::string(comment) + "\r\n";
}

void ExpectJudgedFiles(const std::string& input, const std::string& output,
                       const std::string& answer, int code, const std::string& comment,
                       const std::string& resultPath, const RunOptions& options,
                       const std::string& checker) {
  // Taken before either run, so the comparison at the end covers both of them.
  Snapshot before[3] = {Snapshot::Of(input), Snapshot::Of(output), Snapshot::Of(answer)};

  {
    SCOPED_TRACE("on the terminal");
    Outcome run = Launch(checker, {input, output, answer}, options);
    ASSERT_FALSE(run.timedOut) << "the checker hung";
    EXPECT_EQ(run.exitStatus, code);
    EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(code, comment)));
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "");
  }
  SCOPED_TRACE("with a result file");
  // A failure must not leave an earlier run's verdict there either.
  unlink(resultPath.c_str());
  // With an old "ok" verdict planted, the file's absence afterwards shows that the checker removed
  // it, not merely that it wrote none. For other codes the path starts empty, so a file found
  // there is this run's.
  if (code == 5) {
    FILE* stale = std::fopen(resultPath.c_str(), "wb");
    ASSERT_TRUE(stale != nullptr) << resultPath;
    std::fputs(".Result Number = 0\r\n.Result Description = ok\r\n.Check Comments = \r\n", stale);
    std::fclose(stale);
  }
  Outcome run = Launch(checker, {input, output, answer, resultPath}, options);
  ASSERT_FALSE(run.timedOut) << "the checker hung";
  std::string written;
  bool exists = ReadFile(resultPath, written);
  if (code == 5) {
    // A failure always goes to the terminal and leaves no result file.
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(ConsoleShows(run.console, TerminalBytes(5, comment)));
    EXPECT_FALSE(exists);
  } else {
    // With a result file the exit status is 0 whatever the verdict: code 1 exits with 1 in the
    // terminal run, but here it appears only in the file.
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(ConsoleShows(run.console, ""));
    EXPECT_TRUE(exists);
    EXPECT_EQ(written, ResultFileBytes(code, Description(code), comment));
  }
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "");

  Snapshot after[3] = {Snapshot::Of(input), Snapshot::Of(output), Snapshot::Of(answer)};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(before[i] == after[i]) << "file " << i << " changed";
}

void ExpectJudged(const Case& c, const RunOptions& options) {
  Workspace ws;
  std::string in = ws.Write("input.txt", c.input);
  std::string out = ws.Write("output.txt", c.output);
  std::string ans = ws.Write("answer.txt", c.answer);
  using support::Replace;
  // The paths exist only once the workspace does, so table rows carry placeholders that are filled
  // in here.
  std::string comment =
      Replace(Replace(Replace(c.comment, "{in}", in), "{out}", out), "{ans}", ans);
  ExpectJudgedFiles(in, out, ans, c.code, comment, ws.Path("result.txt"), options);
}

std::string CaseName(const char* name) {
  std::string s;
  // gtest accepts only ASCII letters, digits and underscores in these names, and they must be
  // unique: "a b" and "a-b" would both become "a_b". The cast is needed because isalnum is
  // undefined for negative values.
  for (const char* p = name; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return s;
}

}  // namespace harness
