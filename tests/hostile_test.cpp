// Hostile input and faults: whatever the three files hold, whatever kind of
// file they are and however the storage fails, the checker ends in its one
// defined verdict and changes none of the files it reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/in_stream.h"
#include "tests/messages.h"
#include "tests/support/fixtures.h"
#include "tests/verdicts.h"

namespace {

using namespace harness;  // the messages and helpers of tests/messages.h

// A valid test: what each case starts from before it spoils one file.
const std::string& kIn = support::kValidInput;
const std::string& kOut = support::kValidOutput;
const std::string& kAns = support::kValidAnswer;

// The start of an ELF file, then more binary: one token up to the space.
const std::string kElf =
    B("\x7f"
      "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\xc0\x1f\x8b\x08");
const std::string kGarbage = kElf + B(" \xff\xfe\0\x1b[0m\t\x80\x1a\x01\n");

const Case kContentCases[] = {
    {"binary garbage as the output", kIn, kGarbage, kAns, 2, NotANumber(kElf)},
    {"binary garbage as the input", kGarbage, kOut, kAns, 5, NotANumber(kElf) + " ({in})"},
    {"binary garbage as the answer", kIn, kOut, kGarbage, 5, NotANumber(kElf) + " ({ans})"},
    {"binary garbage after the stated value", kIn, "1\n" + kGarbage, kAns, 1, kChanged},
    {"every byte but the blanks and 26 is a word byte", "255\n" + support::WordBytes() + "\n",
     "0\n" + support::WordBytes() + "\n", "0", 0, ""},
    // The console shows its control bytes as "?"; the result file keeps them all.
    {"every token byte in the stated value", kIn, support::WordBytes() + "\n", kAns, 2,
     NotANumber(support::WordBytes())},
    {"control bytes in the jury's value", kIn, kOut, "\x1b[2J\x08\x7f\x07", 5,
     NotANumber("\x1b[2J\x08\x7f\x07") + " ({ans})"},
    {"a NUL byte inside the stated value", kIn,
     B("1\0"
       "2\nab cd\n"),
     kAns, 2,
     NotANumber(B("1\0"
                  "2"))},
    {"a NUL byte inside the width",
     B("1\0"
       "0\nab cd\n"),
     kOut, kAns, 5,
     NotANumber(B("1\0"
                  "0")) +
         " ({in})"},
    {"a NUL byte inside the jury's value", kIn, kOut, B("1\0"), 5,
     NotANumber(B("1\0")) + " ({ans})"},
    {"a NUL byte after the jury's value is never read", kIn, kOut, B("1 \0"), 0, ""},
    {"a byte 26 first in the output", kIn, "\x1a" + kOut, kAns, 2, kNoNumber},
    {"a byte 26 first in the input", "\x1a" + kIn, kOut, kAns, 5, kNoNumber + " ({in})"},
    {"a byte 26 first in the answer", kIn, kOut, "\x1a" + kAns, 5, kNoNumber + " ({ans})"},
    {"a byte 26 inside the stated value ends the output", kIn,
     "1\x1a"
     "2\nab cd\n",
     kAns, 1, kShorter},
    {"a byte 26 inside the width ends the input",
     "1\x1a"
     "0\nab cd\n",
     kOut, kAns, 1, kLonger},
    {"a byte 26 inside the jury's value ends it", kIn, kOut,
     "1\x1a"
     "5",
     0, ""},
    {"a byte 26 inside a word of the output", kIn,
     "1\nab c\x1a"
     "d\n",
     kAns, 1, kChanged},
    {"a byte 26 last in each file", kIn + "\x1a", kOut + "\x1a", kAns + "\x1a", 0, ""},
    {"CR-only line ends in the input and the output", "10\rab cd\r", "1\rab cd\r", kAns, 0, ""},
    {"a width of 255 bytes", Repeat("0", 254) + "9\nab cd\n", kOut, kAns, 0, ""},
    {"a width of 256 bytes", Repeat("0", 255) + "9\nab cd\n", kOut, kAns, 5, kTooLong + " ({in})"},
    {"a stated value of 255 bytes", kIn, Repeat("0", 254) + "1\nab cd\n", kAns, 0, ""},
    {"a jury's value of 255 bytes", kIn, kOut, Repeat("0", 254) + "1", 0, ""},
    {"a jury's value of 256 bytes", kIn, kOut, Repeat("0", 255) + "1", 5, kTooLong + " ({ans})"},
    {"a jury's value of 255 nines", kIn, kOut, Repeat("9", 255), 5,
     NotANumber(Repeat("9", 255))},  // the name no longer fits after the cut comment
};

// Gaps of 1290, 92, 25, 6, 4, 3 and 3 spaces: their cubes sum to 2147483647.
std::string LargestLayout(std::string_view stated, int lastGap = 3) {
  const int gaps[] = {1290, 92, 25, 6, 4, 3, lastGap};
  std::string out = std::string(stated) + "\na";
  for (int i = 0; i < 7; ++i)
    out += std::string(static_cast<std::size_t>(gaps[i]), ' ') + "bcdefgh"[i];
  return out + "\n";
}
const std::string kEightWords = "32767\na b c d e f g h\n";

// Numbers at and just past every limit, in each file.
const Case kLimitCases[] = {
    {"stated -2147483648", kIn, "-2147483648\nab cd\n", kAns, 1, kBadSum},
    {"stated -2147483649", kIn, "-2147483649\nab cd\n", kAns, 2, NotANumber("-2147483649")},
    {"stated $80000000 is -2147483648", kIn, "$80000000\nab cd\n", kAns, 1, kBadSum},
    {"stated -$80000000 is -2147483648", kIn, "-$80000000\nab cd\n", kAns, 1, kBadSum},
    {"stated $FFFFFFFF is -1", kIn, "$FFFFFFFF\nab cd\n", "-1", 1, kBadSum},
    {"stated $100000000", kIn, "$100000000\nab cd\n", kAns, 2, NotANumber("$100000000")},
    {"stated 99999999999", kIn, "99999999999\nab cd\n", kAns, 2, NotANumber("99999999999")},
    {"stated 2147483647 and measured so", kEightWords, LargestLayout("2147483647"), "2147483647", 0,
     ""},
    {"stated $7FFFFFFF and measured so", kEightWords, LargestLayout("$7FFFFFFF"), "$7FFFFFFF", 0,
     ""},
    {"a layout measuring past 2147483647", kEightWords, LargestLayout("2147483647", 4),
     "2147483647", 1, kBadSum},
    {"width -32769", "-32769\nab cd\n", kOut, kAns, 5, kInteger + " ({in})"},
    {"width $7FFF", "$7FFF\nab cd\n", kOut, kAns, 0, ""},
    {"width $8000 is 32768", "$8000\nab cd\n", kOut, kAns, 5, kInteger + " ({in})"},
    {"width $FFFF is 65535", "$FFFF\nab cd\n", kOut, kAns, 5, kInteger + " ({in})"},
    {"width $FFFF8000 is -32768", "$FFFF8000\nab cd\n", kOut, kAns, 1, kLongLine},
    {"width -$8000 is -32768", "-$8000\nab cd\n", kOut, kAns, 1, kLongLine},
    {"width 2147483648", "2147483648\nab cd\n", kOut, kAns, 5,
     NotANumber("2147483648") + " ({in})"},
    {"width -2147483648", "-2147483648\nab cd\n", kOut, kAns, 5, kInteger + " ({in})"},
    {"width 0 allows empty lines only", "0\n", "0\n\r\n", "0", 0, ""},
    {"jury 2147483648", kIn, kOut, "2147483648", 5, NotANumber("2147483648") + " ({ans})"},
    {"jury -2147483648", kIn, "0\nab cd\n", "-2147483648", 1, Above("0", "-2147483648")},
    {"jury -2147483649", kIn, kOut, "-2147483649", 5, NotANumber("-2147483649") + " ({ans})"},
    {"jury $100000000", kIn, kOut, "$100000000", 5, NotANumber("$100000000") + " ({ans})"},
    {"jury $80000000 is -2147483648", kIn, "-2147483648\nab cd\n", "$80000000", 1, kBadSum},
};

// Long runs: no count may wrap. 10^21 taken modulo 2^32 is -559939584, and a
// line of 10000002 taken modulo 2^16 as a signed count is negative, so
// wrapping counts would pass the first layout. Built when the test runs, so
// that the 40 MB are not held by every process the tests fork.
TEST(LongRuns, NoCountWraps) {
  const std::size_t kTenMillion = 10'000'000;
  const Case cases[] = {
      {"10 million spaces wrap neither the cube nor the line", "32767\na b\n",
       "-559939584\na" + std::string(kTenMillion, ' ') + "b\n", "-559939584", 1, kLongLine},
      {"10 million spaces in the input are only skipped",
       "5\na" + std::string(kTenMillion, ' ') + "b\n", "1\na b\n", "1", 0, ""},
      {"10 million blanks before the stated value count nothing", kIn,
       std::string(kTenMillion, ' ') + kOut, kAns, 0, ""},
      {"5 million one-space lines add up", "1\na\n",
       "5000000\na\n" + Repeat(" \n", kTenMillion / 2), "5000000", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::ExpectJudged(c);
  }
}

// A byte 26 on, before and after the read buffer's boundary, and files that
// end exactly there, in each file; a lost, doubled or ignored byte changes the
// verdict.
std::vector<Case> BoundaryCases() {
  static std::deque<std::string> names;
  std::vector<Case> cases;
  auto add = [&](std::string name, std::string in, std::string out, std::string ans) {
    names.push_back(std::move(name));
    cases.push_back({names.back().c_str(), std::move(in), std::move(out), std::move(ans), 0, ""});
  };
  const std::string in = "10\nab\n", out = "0\nab\n", ans = "0";
  // `head`, then line breaks up to `offset`, then `tail`.
  auto padded = [](std::string head, std::size_t offset, std::string_view tail) {
    return head.append(offset - head.size(), '\n').append(tail);
  };
  constexpr std::size_t kBuffer = checker::InStream::kBufferSize;
  for (std::size_t at : {kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1, 2 * kBuffer}) {
    const std::string where = " at offset " + std::to_string(at);
    add("a byte 26 in the output" + where, in,
        padded("0", at - 2,
               "ab\x1a"
               "cd\n"),
        ans);
    add("a byte 26 in the input" + where,
        padded("10", at - 2,
               "ab\x1a"
               "cd\n"),
        out, ans);
    add("a byte 26 in the answer" + where, in, out,
        padded("", at - 1,
               "0\x1a"
               "5"));
  }
  for (std::size_t size : {kBuffer, kBuffer + 1, 2 * kBuffer}) {
    const std::string where = " ends at " + std::to_string(size);
    add("the output" + where, in, padded("0", size - 2, "ab"), ans);
    add("the input" + where, padded("10", size - 2, "ab"), out, ans);
    add("the answer" + where, in, out, padded("", size - 1, "0"));
  }
  return cases;
}

class Contents : public testing::TestWithParam<Case> {};
TEST_P(Contents, Judges) { harness::ExpectJudged(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Hostile, Contents, testing::ValuesIn(kContentCases),
                         [](const auto& info) { return harness::CaseName(info.param.name); });

class Limits : public testing::TestWithParam<Case> {};
TEST_P(Limits, Judges) { harness::ExpectJudged(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Hostile, Limits, testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return harness::CaseName(info.param.name); });

class BufferBoundary : public testing::TestWithParam<Case> {};
TEST_P(BufferBoundary, Judges) { harness::ExpectJudged(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Hostile, BufferBoundary, testing::ValuesIn(BoundaryCases()),
                         [](const auto& info) { return harness::CaseName(info.param.name); });

// --- Huge sparse files: the verdict comes early, so they must be fast -------

// Writes `prefix` and extends the file to `size` bytes with a hole (zeros).
bool WriteSparse(const std::string& path, const std::string& prefix, long long size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, prefix.data(), prefix.size()) == static_cast<ssize_t>(prefix.size()) &&
            ftruncate(fd, size) == 0;
  close(fd);
  return ok;
}

struct SparseRow {
  const char* name;
  int file;  // 0 input, 1 output, 2 answer
  std::string prefix;
  long long size;
  int code;
  std::string comment;  // "{file}" stands for the sparse file's path
};

const long long kGiB = 1LL << 30;
const SparseRow kSparseRows[] = {
    {"a 1 GiB stated value", 1, "", kGiB, 2, kTooLong},
    {"a 1 GiB word in the output", 1, "1\nab ", kGiB, 2, kTooLong},
    {"a 1 GiB width", 0, "", kGiB, 5, kTooLong + " ({file})"},
    {"a 1 GiB word in the input", 0, "10\nab ", kGiB, 5, kTooLong + " ({file})"},
    {"a 1 GiB jury's value", 2, "", kGiB, 5, kTooLong + " ({file})"},
    {"an answer of 5 GiB", 2, "1\n", 5 * kGiB, 0, ""},
    // 4 GiB and 3 bytes: a 32-bit size would wrap to 3.
    {"an output of 4 GiB and 3 bytes", 1, "1\nab cd\n", 4 * kGiB + 3, 1, kLonger},
    {"an input of 5 GiB", 0, "10\nab cd\n", 5 * kGiB, 5, kTooLong + " ({file})"},
};

// The read calls the checker makes on `path` while it judges `args`, counted by strace.
int ReadsOf(const std::string& path, const std::vector<std::string>& args, const Workspace& ws) {
  const std::string log = ws.Path("reads.log");
  RunOptions options = harness::TracingCalls(path, "read", log);
  options.terminal = false;
  harness::Launch(CHECKER_EXE, args, options);
  std::string calls;
  harness::ReadFile(log, calls);
  int reads = 0;
  for (std::size_t at = 0; (at = calls.find("read(", at)) != std::string::npos; ++at) ++reads;
  return reads;
}

TEST(HugeFiles, AreJudgedFromTheirFirstBytes) {
  for (const SparseRow& row : kSparseRows) {
    SCOPED_TRACE(row.name);
    Workspace ws;
    std::string paths[3] = {ws.Write("input.txt", kIn), ws.Write("output.txt", kOut),
                            ws.Write("answer.txt", kAns)};
    if (!WriteSparse(paths[row.file], row.prefix, row.size))
      SKIP_OR_FAIL("this file system cannot hold a sparse file of " + std::to_string(row.size) +
                   " bytes");
    std::string comment = row.comment;
    if (auto at = comment.find("{file}"); at != std::string::npos)
      comment.replace(at, 6, paths[row.file]);
    ExpectJudgedFiles(paths[0], paths[1], paths[2], row.code, comment, ws.Path("result.txt"));
    // Judged from its first buffers: a few reads of the huge file, never thousands.
    if (harness::CanFailCalls()) {
      const int reads = ReadsOf(paths[row.file], {paths[0], paths[1], paths[2]}, ws);
      EXPECT_GE(reads, 1);
      EXPECT_LE(reads, 16);
    }
  }
}

// --- Files that are no ordinary readable file -----------------------------

TEST(Files, FilesTheCheckerMayNotReadAsAnOrdinaryUser) {
  std::string why;
  if (!harness::CanRunAsOrdinaryUser(why)) SKIP_OR_FAIL(why);
  Workspace ws;
  std::string paths[3] = {ws.Write("input.txt", kIn), ws.Write("output.txt", kOut),
                          ws.Write("answer.txt", kAns)};
  std::string results = ws.Path("results");
  mkdir(results.c_str(), 0777);
  chmod(results.c_str(), 0777);
  RunOptions options;
  options.uid = harness::kOrdinaryUser;
  std::string checker = harness::RunnableCopy(ws, CHECKER_EXE);
  struct Row {
    int file;
    int code;
    std::string comment;
  } rows[] = {
      // A test whose files the checker may not read is broken; they are
      // there, so none is missing, and the output is no contestant's missing file.
      {0, 5, kOpenFailed + paths[0]},
      {1, 5, kOpenFailed + paths[1]},
      {2, 5, kOpenFailed + paths[2]},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(paths[row.file]);
    chmod(paths[row.file].c_str(), 0);
    ExpectJudgedFiles(paths[0], paths[1], paths[2], row.code, row.comment, results + "/r.txt",
                      options, checker);
    chmod(paths[row.file].c_str(), 0644);
  }
}

TEST(Files, DevicesInPlaceOfFiles) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns);
  struct Row {
    std::string in, out, ans;
    int code;
    std::string comment;
  } rows[] = {
      // An endless file: the 256th byte of its first token ends the run.
      {"/dev/zero", out, ans, 5, kTooLong + " (/dev/zero)"},  {in, "/dev/zero", ans, 2, kTooLong},
      {in, out, "/dev/zero", 5, kTooLong + " (/dev/zero)"},   {in, "/dev/null", ans, 2, kNoNumber},
      {"/dev/null", out, ans, 5, kNoNumber + " (/dev/null)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in + " " + row.out + " " + row.ans);
    ExpectJudgedFiles(row.in, row.out, row.ans, row.code, row.comment, ws.Path("r.txt"));
  }
}

// A contestant's program can leave a named pipe where its output should be;
// with no writer left it must read as empty, not block the checker for ever.
TEST(Files, ANamedPipeWithoutAWriterReadsAsEmpty) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns), pipe = ws.Path("pipe");
  if (mkfifo(pipe.c_str(), 0644) != 0) SKIP_OR_FAIL("cannot make a named pipe here");
  RunOptions options;
  options.timeoutSeconds = 10;
  ExpectJudgedFiles(in, pipe, ans, 2, kNoNumber, ws.Path("r.txt"), options);
  ExpectJudgedFiles(pipe, out, ans, 5, kNoNumber + " (" + pipe + ")", ws.Path("r.txt"), options);
}

