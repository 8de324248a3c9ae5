// layout-checker-explain [--brief] <input file> <output file> <answer file>
// layout-checker-explain --test <input file> <answer file> | --test <folder>
// The check with its verdict told in words: on standard output, the lines a
// jury reads in UTF-8, each Russian line followed by its English meaning, then
// where the fault lies, and the lines it names quoted (with --brief, a short
// Russian line for a judge's comment comes first, then the place). The exit
// status says what the judges' scripts need to tell apart: 0 ok, 1 wrong
// answer, 2 presentation error, 4 the output's valid layout sums below the
// jury's answer, 5 any other failure, a failed write included. With --test,
// the test itself is proven (adapters/explain/prove.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "adapters/explain/prove.h"
#include "adapters/feedback/feedback.h"
#include "adapters/feedback/place.h"
#include "check/check_layout.h"
#include "framework/framework.h"
#include "platform/arguments.h"
#include "platform/platform.h"

namespace {

using namespace checker;

constexpr const char* kSynopsis = CHECKER_NAME
    "-explain [--brief] <input file> <output file> <answer file>\n"
    "       " CHECKER_NAME
    "-explain --test <input file> <answer file>\n"
    "       " CHECKER_NAME "-explain --test <folder>\n";

constexpr const char* kHelp =
    "\n"
    "Judges an output as " CHECKER_NAME
    " does, and tells the verdict in words: each Russian\n"
    "line with its English meaning, where the fault is, and the lines it names,\n"
    "quoted with a caret under the fault. The same lines reach the jury through\n"
    "every judge's bundle.\n"
    "\n"
    "  --brief      first a short Russian line for a judge's comment (ejudge),\n"
    "               then where the fault is\n"
    "  --test       prove a test before the contest: is the jury's answer the\n"
    "               minimum under the checker's rules? (0 whenever every word\n"
    "               fits in W). With a folder, every test under it: NAME.in or\n"
    "               NAME.dat with NAME.ans or NAME.a, NAME with NAME.a, and\n"
    "               input/inputN.txt with output/outputN.txt\n"
    "  -h, --help   show this help\n"
    "  --version    show the name and version\n"
    "  --           ends the options: the files follow, even one named \"-...\"\n"
    "\n"
    "Exit status:\n"
    "  0  ok; with --test, the test is sound\n"
    "  1  wrong answer; with --test, no output can be accepted\n"
    "  2  presentation error (wrong output format)\n"
    "  4  the output's valid layout sums below the jury's answer; with --test,\n"
    "     the answer is above the minimum 0, which one word per line beats\n"
    "  5  a failure of the test or of the checker, a failed write included\n";

constexpr const char* kVersion = CHECKER_NAME "-explain " CHECKER_VERSION "\n";

bool brief = false;

/// The most bytes of the lines without --brief, which DOMjudge shows whole.
constexpr std::size_t kMostBytes = 2000;

int ExitStatus(const Verdict& verdict) {
  if (feedback::JuryBeaten(verdict)) return 4;
  switch (verdict.code) {
    case Ok:
    case WrongAnswer:
    case PresentationError:
      return verdict.code;
    default:
      return Fail;
  }
}

// With --brief, ejudge reads the log's first 120 bytes as the comment: the
// short line, then where the fault is; "ok" is said once.
int Explain(Verdict& verdict, const Run& run) {
  std::vector<std::string> jury = feedback::JuryLines(verdict);
  const std::vector<std::string> place = feedback::PlaceLines(verdict, run),
                                 quotes = feedback::QuoteLines(verdict, run);
  // DOMjudge's pages show a judge message's first kMostBytes: to keep the
  // quotes and their carets whole, what the files brought to the jury's lines is cut first.
  auto bytes = [](const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const std::string& line : lines) n += line.size() + 1;
    return n;
  };
  for (const std::size_t most : {feedback::kShownBytes, std::size_t{0}})
    if (!brief && bytes(jury) + bytes(place) + bytes(quotes) > kMostBytes)
      jury = feedback::JuryLines(verdict, feedback::IsControl, most);
  std::string text;
  auto add = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) text += line + "\n";
  };
  if (brief) {
    text = feedback::BriefLine(verdict) + "\n";
    if (verdict.code != Ok || !verdict.comment.Empty()) {
      add(place);
      add(jury);
    }
  } else {
    add(jury);
    add(place);
  }
  add(quotes);
  // A standard output closed at the start takes the lines, and no one reads them.
  if (!platform::StandardStreamWasClosed(1) && platform::WriteStandardOutput(text))
    return ExitStatus(verdict);
  verdict.code = Fail;  // a verdict nobody could read is none
  return Fail;
}

// Exit status 0 once the text is written whole, 5 (a failure) otherwise.
int Print(const char* text, const char* more = "") {
  const bool written = std::fputs(text, stdout) >= 0 && std::fputs(more, stdout) >= 0;
  return written && std::fflush(stdout) == 0 ? 0 : 5;
}

constexpr Option kOptions[] = {kHelpOption, kShortHelpOption, kVersionOption,
                               {"--brief"}, {"--test"},       {prove::kOneTest}};
const Option &kBrief = kOptions[3], &kTest = kOptions[4], &kTestLine = kOptions[5];

constexpr const char* kUsageSynopsis = CHECKER_NAME
    "-explain [--brief] <input file> <output file> <answer file>, or --test "
    "<input file> <answer file>, or --test <folder> (--help tells more)";

// The program, which the folder's proof starts again for each test.
int Start(int argc, char** argv) {
  const CommandLine line =
      ReadCommandLine(argc, argv, {CHECKER_NAME "-explain", kOptions, kUsageSynopsis}, Explain);
  if (line.Given(kOptions[0]) || line.Given(kOptions[1]))
    return Print("Usage: ", (std::string(kSynopsis) + kHelp).c_str());
  if (line.Given(kOptions[2])) return Print(kVersion);
  const std::size_t files = line.files.size();
  const int given = line.Given(kBrief) + line.Given(kTest) + line.Given(kTestLine);
  if (given > 1) QuitWithSynopsis(kUsageSynopsis, Explain);
  if (line.Given(kTest) && files == 1) return prove::ProveFolder(line.files[0], Start);
  if (line.Given(kTestLine) && files == 2) prove::ProveTest(line.files[0], line.files[1], true);
  if (line.Given(kTest) && files == 2) prove::ProveTest(line.files[0], line.files[1], false);
  brief = line.Given(kBrief);
  if (given > 0 && !brief) QuitWithSynopsis(kUsageSynopsis, Explain);
  if (files != 3) QuitWithSynopsis(kUsageSynopsis, Explain);
  const char* const arguments[] = {argv[0], line.files[0], line.files[1], line.files[2]};
  StartUp(4, arguments, Explain);
  CheckLayout();
}

}  // namespace

int main(int argc, char** argv) {
  platform::TakeArguments(argc, argv);
  return Start(argc, argv);
}
