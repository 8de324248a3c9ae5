// The check judged in memory, as the fuzzer runs it, against the checker
// itself: the same exit status, console bytes and result file for the decoded
// seeds and for the faults of start-up; and each run unmarked by the one before.
#include "fuzz/in_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/framework.h"
#include "fuzz/pairs.h"
#include "platform/in_memory.h"
#include "tests/harness.h"
#include "tests/judged_alike.h"
#include "tests/messages.h"

namespace {

using checker::Implementation;
using checker::in_memory::Judge;
using checker::in_memory::Judgement;
// Not "Test", which gtest's test bodies take for their own.
using TestFiles = checker::in_memory::Test;

struct Files {
  const char* name;
  harness::ThreeFiles files;
};

// The checker on the files, without a terminal (the line goes to standard
// error), then with a result file; the in-memory run must show the same.
void ExpectTheChecker(const Files& f) {
  SCOPED_TRACE(f.name);
  for (const bool resultFile : {false, true}) {
    const Judgement judged = harness::ExpectJudgedAlike(
        CHECKER_EXE, f.files, checker::WidestImplementation(), resultFile);
    EXPECT_EQ(judged.tone, judged.code == checker::Fail);
  }
}

TEST(InMemory, JudgesTheDecodedSeedsAsTheCheckerDoes) {
  int verdicts[6] = {};
  for (const auto& [name, bytes] : checker::pairs::Seeds()) {
    const auto pair =
        checker::pairs::Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // The checker reads whole buffers from a file; short reads, refills placed
    // at will and pipes are the in-memory runs' own, and so is the input's name.
    if (!pair.ReadWhole() || pair.inputName != "input.txt") continue;
    ExpectTheChecker({name.c_str(), {pair.input, pair.output, pair.answer}});
    const int code =
        Judge(TestFiles(pair.input, pair.output, pair.answer), Implementation::ByteByByte)
            .exitStatus;
    if (code >= 0 && code < 6) ++verdicts[code];
  }
  // The seeds reach every verdict, so the comparison covers every way a run ends.
  EXPECT_GT(verdicts[0], 10);
  EXPECT_GT(verdicts[1], 10);
  EXPECT_GT(verdicts[2], 0);
  EXPECT_GT(verdicts[5], 0);
}

TEST(InMemory, JudgesTheFaultsOfStartUpAsTheCheckerDoes) {
  const Files cases[] = {
      {"missing output", {"80\r\nword\r\n", "", "0\r\n", true}},
      // The jury's files are judged first, even when the output is missing.
      {"missing output and an empty answer", {"80\r\nword\r\n", "", "", true}},
      {"missing output and a malformed width", {"8x0\r\nword\r\n", "", "0\r\n", true}},
      {"empty answer", {"80\r\nword\r\n", "0\r\nword\r\n", ""}},
      {"malformed width", {"8x0\r\nword\r\n", "0\r\nword\r\n", "0\r\n"}},
      {"stated value above the jury's", {"80\r\nword\r\n", "5\r\nword\r\n", "3\r\n"}},
      {"a word more in the output", {"80\r\na b\r\n", "1\r\na b\r\nc", "1\r\n"}},
  };
  for (const Files& f : cases) ExpectTheChecker(f);
}

// A start with no arguments at all, not even the program's own path, which
// Linux now passes on as one empty one and other systems as none: the usage,
// with no name, as for an empty one.
TEST(InMemory, AStartWithNoArgumentsAtAllShowsTheUsageWithoutAName) {
  const checker::platform::in_memory::Files none;
  checker::platform::in_memory::Load(none);
  checker::run.Reset();
  int status = -1;
  try {
    checker::StartUp(0, nullptr, checker::DeliverToConsoleOrFile);
  } catch (const checker::platform::in_memory::ProcessExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 5);
  EXPECT_EQ(
      checker::platform::in_memory::Captured().console,
      harness::PlainBytes(5, harness::kUsage + "\r\n <input file> <output file> <answer file> "
                                               "[<result file>]"));
  checker::run.Reset();
}

// The judgements are compared fact for fact: a difference in any of them shows.
TEST(InMemory, JudgementsDifferInEachFactTheyHold) {
  Judgement judged;
  judged.facts.output = 7;
  judged.facts.input = 6;
  judged.facts.outputText = checker::ShortString("cx");
  judged.facts.inputText = checker::ShortString("cd");
  judged.facts.stated = 1;
  judged.facts.measured = 2;
  judged.facts.jury = 3;
  judged.facts.length = 9;
  judged.facts.text = checker::ShortString("1.5");
  judged.facts.testFile = checker::ShortString("in");
  std::vector<Judgement> others(11, judged);
  others[0].facts.output = 8;
  others[1].facts.input = -1;
  others[2].facts.outputText.reset();
  others[3].facts.inputText = checker::ShortString("ce");
  others[4].facts.limit = 9;
  others[5].facts.text = checker::ShortString();
  others[6].facts.testFile = checker::ShortString("ans");
  others[7].facts.stated.reset();
  others[8].facts.measured = 3;
  others[9].facts.jury = 2;
  others[10].facts.length = 8;
  for (const Judgement& other : others) EXPECT_NE(other, judged);
  EXPECT_EQ(Judgement(judged), judged);
}

TEST(InMemory, EachRunStartsAfreshWhateverTheOneBeforeLeft) {
  const std::string input = "10\r\naa bb cc\r\n", output = "1\r\naa bb\r\ncc\r\n", answer = "1\r\n";
  const TestFiles ok(input, output, answer);
  const Judgement first = Judge(ok, Implementation::ByteByByte);
  ASSERT_EQ(first.exitStatus, 0);
  // A failure leaves the streams open, a presentation error stops mid-number,
  // a long report leaves the buffers full, a short read size, a result file.
  std::string longReport = "80\r\n", longOutput = "0";
  for (int i = 0; i < 40000; ++i) {
    longReport += "word ";
    longOutput += "\nword";
  }
  TestFiles toFile(input, output, answer);
  toFile.resultName = "result.txt";
  const TestFiles others[] = {
      TestFiles(input, "0\r\naa bb\r\ncc\r\n", answer),
      TestFiles(input, "2x\r\naa", answer),
      TestFiles(longReport, longOutput, "0"),
      TestFiles(input, output, answer, 3),
      toFile,
  };
  for (const Implementation implementation : checker::kImplementations) {
    if (!checker::Runs(implementation)) continue;
    for (const TestFiles& other : others) {
      Judge(other, implementation);
      EXPECT_EQ(Judge(ok, implementation), first) << checker::NameOf(implementation);
    }
  }
}

// A reset run forgets the delivery the last one began with: its verdict goes
// the checker's own way again, to the console, not to the last run's taker.
TEST(InMemory, AResetRunDeliversItsVerdictTheCheckersOwnWay) {
  static int taken = 0;
  const checker::platform::in_memory::Files none;
  checker::platform::in_memory::Load(none);
  checker::run.Begin([](checker::Verdict&, const checker::Run&) {
    ++taken;
    return 3;
  });
  checker::run.Reset();
  int status = -1;
  try {
    checker::run.Quit(checker::Ok, checker::messages::kOwnWords, "whole");
  } catch (const checker::platform::in_memory::ProcessExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(status, 0);
  EXPECT_NE(checker::platform::in_memory::Captured().console.find("whole"), std::string::npos);
  checker::run.Reset();
}

// A reset forgets everything else a run left too: its open streams, its
// names, its leave to read at the end, and the facts of its fault.
TEST(InMemory, AResetForgetsEverythingTheRunLeft) {
  checker::platform::in_memory::Files files;
  files.names[0] = "in";
  files.contents[0] = "10\nab\n";
  checker::platform::in_memory::Load(files);
  checker::Run& run = checker::run;
  for (checker::InStream* stream : {&run.inputFile, &run.outputFile, &run.answerFile}) {
    stream->Open("in", checker::StreamKind::Input);
    ASSERT_TRUE(stream->IsOpen());
  }
  run.resultFileName = checker::FileName("result");
  run.judgedFiles[0] = "in";
  run.allowReadAtEof = true;
  run.facts.output = 3;
  run.Reset();
  for (const checker::InStream* stream : {&run.inputFile, &run.outputFile, &run.answerFile})
    EXPECT_FALSE(stream->IsOpen());
  EXPECT_FALSE(run.resultFileName.given);
  EXPECT_TRUE(run.resultFileName.Empty());
  EXPECT_STREQ(run.judgedFiles[0], "");
  EXPECT_FALSE(run.allowReadAtEof);
  EXPECT_EQ(run.facts, checker::Facts());
}

}  // namespace