// With no descriptor left, a file is there all the same: the checker's
// failure, neither a test's missing file nor the contestant's. The files are
// opened input, answer, output, each taking the one descriptor left to it
// beyond the standard streams and those before. The loader of a sanitized
// build needs a descriptor before the input's open, so that one is refused by
// strace instead.
TEST(Files, NoDescriptorLeftIsTheCheckersFailureForEveryFile) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns), result = ws.Path("r.txt");
  auto limited = [](const char* limit) {
    RunOptions options;
    options.wrapper = {"prlimit", limit};
    // The leak checker of a sanitized build needs descriptors of its own at the exit.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
    return options;
  };
  std::vector<std::pair<std::string, RunOptions>> rows = {{ans, limited("--nofile=4")},
                                                          {out, limited("--nofile=5")}};
  if (harness::CanFail("openat"))
    rows.insert(rows.begin(), {in, harness::FailingCall(in, "openat", 0, "EMFILE")});
  for (auto& [file, options] : rows) {
    options.terminal = false;
    for (bool withResult : {false, true}) {
      SCOPED_TRACE(file + (withResult ? ", with a result file" : ", on the console"));
      std::vector<std::string> args = {in, out, ans};
      if (withResult) args.push_back(result);
      harness::Outcome run = harness::Launch(CHECKER_EXE, args, options);
      EXPECT_EQ(run.exitStatus, 5);
      EXPECT_EQ(run.standardError, PlainBytes(5, kOpenFailed + file));
      EXPECT_FALSE(harness::Snapshot::Of(result).exists);
    }
  }
}

