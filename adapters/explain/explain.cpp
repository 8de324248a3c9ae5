// layout-checker-explain [--brief] <input file> <output file> <answer file>
// The check with its verdict told in words: on standard output, the lines a
// jury reads in UTF-8, each Russian line followed by its English meaning, then
// where the fault lies (with --brief, a short Russian line for a judge's
// comment comes first). The exit
// status says what the judges' scripts need to tell apart: 0 ok, 1 wrong
// answer, 2 presentation error, 4 the output's valid layout sums below the
// jury's answer, 5 any other failure, a failed write included.
#include <cstdio>
#include <string>
#include <string_view>

#include "adapters/feedback/feedback.h"
#include "adapters/feedback/place.h"
#include "check/check_layout.h"
#include "framework/framework.h"
#include "platform/platform.h"

namespace {

using namespace checker;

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

int Explain(Verdict& verdict, const Run& run) {
  std::string text = brief ? feedback::BriefLine(verdict) + "\n" : "";
  for (const std::string& line : feedback::JuryLines(verdict)) text += line + "\n";
  for (const std::string& line : feedback::PlaceLines(verdict, run)) text += line + "\n";
  if (platform::WriteStandardOutput(text)) return ExitStatus(verdict);
  verdict.code = Fail;  // a verdict nobody could read is none
  return Fail;
}

}  // namespace

int main(int argc, char** argv) {
  run.delivery = Explain;
  const int first = argc > 1 && std::string_view(argv[1]) == "--brief" ? 2 : 1;
  brief = first == 2;
  if (argc - first != 3) {
    Quit(Fail, Concat(kUsage,
                      " layout-checker-explain [--brief] <input file> <output file> "
                      "<answer file>"));
  }
  const char* const arguments[] = {argv[0], argv[first], argv[first + 1], argv[first + 2]};
  StartUp(4, arguments);
  CheckLayout();
}
