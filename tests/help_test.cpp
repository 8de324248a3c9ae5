// The checker's own command lines: a single --help, -h or --version is
// answered on standard output, and a text that cannot be written whole is a
// failure.
#include <cpuid.h>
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

// The widest implementation this processor runs, asked of it here apart from
// the checker: AVX-512 needs VBMI, VBMI2, F and BW on top of what AVX2 needs.
std::string WidestThisProcessorRuns() {
  unsigned eax, ebx, ecx, edx;
  const bool lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & bit_LZCNT);
  const bool avx2 = lzcnt && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  const bool vbmi = __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ecx & bit_AVX512VBMI) &&
                    (ecx & bit_AVX512VBMI2);
  if (avx2 && vbmi && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
    return "avx512";
  return avx2 ? "avx2" : "sixteen";
}

// --debug names the implementation taken, and the run then judges as it would
// without it: the same verdict line, status and result file.
TEST(Help, DebugNamesTheWidestImplementationAndJudgesAsUsual) {
  const std::string examples = std::string(CHECKER_SOURCE_DIR) + "/examples/";
  const std::vector<std::string> files = {examples + "input.txt", examples + "output.txt",
                                          examples + "answer.txt"};
  const harness::Outcome plain = Checker(files);
  std::vector<std::string> debugged = files;
  debugged.insert(debugged.begin(), "--debug");
  const harness::Outcome run = Checker(debugged);
  EXPECT_EQ(run.exitStatus, plain.exitStatus);
  EXPECT_EQ(run.standardError,
            kName + ": implementation " + WidestThisProcessorRuns() + "\n" + plain.standardError);
  EXPECT_EQ(run.standardOutput, plain.standardOutput);
  // With "--" after it, and a result file, too: the same verdict there.
  const harness::Workspace dir;
  std::vector<std::string> toPlainFile = files;
  toPlainFile.push_back(dir.Path("plain"));
  EXPECT_EQ(Checker(toPlainFile).exitStatus, 0);
  debugged.insert(debugged.begin() + 1, "--");
  debugged.push_back(dir.Path("debugged"));
  const harness::Outcome toFile = Checker(debugged);
  EXPECT_EQ(toFile.exitStatus, 0);
  EXPECT_EQ(toFile.standardError, kName + ": implementation " + WidestThisProcessorRuns() + "\n");
  std::string plainVerdict, debuggedVerdict;
  ASSERT_TRUE(harness::ReadFile(dir.Path("plain"), plainVerdict));
  ASSERT_TRUE(harness::ReadFile(dir.Path("debugged"), debuggedVerdict));
  EXPECT_EQ(debuggedVerdict, plainVerdict);
  EXPECT_FALSE(plainVerdict.empty());
}

// Any other use of the flags is the checker's command line, judged by its count.
TEST(Help, AFlagAmongOtherArgumentsIsNoRequestForHelp) {
  const harness::Outcome run = Checker({"--help", "x", "y"});
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput.find("Usage: "), std::string::npos);
}

}  // namespace