TEST(Files, AFileThatFailsToReadForRealIsAFailureInEveryRole) {
  if (access("/proc/self/mem", R_OK) != 0) SKIP_OR_FAIL("no /proc/self/mem to fail a read");
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns);
  // Opens and measures fine; reading it at offset 0 fails with EIO.
  ExpectJudgedFiles("/proc/self/mem", out, ans, 5, kReadError + " (/proc/self/mem)", ws.Path("r"));
  ExpectJudgedFiles(in, "/proc/self/mem", ans, 5, kReadError, ws.Path("r"));
  ExpectJudgedFiles(in, out, "/proc/self/mem", 5, kReadError + " (/proc/self/mem)", ws.Path("r"));
}

TEST(Files, AReadErrorAfterSeveralBuffersOfTheAnswer) {
  NEEDS_FAULTS();
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", std::string(300000, '\n') + "1");
  ExpectJudgedFiles(in, out, ans, 5, kReadError + " (" + ans + ")", ws.Path("r"),
                    harness::FailingCall(ans, "read", 3));
}

TEST(Files, InterruptedAndShortReadsJudgeTheSame) {
  Workspace ws;
  // In the big files the byte 26 and the word before it straddle the first
  // buffer boundary, and more buffers follow.
  const std::string tail =
      "ab\x1a"
      "cd\n" +
      std::string(200000, '\n');
  const std::string bigInBytes = "10" + std::string(65532, '\n') + tail;
  const std::string bigOutBytes = "0" + std::string(65533, '\n') + tail;
  std::string in = ws.Write("input.txt", "10\nab\n");
  std::string bigIn = ws.Write("big-input.txt", bigInBytes);
  std::string out = ws.Write("output.txt", "0\nab\n");
  std::string bigOut = ws.Write("big-output.txt", bigOutBytes);
  std::string ans = ws.Write("answer.txt", "0");
  if (harness::CanFailCalls()) {
    struct Row {
      const char* name;
      int after, times;
    } rows[] = {{"EINTR at the first read", 0, 1}, {"EINTR three times after two reads", 2, 3}};
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      ExpectJudgedFiles(in, bigOut, ans, 0, "", ws.Path("r"),
                        harness::FailingCall(bigOut, "read", row.after, "EINTR", row.times));
      ExpectJudgedFiles(bigIn, out, ans, 0, "", ws.Path("r"),
                        harness::FailingCall(bigIn, "read", row.after, "EINTR", row.times));
    }
  }
  // Short reads: the big files come through a pipe that holds one page, written
  // a byte or a page less one at a time.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{4095}}) {
    SCOPED_TRACE("writes of " + std::to_string(chunk));
    const std::string pipe = ws.Path("pipe");
    harness::Outcome run =
        harness::LaunchFeedingPipe(pipe, bigOutBytes, chunk, CHECKER_EXE, {in, pipe, ans});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(0, "")));
    run = harness::LaunchFeedingPipe(pipe, bigInBytes, chunk, CHECKER_EXE, {pipe, out, ans});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(0, "")));
  }
}

// --- The result file ------------------------------------------------------

TEST(ResultFile, AResultFileTheUserMayNotWriteIsAFailureAndStaysUnchanged) {
  std::string why;
  if (!harness::CanRunAsOrdinaryUser(why)) SKIP_OR_FAIL(why);
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns);
  // Only root may write the file or the directory that holds it, so the checker
  // is denied as an ordinary user even when that user owns them.
  std::string closed = ws.Path("closed");
  mkdir(closed.c_str(), 0755);
  std::string kept = ws.Write("closed/kept.txt", "an earlier verdict\r\n");
  chmod(kept.c_str(), 0444);
  chmod(closed.c_str(), 0555);
  RunOptions options;
  options.uid = harness::kOrdinaryUser;
  std::string checker = harness::RunnableCopy(ws, CHECKER_EXE);
  for (const std::string& result : {kept, closed + "/r.txt"}) {
    SCOPED_TRACE(result);
    harness::Snapshot before = harness::Snapshot::Of(result);
    harness::Outcome run = harness::Launch(checker, {in, out, ans, result}, options);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(5, kNoResult + result)));
    EXPECT_TRUE(harness::Snapshot::Of(result) == before);
  }
}

TEST(ResultFile, AnInterruptedWriteIsRetried) {
  NEEDS_FAULTS();
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns), result = ws.Path("r.txt");
  harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, result},
                                         harness::FailingCall(result, "write", 0, "EINTR", 2));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(harness::ConsoleShows(run.console, ""));
  std::string written;
  ASSERT_TRUE(harness::ReadFile(result, written));
  EXPECT_EQ(written, harness::ResultFileBytes(0, "ok", ""));
}

// Every name by which the result file can be one of the judged files: the
// run fails and all three stay exactly as they were.
TEST(ResultFile, AJudgedFileIsNeverOverwrittenWithTheVerdict) {
  Workspace ws;
  const std::string names[3] = {"input.txt", "output.txt", "answer.txt"};
  const std::string paths[3] = {ws.Write(names[0], kIn), ws.Write(names[1], kOut),
                                ws.Write(names[2], kAns)};
  mkdir(ws.Path("sub").c_str(), 0755);
  RunOptions inWorkspace;
  inWorkspace.directory = ws.Dir();
  auto expectRefused = [&](const std::vector<std::string>& args) {
    harness::Snapshot before[3];
    for (int i = 0; i < 3; ++i) before[i] = harness::Snapshot::Of(paths[i]);
    harness::Outcome run = harness::Launch(CHECKER_EXE, args, inWorkspace);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(5, kNoResult + args[3])));
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(harness::Snapshot::Of(paths[i]) == before[i]) << paths[i];
  };
  for (int file = 0; file < 3; ++file) {
    const std::string soft = ws.Path("soft-" + names[file]), hard = ws.Path("hard-" + names[file]);
    ASSERT_EQ(symlink(paths[file].c_str(), soft.c_str()), 0);
    ASSERT_EQ(link(paths[file].c_str(), hard.c_str()), 0);
    for (const std::string& result :
         {paths[file], names[file], "./" + names[file], ws.Dir() + "/./" + names[file],
          "sub/../" + names[file], soft, hard}) {
      SCOPED_TRACE(result);
      expectRefused({paths[0], paths[1], paths[2], result});
    }
  }
  // A missing output is the contestant's presentation error, which goes nowhere here either.
  SCOPED_TRACE("a missing output and the answer's name");
  expectRefused({paths[0], ws.Path("missing"), paths[2], "./answer.txt"});
}

// A device stores nothing a verdict could destroy: one shared with a judged
// file still takes the verdict.
TEST(ResultFile, ADeviceSharedWithAJudgedFileIsWrittenAllTheSame) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), ans = ws.Write("answer.txt", kAns);
  harness::Outcome run = harness::Launch(CHECKER_EXE, {in, "/dev/null", ans, "/dev/null"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(harness::ConsoleShows(run.console, ""));
}

// A result file that does not come out whole fails the run, and nothing of it
// is left at its name: not the part written, nor the earlier file it replaced.
// Through a link, the file it leads to is emptied, never removed by a name
// the link resolves to; Windows sees no Unix link as one, and removes it.
TEST(ResultFile, AResultFileNotWrittenWholeIsAFailureAndLeavesNoFile) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns);
  const RunOptions overTheLimit = harness::SizeLimited(20);
  const std::string earlier = ".Result Number = 0\r\n" + Repeat("an earlier verdict\r\n", 20);
  struct Row {
    const char* name;
    bool existing;         // replaces a file already there
    bool viaLink;          // the result path is a symbolic link to the file
    const char* injected;  // the call strace fails, or none for the size limit
    const char* error;
    bool anyFile = false;  // the run's first such call fails, on whatever file
  } rows[] = {
      {"over the file-size limit", false, false, nullptr, nullptr},
      {"over the file-size limit, replacing a longer file", true, false, nullptr, nullptr},
      {"over the file-size limit, through a symbolic link", true, true, nullptr, nullptr},
      // A new file is written under a name of its own, then renamed onto its path.
      {"a full disk", false, false, "write", "ENOSPC", true},
      {"a full disk, replacing a file", true, false, "write", "ENOSPC"},
      {"an I/O error at the rename", false, false, "rename", "EIO", true},
      {"an I/O error at the close, replacing a file", true, false, "close", "EIO"},
      {"an I/O error at the close, through a symbolic link", true, true, "close", "EIO"},
  };
  for (const Row& row : rows) {
    if (row.injected && !harness::CanFail(row.injected)) continue;
    // Wine itself writes before the program does, and its server renames.
    if (row.anyFile && UnderWine()) continue;
    SCOPED_TRACE(row.name);
    const std::string file = ws.Path("result.txt"), link = ws.Path("link.txt");
    unlink(file.c_str());
    unlink(link.c_str());
    if (row.existing) ws.Write("result.txt", earlier);
    if (row.viaLink) {
      ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    }
    const std::string result = row.viaLink ? link : file;
    RunOptions options = row.injected ? harness::FailingCall(row.anyFile ? "" : file, row.injected,
                                                             0, row.error, row.anyFile ? 1 : 0)
                                      : overTheLimit;
    harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, result}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(5, kNoResult + result)));
    const harness::Snapshot left = harness::Snapshot::Of(file);
    if (row.viaLink && !UnderWine()) {
      EXPECT_TRUE(left.exists && left.size == 0);
    } else {
      EXPECT_FALSE(left.exists);
    }
    EXPECT_EQ(harness::HiddenFiles(ws.Dir()), "");
    // The link is the caller's: it stays.
    struct stat st;
    if (row.viaLink) {
      EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    }
  }
}

