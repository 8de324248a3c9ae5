// Replays the fuzzing seeds and the saved corpus: each input must get one of
// the defined verdicts, shown as a well-formed console line, and leave the
// files it was judged with unchanged. Under the asan preset this is the
// sanitizers' replay of everything the fuzzer kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/verdicts.h"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = CHECKER_SOURCE_DIR;

// The terminal line of `code`: its description, then the comment line in the
// terminal's own colour, which is a space, the console-safe comment, a space
// and CR LF, cut at 255 bytes of code page 866 and shown in UTF-8.
void ExpectWellFormedLine(int code, const std::string& console) {
  const std::string grey = "\x1b[39m";
  std::size_t start = console.find(grey);
  ASSERT_NE(start, std::string::npos) << console;
  std::string head = console.substr(0, start);
  std::string line = harness::Cp866(console.substr(start + grey.size()));
  // An output with more after its report is a presentation error in the same colour.
  std::string expectedHead = harness::TerminalBytes(code, "");
  EXPECT_EQ(head, expectedHead.substr(0, expectedHead.find(grey)));
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line[0], ' ');
  EXPECT_LE(line.size(), 255u);
  if (line.size() < 255) {
    ASSERT_GE(line.size(), 3u);
    EXPECT_EQ(line.substr(line.size() - 3), " \r\n");
  }
  EXPECT_EQ(line, harness::ConsoleSafe(line));
}

struct Target {
  const char* name;
  int fuzzed;  // which of input, output, answer the corpus replaces
};

TEST(FuzzCorpus, EveryInputGetsADefinedVerdictAndChangesNoFile) {
  const std::string fixed[3] = {kRoot + "/examples/input.txt", kRoot + "/examples/output.txt",
                                kRoot + "/examples/answer.txt"};
  std::size_t replayed = 0;
  for (const Target& target : {Target{"input", 0}, Target{"output", 1}, Target{"answer", 2}}) {
    for (const char* kind : {"seeds", "corpus"}) {
      const fs::path dir = kRoot + "/fuzz/" + kind + "/" + target.name;
      if (!fs::is_directory(dir)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        std::string files[3] = {fixed[0], fixed[1], fixed[2]};
        files[target.fuzzed] = entry.path().string();
        harness::Snapshot before[3] = {harness::Snapshot::Of(files[0]),
                                       harness::Snapshot::Of(files[1]),
                                       harness::Snapshot::Of(files[2])};
        harness::Outcome run = harness::Launch(CHECKER_EXE, {files[0], files[1], files[2]});
        ++replayed;
        EXPECT_EQ(run.signal, 0);
        EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 1 || run.exitStatus == 2 ||
                    run.exitStatus == 5)
            << "exit status " << run.exitStatus;
        ExpectWellFormedLine(run.exitStatus, run.console);
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(run.standardError, "");
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(harness::Snapshot::Of(files[i]) == before[i]);
      }
    }
  }
  EXPECT_GT(replayed, 0u) << "no fuzzing seeds found under " << kRoot << "/fuzz";
}

}  // namespace
