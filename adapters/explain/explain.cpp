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
    "               NAME.dat with NAME.ans, NAME with NAME.a, and\n"
    "               input/inputN.txt with output/outputN.txt\n"
    "  -h, --help   show this help\n"
    "  --version    show the name and version\n"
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
  const std::vector<std::string> jury = feedback::JuryLines(verdict),
                                 place = feedback::PlaceLines(verdict, run),
                                 quotes = feedback::QuoteLines(verdict, run);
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

// The program, which the folder's proof starts again for each test.
int Start(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h"))
    return Print("Usage: ", (std::string(kSynopsis) + kHelp).c_str());
  if (argc == 2 && first == "--version") return Print(kVersion);
  if (first == "--test" && argc == 3) return prove::ProveFolder(argv[2], Start);
  if (first == prove::kOneTest && argc == 4) prove::ProveTest(argv[2], argv[3], true);
  if (first == "--test" && argc == 4) prove::ProveTest(argv[2], argv[3], false);
  run.delivery = Explain;
  const int files = first == "--brief" ? 2 : 1;
  brief = files == 2;
  if (first == "--test" || argc - files != 3)
    Quit(Fail, kUsage,
         CHECKER_NAME
         "-explain [--brief] <input file> <output file> <answer file>, or --test "
         "<input file> <answer file>, or --test <folder> (--help tells more)");
  const char* const arguments[] = {argv[0], argv[files], argv[files + 1], argv[files + 2]};
  StartUp(4, arguments);
  CheckLayout();
}

}  // namespace

int main(int argc, char** argv) {
  platform::TakeArguments(argc, argv);
  return Start(argc, argv);
}