// An existing result file takes the new verdict in place: the same file, its
// mode and its other names kept.
TEST(ResultFile, AnExistingResultFileIsReplacedInPlace) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns);
  std::string result = ws.Write("result.txt", Repeat("an earlier, longer verdict\r\n", 20));
  std::string other = ws.Path("other-name.txt");
  chmod(result.c_str(), 0640);
  ASSERT_EQ(link(result.c_str(), other.c_str()), 0);
  struct stat before, after;
  ASSERT_EQ(stat(result.c_str(), &before), 0);
  harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, result});
  EXPECT_EQ(run.exitStatus, 0);
  std::string written;
  ASSERT_TRUE(harness::ReadFile(other, written));
  EXPECT_EQ(written, harness::ResultFileBytes(0, "ok", ""));
  ASSERT_EQ(stat(result.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

// /dev/stdout takes the verdict whatever standard output is, and stays the
// link it is, even where the write fails.
TEST(ResultFile, DevStdoutTakesTheVerdictWhereverStandardOutputGoes) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns);
  const std::string verdict = harness::ResultFileBytes(0, "ok", "");
  struct stat device;
  ASSERT_EQ(lstat("/dev/stdout", &device), 0);
  struct Row {
    const char* name;
    std::vector<std::string> wrapper;
    bool onTheTerminal;
  } rows[] = {
      {"a regular file", {}, false},
      {"a pipe", {"bash", "-c", "set -o pipefail; \"$0\" \"$@\" | cat"}, false},
      {"the terminal", {"sh", "-c", "exec \"$0\" \"$@\" >/dev/tty"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions options;
    options.wrapper = row.wrapper;
    harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, "/dev/stdout"}, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput, row.onTheTerminal ? "" : verdict);
    EXPECT_TRUE(harness::ConsoleShows(run.console, row.onTheTerminal ? verdict : ""));
  }
  harness::Outcome run =
      harness::Launch(CHECKER_EXE, {in, out, ans, "/dev/stdout"}, harness::SizeLimited(20));
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_TRUE(
      harness::ConsoleShows(run.console, harness::TerminalBytes(5, kNoResult + "/dev/stdout")));
  struct stat now;
  ASSERT_EQ(lstat("/dev/stdout", &now), 0);
  EXPECT_TRUE(now.st_ino == device.st_ino && now.st_mode == device.st_mode);
}

// A named pipe at the result path never keeps the checker waiting or kills it:
// without a reader, or with one that leaves before the verdict, it fails at once.
TEST(ResultFile, ANamedPipeAtTheResultPathNeverHangsTheChecker) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns), fifo = ws.Path("pipe");
  if (mkfifo(fifo.c_str(), 0644) != 0) SKIP_OR_FAIL("cannot make a named pipe here");
  const std::vector<std::string> args = {in, out, ans, fifo};
  const std::string failure = harness::TerminalBytes(5, kNoResult + fifo);
  {
    SCOPED_TRACE("no reader");
    RunOptions options;
    options.timeoutSeconds = 10;
    harness::Outcome run = harness::Launch(CHECKER_EXE, args, options);
    ASSERT_FALSE(run.timedOut) << "the checker waited for a reader";
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(harness::ConsoleShows(run.console, failure));
  }
  {
    SCOPED_TRACE("a reader that takes the verdict");
    harness::PipeReader reader(fifo, false);
    ASSERT_TRUE(reader.Waiting());
    harness::Outcome run = harness::Launch(CHECKER_EXE, args);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(reader.Got(), harness::ResultFileBytes(0, "ok", ""));
  }
  if (!harness::CanFailCalls()) SKIP_OR_FAIL("strace cannot trace here");
  SCOPED_TRACE("a reader that leaves before the verdict is written");
  // The checker's write waits under strace while the reader leaves; should
  // the reader be slower than that, the wait grows.
  for (long wait : {200'000L, 1'000'000L, 4'000'000L}) {
    harness::PipeReader reader(fifo, true);
    ASSERT_TRUE(reader.Waiting());
    RunOptions options = harness::DelayingCall(fifo, "write", wait);
    harness::Outcome run = harness::Launch(CHECKER_EXE, args, options);
    if (reader.LeftAfterData()) continue;
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(harness::ConsoleShows(run.console, failure));
    return;
  }
  FAIL() << "the reader never left before the checker wrote";
}

// --- Signals, links and races ---------------------------------------------

// Which of the run's close calls closes the hidden file that a new result
// file is written to first, counted from 1 in a traced run of `args`; 0 where
// the trace shows none.
int CloseOfTheHiddenFile(const std::vector<std::string>& args, const std::string& log) {
  harness::Launch(CHECKER_EXE, args, harness::Traced({"trace=openat,close"}, log));
  std::string calls;
  harness::ReadFile(log, calls);
  int closes = 0;
  std::string hidden;  // "close(N)" of its descriptor N, once it is open
  for (std::size_t at = 0, end; (end = calls.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = calls.substr(at, end - at);
    const std::size_t call = line.find("close(");
    if (call != std::string::npos && (call == 0 || line[call - 1] == ' ')) {
      ++closes;
      if (!hidden.empty() && line.compare(call, hidden.size(), hidden) == 0) return closes;
    }
    const std::size_t result = line.rfind(") = ");
    if (hidden.empty() && line.find("O_EXCL") != std::string::npos && result != std::string::npos)
      hidden = "close(" + line.substr(result + 4) + ")";
  }
  return 0;
}

// A signal that comes while the result file is written (a judge's time-out,
// say) waits until the file is whole, then ends the run: the file holds the
// whole new verdict, never a part of it or nothing. strace sends the signal
// as the checker enters each call it makes on the result file.
TEST(ResultFile, ASignalDuringTheWriteActsOnlyOnceTheVerdictIsWhole) {
  NEEDS_FAULTS();
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns), result = ws.Path("result.txt");
  const std::string verdict = harness::ResultFileBytes(0, "ok", "");
  const std::string earlier =
      harness::ResultFileBytes(1, harness::Description(1), kChanged) + Repeat("earlier\r\n", 8);
  struct Call {
    const char* name;
    bool existing;  // a file is there before: written in place
    bool anyFile;   // the run's first such call, made on the hidden new file
  } calls[] = {
      {"openat", true, false},
      {"flock", true, false},
      {"ftruncate", true, false},
      {"write", true, false},
      {"close", true, false},
      // On a new file: the look for an existing one, then the hidden file's calls.
      {"openat", false, false},
      {"write", false, true},
      {"close", false, true},
      {"rename", false, true},
  };
  // The run closes other files before the hidden one: that close is found by a trace.
  unlink(result.c_str());
  const int hiddenClose = CloseOfTheHiddenFile({in, out, ans, result}, ws.Path("calls.log"));
  ASSERT_GT(hiddenClose, 0) << "no close of a hidden file in the trace";
  for (const harness::Signal& signal : harness::kCatchableSignals) {
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(signal.name) + " at " + call.name +
                   (call.existing ? " on an existing file" : " on a new file"));
      unlink(result.c_str());
      if (call.existing) ws.Write("result.txt", earlier);
      const bool close = std::string(call.name) == "close" && call.anyFile;
      const std::string when = std::to_string(close ? hiddenClose : 1);
      RunOptions options = harness::Traced(
          {std::string("trace=") + call.name,
           std::string("inject=") + call.name + ":signal=" + signal.name + ":when=" + when});
      if (!call.anyFile) options.wrapper.insert(options.wrapper.end(), {"-P", result});
      harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, result}, options);
      EXPECT_EQ(run.signal, signal.number);
      std::string written;
      EXPECT_TRUE(harness::ReadFile(result, written));
      EXPECT_EQ(written, verdict);
      EXPECT_EQ(harness::HiddenFiles(ws.Dir()), "");
    }
  }
}

