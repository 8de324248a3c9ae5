// The checker's own command lines: a single --help, -h or --version is
// answered on standard output, and a text that cannot be written whole is a
// failure.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

const std::string kName = std::string(CHECKER_EXE).substr(std::string(CHECKER_EXE).rfind('/') + 1);

harness::Outcome Checker(const std::vector<std::string>& args, const std::string& redirect = "") {
  harness::RunOptions options;
  options.terminal = false;
  if (!redirect.empty()) options.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >" + redirect};
  return harness::Launch(CHECKER_EXE, args, options);
}

TEST(Help, IsShownOnStandardOutputForHelpAndH) {
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const harness::Outcome run = Checker({flag});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput.rfind("Usage: " + kName +
                                           " <input file> <output file> <answer file> [<result "
                                           "file>]\n",
                                       0),
              0u)
        << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("  --version    show the name and version\n"),
              std::string::npos);
    EXPECT_EQ(run.standardError, "");
  }
}

TEST(Help, TheVersionIsTheNameAndItsNumber) {
  const harness::Outcome run = Checker({"--version"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(std::regex_match(run.standardOutput, std::regex(kName + " [0-9]+(\\.[0-9]+)*\n")))
      << run.standardOutput;
  EXPECT_EQ(run.standardError, "");
}

// A full disk under standard output: the text is not whole, so the run fails.
TEST(Help, ATextThatCannotBeWrittenIsAFailure) {
  for (const char* flag : {"--help", "--version"}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(Checker({flag}, "/dev/full").exitStatus, 5);
  }
}

// Any other use of the flags is the checker's command line, judged by its count.
TEST(Help, AFlagAmongOtherArgumentsIsNoRequestForHelp) {
  const harness::Outcome run = Checker({"--help", "x", "y"});
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput.find("Usage: "), std::string::npos);
}

}  // namespace
