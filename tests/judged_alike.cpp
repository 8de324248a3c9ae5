// The program and the in-memory judge on the same files.
#include "tests/judged_alike.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/harness.h"

namespace harness {

checker::in_memory::Judgement ExpectJudgedAlike(const std::string& program, const ThreeFiles& files,
                                                checker::Implementation implementation,
                                                bool resultFile) {
  Workspace ws;
  checker::in_memory::Test test(files.input, files.output, files.answer);
  // The judge gets the very paths the program gets as arguments, so a file name shown by either
  // one reads the same in both.
  test.inputName = ws.Write("in", files.input);
  test.outputName = files.outputMissing ? ws.Path("missing") : ws.Write("out", files.output);
  // Index 1 is the output, between input and answer; the flag must agree with the path chosen
  // above, which nothing writes when the output is missing.
  test.exists[1] = !files.outputMissing;
  test.answerName = ws.Write("ans", files.answer);
  std::vector<std::string> args = {test.inputName, test.outputName, test.answerName};
  if (resultFile) args.push_back(test.resultName = ws.Path("result"));

  const checker::in_memory::Judgement judged = checker::in_memory::Judge(test, implementation);
  RunOptions noTerminal;
  noTerminal.terminal = false;
  const Outcome run = Launch(program, args, noTerminal);
  // EXPECT rather than ASSERT: this function returns a value, and one mismatch still lets the
  // later comparisons report theirs.
  EXPECT_EQ(run.exitStatus, judged.exitStatus);
  EXPECT_EQ(run.standardError, judged.console);
  EXPECT_EQ(run.standardOutput, "");
  std::string written;
  // Checked even when `resultFile` is false, so the two must also agree that no file was written.
  EXPECT_EQ(ReadFile(ws.Path("result"), written), judged.resultWritten);
  EXPECT_EQ(written, judged.resultFile);
  return judged;
}

}  // namespace harness