// A result path that names one of the checker's own descriptors, however it
// is spelled, is written through it, where it stands: a log the judge appends
// to keeps every line before the verdict, since nothing is reopened or
// truncated; and when the write fails, the log keeps its lines and is never
// removed, whatever name leads to it.
TEST(ResultFile, ANameOfTheCheckersOwnDescriptorIsWrittenWhereItStands) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns), log = ws.Path("judge.log");
  ASSERT_EQ(symlink("/dev/stdout", ws.Path("stdout-link").c_str()), 0);
  ASSERT_EQ(symlink("/proc/self/fd", ws.Path("fd-link").c_str()), 0);
  const std::string verdict = harness::ResultFileBytes(0, "ok", "");
  const std::string earlier = "an earlier line of the log\n";
  struct Row {
    std::string result;       // $$ is the checker's pid, which exec keeps
    std::string redirection;  // LOG stands for the log, OUT for the output
    bool written;             // else a failure, and the log as it was
    bool appended = true;
  } rows[] = {
      {"/dev/stdout", ">>LOG", true},
      {"/dev/stderr", "2>>LOG", true},
      {"/dev/fd/1", ">>LOG", true},
      {"/proc/self/fd/1", ">>LOG", true},
      {"/proc/thread-self/fd/1", ">>LOG", true},
      {"/proc/$$/fd/1", ">>LOG", true},
      {"//dev/./fd//5", "5>>LOG", true},
      {"/dev/fd/3", "3>>LOG", true},  // the first past the standard streams
      // Spelled with "..", through links, or by the thread.
      {"/dev/../dev/stdout", ">>LOG", true},
      {"/proc/self/../self/fd/1", ">>LOG", true},
      {"/proc/self/fd/../fd/1", ">>LOG", true},
      {"/dev/fd/../fd/1", ">>LOG", true},
      {ws.Path("stdout-link"), ">>LOG", true},
      {ws.Path("fd-link") + "/1", ">>LOG", true},
      {"/proc/$$/task/$$/fd/1", ">>LOG", true},
      {"/proc/self/task/$$/fd/1", ">>LOG", true},
      {"/dev/stdout", ">LOG", true, false},
      {"/dev/fd/7", "", false},        // not open
      {"/dev/stdin", "", false},       // open for reading only
      {"/dev/fd/5", "5<>OUT", false},  // the output itself, opened to write
  };
  for (const Row& row : rows) {
    // Once as it is, once where no write of the log can succeed.
    for (bool failing : {false, true}) {
      if (failing && !(row.written && row.appended)) continue;
      SCOPED_TRACE(row.result + " " + row.redirection + (failing ? ", the write failing" : ""));
      ws.Write("judge.log", earlier);
      const harness::Snapshot output = harness::Snapshot::Of(out);
      struct stat before;
      ASSERT_EQ(stat(log.c_str(), &before), 0);
      std::string command = "exec \"$0\" \"$@\" " + row.result + " " + row.redirection;
      for (const auto& [mark, path] :
           {std::pair{std::string("LOG"), log}, std::pair{std::string("OUT"), out}})
        if (auto at = command.find(mark); at != std::string::npos)
          command.replace(at, mark.size(), path);
      RunOptions options = failing ? harness::SizeLimited(8) : RunOptions{};
      options.wrapper.insert(options.wrapper.end(), {"sh", "-c", command});
      harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans}, options);
      std::string logged;
      ASSERT_TRUE(harness::ReadFile(log, logged));
      struct stat after;
      ASSERT_EQ(stat(log.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_TRUE(harness::Snapshot::Of(out) == output);
      if (row.written && !failing) {
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_TRUE(harness::ConsoleShows(run.console, ""));
        EXPECT_EQ(logged, (row.appended ? earlier : "") + verdict);
      } else {
        EXPECT_EQ(run.exitStatus, 5);
        // The failure's line goes to standard error, unless that is the log.
        if (row.result.find("$$") == std::string::npos && row.redirection[0] != '2') {
          EXPECT_TRUE(harness::ConsoleShows(run.console,
                                            harness::TerminalBytes(5, kNoResult + row.result)));
        }
        EXPECT_EQ(logged, row.appended ? earlier : "");
      }
    }
  }
}

// The checker's own descriptors are known by their usual names without /proc
// (here hidden under an empty file system, in a mount namespace of the
// run's own); a relative name that only looks like one is a file like any other.
TEST(ResultFile, TheCheckersOwnDescriptorsAreKnownByNameWithoutProc) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' run-time reads /proc itself";
#endif
  harness::RunOptions probe;
  probe.terminal = false;
  probe.wrapper = {"unshare", "-m", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};
  if (harness::Launch("/bin/true", {}, probe).exitStatus != 0)
    SKIP_OR_FAIL("a mount namespace (unshare -m), which needs root");
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns), log = ws.Path("judge.log");
  ASSERT_EQ(mkdir(ws.Path("dev").c_str(), 0755), 0);
  const std::string verdict = harness::ResultFileBytes(0, "ok", "");
  const struct Row {
    std::string result, redirection;  // $$ is the checker's pid, which exec keeps
    bool written;                     // to the log; else a failure
  } rows[] = {
      {"/dev/stdout", ">>LOG", true},
      {"/dev/stderr", "2>>LOG", true},
      {"//dev/./fd//5", "5>>LOG", true},
      {"/dev/fd/3", "3>>LOG", true},  // the first past the standard streams
      // A descriptor's number as the kernel writes it, and nothing else.
      {"/dev/stdin", "0>>LOG", true},
      {"/dev/fd/0", "0>>LOG", true},
      {"/dev/fd/9", "9>>LOG", true},
      {"/dev/fd/10", "10>>LOG", true},
      {"/dev/fd/03", "3>>LOG", false},
      {"/dev/fd/:", "10>>LOG", false},
      {"/proc/self/fd/1", ">>LOG", true},
      {"/proc/thread-self/fd/1", ">>LOG", true},
      {"/proc/$$/fd/1", ">>LOG", true},
      {"/dev/fd/7", ">>LOG", false},   // not open
      {"dev/stdout", ">>LOG", false},  // the workspace's own dev/stdout, not the log
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result + " " + row.redirection);
    ws.Write("judge.log", "");
    std::string command = "mount -t tmpfs none /proc && exec \"$0\" \"$@\" " + row.result + " " +
                          support::Replace(row.redirection, "LOG", log);
    harness::RunOptions options;
    options.directory = ws.Dir();
    // bash, whose redirections take descriptors past 9.
    options.wrapper = {"unshare", "-m", "bash", "-c", command};
    const harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans}, options);
    std::string logged, file;
    ASSERT_TRUE(harness::ReadFile(log, logged));
    EXPECT_EQ(logged, row.written ? verdict : "");
    const bool relative = row.result[0] != '/';
    EXPECT_EQ(run.exitStatus, row.written || relative ? 0 : 5);
    EXPECT_EQ(harness::ReadFile(ws.Path("dev/stdout"), file), relative);
    if (relative) {
      EXPECT_EQ(file, verdict);
    }
  }
}

// An output that is the input or the answer under another name is none of
// the contestant's: the answer may be a whole optimal output, and a link to
// it is never judged ok. The judge's very name for one of them, given as the
// output too, is judged as given.
TEST(Files, AnOutputThatIsAJudgedFileUnderAnotherNameIsMissing) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), ans = ws.Write("answer.txt", kOut);
  std::string copy = ws.Write("copy.txt", kOut);
  auto softLink = [&](const std::string& target, const char* name) {
    EXPECT_EQ(symlink(target.c_str(), ws.Path(name).c_str()), 0);
    return ws.Path(name);
  };
  auto hardLink = [&](const std::string& target, const char* name) {
    EXPECT_EQ(link(target.c_str(), ws.Path(name).c_str()), 0);
    return ws.Path(name);
  };
  struct Row {
    const char* name;
    std::string output;
    int code;
    std::string comment;  // {out} stands for the output's name
    std::string standardInput = "/dev/null";
  } rows[] = {
      {"a symbolic link to the answer", softLink(ans, "soft-answer"), 2, kMissing + "{out}"},
      {"a hard link to the answer", hardLink(ans, "hard-answer"), 2, kMissing + "{out}"},
      {"a symbolic link to the input", softLink(in, "soft-input"), 2, kMissing + "{out}"},
      {"a hard link to the input", hardLink(in, "hard-input"), 2, kMissing + "{out}"},
      {"another name of the answer's path", ws.Dir() + "/./answer.txt", 2, kMissing + "{out}"},
      {"the answer fed as standard input", "/dev/stdin", 2, kMissing + "{out}", ans},
      {"the answer's own name", ans, 0, ""},
      {"the input's own name", in, 1, Above("10", "1")},
      {"a symbolic link of the judge's to another file", softLink(copy, "soft-copy"), 0, ""},
      {"another file fed as standard input", "/dev/stdin", 0, "", copy},
  };
  for (const Row& row : rows) {
    // Windows has no /dev/stdin.
    if (UnderWine() && row.output == "/dev/stdin") continue;
    SCOPED_TRACE(row.name);
    std::string comment = row.comment;
    if (auto at = comment.find("{out}"); at != std::string::npos)
      comment.replace(at, 5, row.output);
    RunOptions options;
    options.standardInput = row.standardInput;
    ExpectJudgedFiles(in, row.output, ans, row.code, comment, ws.Path("r.txt"), options);
  }
}

