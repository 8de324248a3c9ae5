// What each verdict looks like from outside, and a runner that judges one case
// both ways a judge can ask for it: on the terminal, and with a result file.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness.h"

namespace harness {

/// Code page 866 bytes of a UTF-8 text (shorthand for the tables).
inline std::string C(std::string_view utf8) { return Cp866(utf8); }

/// The first 255 bytes, as every composed message keeps.
inline std::string First255(std::string_view s) { return std::string(s.substr(0, 255)); }

/// A text as the console must show it: every byte below 32 but tab, LF and CR,
/// and byte 127, as "?".
std::string ConsoleSafe(std::string_view text);

/// The description a code shows, "ok" when the output had nothing left over.
std::string Description(int code);

/// How a terminal is shown a verdict line.
struct TerminalForm {
  bool utf8 = true;          ///< UTF-8, as every locale but a code page 866 one gets
  bool colours = true;       ///< colour sequences, unless NO_COLOR, or TERM unset or dumb
  bool extraOutput = false;  ///< code 0 turned into a presentation error
};

/// The terminal bytes of a verdict: the description in its colour (a bell after
/// a failure), then the comment made console-safe, framed by spaces and ended
/// by CR LF, in the terminal's own colour.
std::string TerminalLine(int code, std::string_view comment, const TerminalForm& form);

/// TerminalLine in the usual form: UTF-8 and coloured.
/// `extraOutput` is code 0 turned into a presentation error.
std::string TerminalBytes(int code, std::string_view comment, bool extraOutput = false);

/// The same line where the console is no terminal: no colours, no bell.
std::string PlainBytes(int code, std::string_view comment, bool extraOutput = false);

/// Whether the terminal got `expected`, the Linux terminal's bytes of a verdict:
/// those very bytes, or under Wine, whose console draws the line its own way,
/// bytes that show the same screen.
testing::AssertionResult ConsoleShows(const std::string& console, const std::string& expected);

/// The three lines of a result file.
std::string ResultFileBytes(int code, std::string_view description, std::string_view comment);

/// One test of the checker: the three files and the verdict expected. In the
/// comment, {in}, {out} and {ans} stand for the paths of the files.
struct Case {
  const char* name;
  std::string input, output, answer;
  int code;  // 0, 1, 2 or 5
  std::string comment;
};

/// Names a case in test reports.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

/// Runs the checker on `c` in a fresh workspace, on a terminal, once with three
/// arguments and once with a result file, and checks every byte the checker
/// shows or writes, the exit status, silence on the standard streams and that
/// the three files are unchanged. A failure must remove an earlier verdict
/// that the runner leaves at the result path.
void ExpectJudged(const Case& c, const RunOptions& options = {});

/// The same for files already in place; `comment` is final (no placeholders).
void ExpectJudgedFiles(const std::string& input, const std::string& output,
                       const std::string& answer, int code, const std::string& comment,
                       const std::string& resultPath, const RunOptions& options = {},
                       const std::string& checker = CHECKER_EXE);

/// gtest names for table rows.
std::string CaseName(const char* name);

}  // namespace harness
