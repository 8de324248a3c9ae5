// The input stream in the checker's own process, where a run may follow
// another (the in-memory judge, the tests): every opening starts afresh, a
// close gives its descriptor back, and the token reader skips what it is told to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "framework/framework.h"
#include "tests/harness.h"

namespace {

using checker::StreamKind;

// How many descriptors the process holds.
int Held() {
  int held = 0;
  for (int fd = 0; fd < 4096; ++fd) held += fcntl(fd, F_GETFD) != -1;
  return held;
}

class InStreamOpenings : public testing::Test {
 protected:
  void TearDown() override { checker::run.Reset(); }
  harness::Workspace ws;
};

TEST_F(InStreamOpenings, EachStartsAfreshWhateverTheLastLeft) {
  checker::InStream& output = checker::run.outputFile;
  const std::string numbers = ws.Write("numbers", "  12 34\n");
  output.Open(numbers.c_str(), StreamKind::Output);
  EXPECT_EQ(output.TokenOffset(), -1);
  EXPECT_EQ(output.ReadInt32(), 12);
  EXPECT_EQ(output.TokenOffset(), 2);
  output.Close();
  output.Open(numbers.c_str(), StreamKind::Output);
  EXPECT_EQ(output.TokenOffset(), -1) << "the last opening's token";
  EXPECT_EQ(output.ReadInt32(), 12);
  output.Close();
  // An output that is not there is empty, whatever was read before, and
  // absent until its close, and no longer after.
  output.Open(ws.Path("missing").c_str(), StreamKind::Output);
  EXPECT_TRUE(output.AtEof());
  EXPECT_TRUE(output.Absent());
  EXPECT_FALSE(output.IsOpen());
  output.Close();
  EXPECT_FALSE(output.Absent());
  output.Open(numbers.c_str(), StreamKind::Output);
  EXPECT_FALSE(output.Absent());
  EXPECT_TRUE(output.IsOpen());
  EXPECT_EQ(output.ReadInt32(), 12);
}

// Nothing an opening held stays held after its close, nor while an output
// found to be the jury's own file reads as absent.
TEST_F(InStreamOpenings, GiveBackEveryDescriptorTheyTook) {
  const std::string answer = ws.Write("answer", "0\n");
  ASSERT_EQ(link(answer.c_str(), ws.Path("answer again").c_str()), 0);
  const int before = Held();
  checker::run.inputFile.Open(ws.Write("input", "10\nab\n").c_str(), StreamKind::Input);
  checker::run.inputFile.Close();
  EXPECT_EQ(Held(), before);
  checker::run.answerFile.Open(answer.c_str(), StreamKind::Answer);
  const int withTheAnswer = Held();
  const checker::InStream* const jury[] = {&checker::run.answerFile};
  checker::run.outputFile.Open(ws.Path("answer again").c_str(), StreamKind::Output, jury);
  EXPECT_TRUE(checker::run.outputFile.Absent());
  EXPECT_EQ(Held(), withTheAnswer);
  checker::run.answerFile.Close();
  checker::run.outputFile.Close();
  EXPECT_EQ(Held(), before);
}

TEST_F(InStreamOpenings, ReadATokenAfterWhatTheyAreToldToSkip) {
  checker::InStream& input = checker::run.inputFile;
  input.Open(ws.Write("words", " \t ab,cd").c_str(), StreamKind::Input);
  EXPECT_EQ(input.ReadToken(checker::Blanks, checker::CharSet{','}).View(), "ab");
  EXPECT_EQ(input.CurChar(), ',');
  EXPECT_EQ(input.ReadToken(checker::CharSet{','}, checker::Blanks).View(), "cd");
  EXPECT_TRUE(input.AtEof());
}

}  // namespace