// A symbolic link on the output's path, wherever it stands, is followed only
// when the checker's own user or root made it. A contestant's program that
// runs as another user can link to any file the judge may read (a link needs
// no right to its target), and that file's first token would show in the
// comment.
TEST(Files, AnOutputLinkThatAnotherUserMadeIsMissing) {
  if (geteuid() != 0) SKIP_OR_FAIL("only root can make a link that another user owns");
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), ans = ws.Write("answer.txt", kAns);
  std::string secret = ws.Write("secret.txt", "TOPSECRET\n"), good = ws.Write("good.txt", kOut);
  chmod(secret.c_str(), 0600);
  mkdir(ws.Path("dir").c_str(), 0755);
  ws.Write("dir/output.txt", kOut);
  // A directory only root may enter, holding a secret where an output would be.
  mkdir(ws.Path("root-only").c_str(), 0700);
  ws.Write("root-only/output.txt", "TOPSECRET-token\n");
  mkdir(ws.Path("box").c_str(), 0777);
  std::string results = ws.Path("results");
  mkdir(results.c_str(), 0777);
  chmod(results.c_str(), 0777);
  auto madeBy = [&](const std::string& target, const char* name, int uid) {
    const std::string path = ws.Path(name);
    EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_EQ(lchown(path.c_str(), uid, uid), 0);
    return path;
  };
  const int other = harness::kOrdinaryUser;
  const std::string foreignGood = madeBy(good, "foreign-good", other);
  struct Row {
    const char* name;
    std::string output;
    int uid;  // the checker's user; -1 for root
    int code;
    std::string comment;
  } rows[] = {
      {"another user's link to a secret", madeBy(secret, "foreign-secret", other), -1, 2,
       kMissing + ws.Path("foreign-secret")},
      {"another user's link to a good output", foreignGood, -1, 2, kMissing + foreignGood},
      {"root's link", madeBy(good, "root-good", 0), -1, 0, ""},
      {"the checker's own user's link", foreignGood, other, 0, ""},
      // The rule holds for every link on the way, not only the last one's.
      {"another user's directory link on the way",
       madeBy(ws.Path("dir"), "foreign-dir", other) + "/output.txt", -1, 2,
       kMissing + ws.Path("foreign-dir") + "/output.txt"},
      {"another user's directory link to a directory only root may enter",
       madeBy(ws.Path("root-only"), "box/sub", other) + "/output.txt", -1, 2,
       kMissing + ws.Path("box/sub") + "/output.txt"},
      {"the judge's link to another user's link to a secret",
       madeBy(madeBy(ws.Path("root-only/output.txt"), "box/out", other), "judges-link", 0), -1, 2,
       kMissing + ws.Path("judges-link")},
      {"the judge's link to the judge's link", madeBy(madeBy(good, "inner", 0), "outer", 0), -1, 0,
       ""},
  };
  const std::string checker = harness::RunnableCopy(ws, CHECKER_EXE);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions options;
    options.uid = row.uid;
    ExpectJudgedFiles(in, row.output, ans, row.code, row.comment, results + "/r.txt", options,
                      checker);
  }
}

// A result path that is the missing output's own entry is refused before
// anything is made there, so that a second run judges the same.
TEST(ResultFile, AResultNamedAsTheMissingOutputLeavesNothingThere) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), ans = ws.Write("answer.txt", kAns);
  mkdir(ws.Path("sub").c_str(), 0755);
  RunOptions inWorkspace;
  inWorkspace.directory = ws.Dir();
  for (const std::string& result : {std::string("output.txt"), std::string("./output.txt"),
                                    std::string("sub/../output.txt"), ws.Path("output.txt")}) {
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(result + ", run " + std::to_string(round));
      harness::Outcome run =
          harness::Launch(CHECKER_EXE, {in, "output.txt", ans, result}, inWorkspace);
      EXPECT_EQ(run.exitStatus, 5);
      EXPECT_TRUE(
          harness::ConsoleShows(run.console, harness::TerminalBytes(5, kNoResult + result)));
      EXPECT_FALSE(harness::Snapshot::Of(ws.Path("output.txt")).exists);
      EXPECT_EQ(harness::HiddenFiles(ws.Dir()), "");
    }
  }
}

// Checkers that write one result path at once leave one whole verdict of
// theirs, never a mixture, whether the file was there before or not. Each
// round starts four checkers with four different verdicts together.
TEST(ResultFile, ConcurrentCheckersLeaveOneWholeVerdict) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), ans = ws.Write("answer.txt", kAns);
  const std::string result = ws.Path("result.txt");
  struct Contestant {
    std::string output;
    std::string verdict;
  } contestants[4] = {
      {ws.Write("ok.txt", kOut), harness::ResultFileBytes(0, "ok", "")},
      {ws.Write("wa.txt", "1\nab ce\n"),
       harness::ResultFileBytes(1, harness::Description(1), kChanged)},
      {ws.Write("pe.txt", "x\n"),
       harness::ResultFileBytes(2, harness::Description(2), NotANumber("x"))},
      {ws.Write("above.txt", "5\nab cd\n"),
       harness::ResultFileBytes(1, harness::Description(1), Above("5", "1"))},
  };
  // Before the lock and the rename, one round in 25 (an existing file) or in
  // 75 (a new one) left a mixture, so 250 rounds would show it almost surely.
  // A sanitized start costs ten times as much, and one under Wine a tenth of
  // a second: they run fewer, for their own faults rather than for the race.
#if defined(__SANITIZE_ADDRESS__)
  const int rounds = 50;
#else
  const int rounds = UnderWine() ? 10 : 250;
#endif
  std::vector<std::string> prefix;
  if (UnderWine())
    prefix = {std::getenv("UNDER_WINE"), std::getenv("CHECKER_UNDER_TEST")};
  else
    prefix = {CHECKER_EXE};
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "an existing result file" : "a new result file");
    int torn = 0;
    for (int round = 0; round < rounds; ++round) {
      unlink(result.c_str());
      if (existing) ws.Write("result.txt", Repeat("an earlier verdict\r\n", 10));
      pid_t pids[4];
      for (int i = 0; i < 4; ++i) {
        std::vector<std::string> words = prefix;
        words.insert(words.end(), {in, contestants[i].output, ans, result});
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        for (int fd = 0; fd < 3; ++fd)
          posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                           0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // no terminal to write to
        ASSERT_EQ(posix_spawn(&pids[i], argv[0], &files, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
      }
      bool allOk = true;
      for (pid_t pid : pids) {
        const int status = harness::WaitForExit(pid, 60);
        allOk = allOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      std::string written;
      harness::ReadFile(result, written);
      bool whole = false;
      for (const Contestant& c : contestants) whole = whole || written == c.verdict;
      if (!whole || !allOk || !harness::HiddenFiles(ws.Dir()).empty()) {
        if (torn++ == 0)
          ADD_FAILURE() << "round " << round << (allOk ? "" : ": a checker failed") << ", left "
                        << testing::PrintToString(written) << " and hidden files "
                        << harness::HiddenFiles(ws.Dir());
      }
    }
    EXPECT_EQ(torn, 0) << "rounds of " << rounds << " that left no single whole verdict";
  }
}

// A run that fails leaves no verdict at the result path, not even an earlier
// run's, whatever failed. It removes only a regular file there that is none
// of the judged files; a link, a device, a directory or a judged file stays.
TEST(ResultFile, AFailedRunLeavesNoVerdictAtTheResultPath) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns), missing = ws.Path("missing.txt");
  const std::string result = ws.Path("result.txt");
  const std::string earlier = harness::ResultFileBytes(0, "ok", "");
  struct Failure {
    const char* name;
    std::string program;
    std::vector<std::string> args;  // the result path follows
    RunOptions options;
    std::string comment;
    const char* injected = nullptr;
  } failures[] = {
      {"a missing answer", CHECKER_EXE, {in, out, missing}, {}, kMissing + missing},
      {"a test the contestant beats",
       CHECKER_EXE,
       {in, out, ws.Write("high.txt", "2\n")},
       {},
       C(" Неправильный тест")},
      {"a read error",
       CHECKER_EXE,
       {in, out, ans},
       harness::FailingCall(out, "read"),
       kReadError,
       "read"},
      {"code 3", PROBE_EXE, {"quit", "3", "x", "-"}, {}, C("Неверный код результата проверки")},
      {"a result over the file-size limit",
       CHECKER_EXE,
       {in, out, ans},
       harness::SizeLimited(20),
       kNoResult + result},
  };
  for (const Failure& f : failures) {
    if (f.injected && !harness::CanFail(f.injected)) continue;
    SCOPED_TRACE(f.name);
    ws.Write("result.txt", earlier);
    std::vector<std::string> args = f.args;
    args.push_back(result);
    harness::Outcome run = harness::Launch(f.program, args, f.options);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(5, f.comment)));
    EXPECT_FALSE(harness::Snapshot::Of(result).exists);
  }

  // What may stand at the result path instead, each left as it is by a failure.
  const std::string target = ws.Write("target.txt", earlier), link = ws.Path("link.txt");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const std::string hard = ws.Path("hard-input.txt"), dir = ws.Path("dir"), fifo = ws.Path("fifo");
  ASSERT_EQ(::link(in.c_str(), hard.c_str()), 0);
  mkdir(dir.c_str(), 0755);
  std::vector<std::string> kept = {hard, "/dev/null", dir};
  // Windows has neither: its links are reparse points, which Wine does not show.
  if (!UnderWine()) kept.push_back(link);
  if (!UnderWine() && mkfifo(fifo.c_str(), 0644) == 0) kept.push_back(fifo);
  for (const std::string& path : kept) {
    SCOPED_TRACE(path);
    struct stat before, after;
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    const harness::Snapshot targetBefore = harness::Snapshot::Of(target);
    const harness::Snapshot inputBefore = harness::Snapshot::Of(in);
    harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, missing, path});
    EXPECT_EQ(run.exitStatus, 5);
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(harness::Snapshot::Of(target) == targetBefore);
    EXPECT_TRUE(harness::Snapshot::Of(in) == inputBefore);
  }
}

// In a directory the checker may not write, a stale verdict cannot be
// removed: it is emptied where the checker may write it, and stays otherwise.
TEST(ResultFile, AFailedRunEmptiesAStaleVerdictItMayNotRemove) {
  std::string why;
  if (!harness::CanRunAsOrdinaryUser(why)) SKIP_OR_FAIL(why);
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  const std::string missing = ws.Path("missing.txt"),
                    earlier = harness::ResultFileBytes(0, "ok", "");
  std::string closed = ws.Path("closed");
  mkdir(closed.c_str(), 0755);
  std::string writable = ws.Write("closed/writable.txt", earlier);
  std::string kept = ws.Write("closed/kept.txt", earlier);
  chmod(writable.c_str(), 0666);
  chmod(kept.c_str(), 0444);
  chmod(closed.c_str(), 0555);
  RunOptions options;
  options.uid = harness::kOrdinaryUser;
  std::string checker = harness::RunnableCopy(ws, CHECKER_EXE);
  for (const auto& [path, left] : {std::pair{writable, std::string()}, std::pair{kept, earlier}}) {
    SCOPED_TRACE(path);
    harness::Outcome run = harness::Launch(checker, {in, out, missing, path}, options);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(5, kMissing + missing)));
    std::string bytes;
    EXPECT_TRUE(harness::ReadFile(path, bytes));
    EXPECT_EQ(bytes, left);
  }
}

// A failed run removes what it can tell is an earlier verdict at the result
// path, and nothing else: a file named there by a slip keeps what it holds.
TEST(ResultFile, AFailedRunRemovesOnlyAFileThatHoldsAVerdict) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  const std::string missing = ws.Path("missing.txt"), result = ws.Path("notes.txt");
  const std::string verdict = harness::ResultFileBytes(1, harness::Description(1), kChanged);
  const struct Row {
    const char* name;
    std::string bytes;
    bool removed;
  } rows[] = {
      {"a jury's notes", "notes on test 17\n", false},
      {"an empty file", "", false},
      {"an answer", kAns, false},
      {"a number line without its CR", ".Result Number = 1\nrest\n", false},
      {"a number past three digits", ".Result Number = 1000\r\n", false},
      {"a number line that stops after its digits", ".Result Number = 12", false},
      {"a number line with a letter after its digits", ".Result Number = 1x\r\n", false},
      {"a number line without its number", ".Result Number = -\r\n", false},
      {"a number line of a byte beside the digits", ".Result Number = 1:\r\n", false},
      {"a number line of a byte before the digits", ".Result Number = /\r\n", false},
      {"an earlier verdict", verdict, true},
      {"a partial verdict's number line", ".Result Number = -7\r\n", true},
      {"a number line of three digits, each at a limit", ".Result Number = 909\r\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ws.Write("notes.txt", row.bytes);
    harness::Outcome run = harness::Launch(CHECKER_EXE, {missing, in, out, result});
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(5, kMissing + missing)));
    std::string left;
    EXPECT_EQ(harness::ReadFile(result, left), !row.removed);
    if (!row.removed) {
      EXPECT_EQ(left, row.bytes);
    }
  }
}

// Another process's lock on the result file (read access is enough to take
// one) is waited for a few seconds at most, and the wait hears signals; a
// lock that the checker inherited from its starter is its own.
TEST(ResultFile, AnotherProcesssLockIsWaitedForAWhileAndNeverDeafensTheChecker) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns);
  const std::string result = ws.Write("result.txt", "an earlier verdict\r\n");
  const std::string verdict = harness::ResultFileBytes(0, "ok", "");
  const std::vector<std::string> args = {in, out, ans, result};
  const harness::Snapshot before = harness::Snapshot::Of(result);
  RunOptions bounded;
  bounded.timeoutSeconds = 20;
  const int holder = open(result.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  {
    SCOPED_TRACE("held for longer than the checker waits");
    harness::Outcome run = harness::Launch(CHECKER_EXE, args, bounded);
    ASSERT_FALSE(run.timedOut) << "the checker waited for the lock for ever";
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(5, kLocked + result)));
    EXPECT_TRUE(harness::Snapshot::Of(result) == before);
  }
  {
    SCOPED_TRACE("SIGTERM a second into the wait");
    RunOptions options = bounded;
    options.wrapper = {"timeout", "--preserve-status", "-s", "TERM", "1"};
    harness::Outcome run = harness::Launch(CHECKER_EXE, args, options);
    ASSERT_FALSE(run.timedOut) << "the checker waited for the lock for ever";
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
    // At once, not once the wait was over.
    EXPECT_LT(run.seconds, 4.0);
    EXPECT_TRUE(harness::Snapshot::Of(result) == before);
  }
  {
    SCOPED_TRACE("let go a second into the wait");
    std::thread letGo([holder] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      flock(holder, LOCK_UN);
    });
    harness::Outcome run = harness::Launch(CHECKER_EXE, args, bounded);
    letGo.join();
    EXPECT_EQ(run.exitStatus, 0);
    std::string written;
    EXPECT_TRUE(harness::ReadFile(result, written));
    EXPECT_EQ(written, verdict);
  }
  close(holder);
  {
    SCOPED_TRACE("a lock the checker inherits from flock(1)");
    ws.Write("result.txt", "an earlier verdict\r\n");
    RunOptions options = bounded;
    options.wrapper = {"flock", result};
    harness::Outcome run = harness::Launch(CHECKER_EXE, args, options);
    ASSERT_FALSE(run.timedOut) << "the checker waited for its own lock";
    EXPECT_EQ(run.exitStatus, 0);
    std::string written;
    EXPECT_TRUE(harness::ReadFile(result, written));
    EXPECT_EQ(written, verdict);
  }
}

// A result that is a pipe or a terminal that takes nothing more fails the run
// after a few seconds, and a signal ends the wait at once: standard output
// named as the result while it is a full pipe, and a full terminal named so.
TEST(ResultFile, AFullPipeOrTerminalAtTheResultPathFailsInTimeAndHearsSignals) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns), fifo = ws.Path("fifo");
  const harness::FullPipe full(fifo);
  if (!full.Made()) SKIP_OR_FAIL("cannot make a named pipe here");
  const std::string page(4096, 'x');
  // A terminal whose other side never reads, filled so too.
  int master = -1, slave = -1;
  char name[256];
  struct termios raw;
  cfmakeraw(&raw);
  ASSERT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  // Its buffers drain into each other a while after a write: full is when
  // writes have found no room for a fifth of a second.
  for (int misses = 0; misses < 20;) {
    if (write(slave, page.data(), 256) > 0) {
      misses = 0;
    } else {
      ++misses;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  const struct Row {
    const char* name;
    std::string result;
    std::vector<std::string> wrapper;
  } rows[] = {
      {"standard output, a full pipe", "/dev/stdout", {"sh", "-c", "exec \"$0\" \"$@\" >" + fifo}},
      {"a full terminal", name, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> args = {in, out, ans, row.result};
    RunOptions options;
    options.timeoutSeconds = 20;
    options.wrapper = row.wrapper;
    harness::Outcome run = harness::Launch(CHECKER_EXE, args, options);
    ASSERT_FALSE(run.timedOut) << "the write waited for ever";
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_TRUE(
        harness::ConsoleShows(run.console, harness::TerminalBytes(5, kNoResult + row.result)));
    options.wrapper.insert(options.wrapper.begin(),
                           {"timeout", "--preserve-status", "-s", "TERM", "1"});
    run = harness::Launch(CHECKER_EXE, args, options);
    ASSERT_FALSE(run.timedOut) << "the write waited for ever";
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
    EXPECT_LT(run.seconds, 4.0);
  }
  for (int fd : {master, slave}) close(fd);
}

// A result file that is a terminal is shown the bytes the console line would
// be: a contestant's escapes only as "?", in the terminal's character set.
TEST(ResultFile, ATerminalAtTheResultPathIsShownWhatTheConsoleLineWouldBe) {
  Workspace ws;
  const std::string token = "\x1b]0;owned\x07\x1b[2J\x9b";
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", token + "\nab cd\n");
  std::string ans = ws.Write("answer.txt", kAns);
  const std::string shown = harness::Utf8OfCp866(harness::ConsoleSafe(
      harness::ResultFileBytes(2, harness::Description(2), NotANumber(token))));
  const struct Row {
    const char* result;
    std::vector<std::string> wrapper;
  } rows[] = {
      {"/dev/stdout", {"sh", "-c", "exec \"$0\" \"$@\" >/dev/tty"}},
      {"/dev/tty", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result);
    RunOptions options;
    options.wrapper = row.wrapper;
    harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, row.result}, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.console, shown);
  }
}

// The jury's dangling link at the result path leads where the file is made,
// and stays the link it is; another user's leads nowhere the checker makes one.
TEST(ResultFile, AJurysDanglingLinkAtTheResultPathLeadsWhereTheFileIsMade) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  std::string ans = ws.Write("answer.txt", kAns), link = ws.Path("res");
  mkdir(ws.Path("results").c_str(), 0755);
  ASSERT_EQ(symlink("results/run17.txt", link.c_str()), 0);
  harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, link});
  EXPECT_EQ(run.exitStatus, 0);
  std::string written;
  EXPECT_TRUE(harness::ReadFile(ws.Path("results/run17.txt"), written));
  EXPECT_EQ(written, harness::ResultFileBytes(0, "ok", ""));
  struct stat st;
  EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_EQ(harness::HiddenFiles(ws.Dir()) + harness::HiddenFiles(ws.Path("results")), "");
  if (geteuid() != 0) return;  // only root can make a link that another user owns
  SCOPED_TRACE("another user's dangling link");
  const std::string foreign = ws.Path("foreign");
  ASSERT_EQ(symlink("results/run18.txt", foreign.c_str()), 0);
  ASSERT_EQ(lchown(foreign.c_str(), harness::kOrdinaryUser, harness::kOrdinaryUser), 0);
  run = harness::Launch(CHECKER_EXE, {in, out, ans, foreign});
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_TRUE(harness::ConsoleShows(run.console, harness::TerminalBytes(5, kNoResult + foreign)));
  EXPECT_FALSE(harness::Snapshot::Of(ws.Path("results/run18.txt")).exists);
  EXPECT_TRUE(lstat(foreign.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
}

// The file a dangling link at the result path leads to is made where the
// kernel resolves the link, through "..", "." and "//", from the root and
// just under it, through links to directories, in names that begin or end
// with a dot, and from a result path that climbs out of the working
// directory; nothing else is left anywhere.
TEST(ResultFile, ADanglingLinksTargetIsMadeWhereTheKernelResolvesIt) {
  const std::string verdict = harness::ResultFileBytes(0, "ok", "");
  const struct Row {
    const char* name;
    std::string target, made;  // the link's target, and where it leads in the workspace
    bool relative = false;     // the result named from a working directory three levels down
  } rows[] = {
      {"a climb back from a directory", "sub/../made", "made"},
      {"a dot and a double slash", "./sub//./made", "sub/made"},
      {"a climb above the link's own directory", "../{base}/made", "made"},
      {"an absolute climb", "{ws}/sub/../made", "made"},
      {"a climb above the root, which stays there", "/../..{ws}/made", "made"},
      {"a climb from just under the root", "{top}/..{ws}/made", "made"},
      {"two climbs in a row", "sub/deeper/../../made", "made"},
      {"a directory whose name ends with a dot", "x./made", "x./made"},
      {"names that begin with a dot", ".h/.made", ".h/.made"},
      {"a relative link to a directory", "dirlink/made", "sub/made"},
      {"a climb from a relative link to a directory", "dirlink/../made", "made"},
      {"a climb from an absolute link to a directory", "absdir/../made", "made"},
      {"a result path that climbs three levels", "made", "made", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace ws;
    const std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
    const std::string ans = ws.Write("answer.txt", kAns);
    for (const char* dir : {"sub", "sub/deeper", "x.", ".h", "a", "a/b", "a/b/c"})
      ASSERT_EQ(mkdir(ws.Path(dir).c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", ws.Path("dirlink").c_str()), 0);
    ASSERT_EQ(symlink(ws.Path("sub").c_str(), ws.Path("absdir").c_str()), 0);
    const std::string& dir = ws.Dir();
    std::string target = row.target;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{ws}", dir},
                                     {"{base}", dir.substr(dir.rfind('/') + 1)},
                                     {"{top}", dir.substr(0, dir.find('/', 1))}})
      target = support::Replace(target, key, value);
    ASSERT_EQ(symlink(target.c_str(), ws.Path("res").c_str()), 0);
    harness::RunOptions options;
    options.directory = ws.Path("a/b/c");
    const harness::Outcome run = harness::Launch(
        CHECKER_EXE, {in, out, ans, row.relative ? "../../../res" : ws.Path("res")}, options);
    EXPECT_EQ(run.exitStatus, 0) << target;
    std::string written;
    EXPECT_TRUE(harness::ReadFile(ws.Path(row.made), written)) << target;
    EXPECT_EQ(written, verdict);
    // Every regular file of the workspace: the three judged and the one made.
    std::set<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(dir);
         it != std::filesystem::recursive_directory_iterator(); ++it)
      if (it->is_regular_file() && !it->is_symlink())
        files.insert(std::filesystem::relative(it->path(), dir).string());
    EXPECT_EQ(files, (std::set<std::string>{"input.txt", "output.txt", "answer.txt", row.made}));
  }
}

// The new verdict is made under a hidden name of its own beside the result:
// hidden files already there, however they are named, stay as they are.
TEST(ResultFile, HiddenFilesBesideTheResultAreLeftAlone) {
  Workspace ws;
  const std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
  const std::string ans = ws.Write("answer.txt", kAns);
  for (const char* hidden : {".result.", ".result", ".result.txt."})
    ws.Write(hidden, "a jury's notes\n");
  const harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, ws.Path("result")});
  EXPECT_EQ(run.exitStatus, 0);
  std::string written;
  EXPECT_TRUE(harness::ReadFile(ws.Path("result"), written));
  EXPECT_EQ(written, harness::ResultFileBytes(0, "ok", ""));
  for (const char* hidden : {".result.", ".result", ".result.txt."}) {
    std::string notes;
    EXPECT_TRUE(harness::ReadFile(ws.Path(hidden), notes)) << hidden;
    EXPECT_EQ(notes, "a jury's notes\n");
  }
  // And no other: the hidden names, one a line, are these three.
  const std::string names = harness::HiddenFiles(ws.Dir());
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 3) << names;
}

// A chain of links at the result path is followed as far as the kernel
// follows one, 40 links, and no further.
TEST(ResultFile, AChainOfLinksIsFollowedAsFarAsTheKernelFollowsOne) {
  for (int links : {40, 41}) {
    SCOPED_TRACE(std::to_string(links) + " links");
    Workspace ws, twin;
    const std::string in = ws.Write("input.txt", kIn), out = ws.Write("output.txt", kOut);
    const std::string ans = ws.Write("answer.txt", kAns);
    for (const Workspace* at : {&ws, &twin}) {
      for (int i = 1; i <= links; ++i) {
        const std::string target = i == links ? "made" : "l" + std::to_string(i + 1);
        ASSERT_EQ(symlink(target.c_str(), at->Path("l" + std::to_string(i)).c_str()), 0);
      }
    }
    const int fd = open(twin.Path("l1").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool kernelFollows = fd >= 0;
    if (fd >= 0) close(fd);
    EXPECT_EQ(kernelFollows, links == 40);
    const harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, ws.Path("l1")});
    EXPECT_EQ(run.exitStatus, kernelFollows ? 0 : 5);
    EXPECT_EQ(harness::Snapshot::Of(ws.Path("made")).exists, kernelFollows);
    // The output read through such a chain (to a copy of it at "made"): judged,
    // or a file that exists but cannot be opened, never a missing one.
    ws.Write("made", kOut);
    const harness::Outcome read = harness::Launch(CHECKER_EXE, {in, ws.Path("l1"), ans});
    EXPECT_EQ(read.exitStatus, kernelFollows ? 0 : 5);
    if (!kernelFollows) {
      EXPECT_TRUE(harness::ConsoleShows(read.console,
                                        harness::TerminalBytes(5, kOpenFailed + ws.Path("l1"))))
          << read.console;
    }
  }
}

// A missing output that is a dangling link names the entry it leads to: a
// result there, or at the link itself, is refused before anything is made,
// so that a second run judges the same.
TEST(ResultFile, AResultWhereTheMissingOutputsLinkLeadsIsRefused) {
  Workspace ws;
  std::string in = ws.Write("input.txt", kIn), ans = ws.Write("answer.txt", kAns);
  const std::string output = ws.Path("out2"), target = ws.Path("res");
  ASSERT_EQ(symlink("res", output.c_str()), 0);
  for (const std::string& result : {target, output, ws.Dir() + "/./res"}) {
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(result + ", run " + std::to_string(round));
      harness::Outcome run = harness::Launch(CHECKER_EXE, {in, output, ans, result});
      EXPECT_EQ(run.exitStatus, 5);
      EXPECT_TRUE(
          harness::ConsoleShows(run.console, harness::TerminalBytes(5, kNoResult + result)));
      EXPECT_FALSE(harness::Snapshot::Of(target).exists);
      struct stat st;
      EXPECT_TRUE(lstat(output.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
      EXPECT_EQ(harness::HiddenFiles(ws.Dir()), "");
    }
  }
}

}  // namespace
