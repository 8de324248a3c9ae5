// layout-checker <input file> <output file> <answer file> [<result file>]
// A single --help, -h or --version is answered on standard output; --debug
// first names the implementation taken on standard error; the rest of the
// command line is read as every program reads it (framework/startup.h).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "check/check_layout.h"
#include "check/fast/implementation.h"
#include "framework/framework.h"
#include "platform/arguments.h"
#include "platform/platform.h"

namespace {

// One string literal in the end: the compiler joins the adjacent pieces, so CHECKER_NAME must
// itself expand to a string literal. The text states the verdicts and exit statuses users rely on,
// so a change to those has to be made here too.
constexpr const char* kHelp =
    "Usage: " CHECKER_NAME
    " <input file> <output file> <answer file> [<result file>]\n"
    "\n"
    "Judges a contestant's output for the report layout task: the output must keep\n"
    "the input's words in order, in lines of at most W characters, and state the\n"
    "sum of the cubes of its gaps, which must equal the jury's minimal sum.\n"
    "\n"
    "  input file   the test's input: the width W, then the report\n"
    "  output file  the contestant's output: the stated sum, then the laid-out report\n"
    "  answer file  the jury's answer: the minimal sum (nothing after it is read)\n"
    "\n"
    "Verdicts, and the exit status with three arguments:\n"
    "  0  ok\n"
    "  1  WA  wrong answer\n"
    "  2  PE  presentation error (wrong output format)\n"
    "  5  failure of the test or of the checker; 3 and 4 are never given\n"
    "\n"
    "The verdict is one line on standard error, coloured on a terminal (not where\n"
    "NO_COLOR is set and not empty, or TERM is unset or dumb), code page 866 bytes\n"
    "elsewhere. With a result file, the verdict goes there as three lines in code\n"
    "page 866 and the exit status is 0; a failure always goes to standard error,\n"
    "writes no result file and exits with 5.\n"
    "\n"
    "  -h, --help   show this help\n"
    "  --version    show the name and version\n"
    "  --debug      first name the implementation taken on standard error, then judge\n"
    "  --           ends the options: the files follow, even one named \"-...\"\n"
    "\n"
    "Where a fault lies, in English: " CHECKER_NAME
    "-explain <input file> <output file>\n"
    "<answer file> gives the same verdict with its meaning and the fault's place.\n"
    "\n"
    "More: man " CHECKER_NAME
    "; the README, with every message and its meaning, in\n"
    "share/doc/" CHECKER_NAME
    "/, with the guide to the bundles in its adapters/; the\n"
    "bundles for DOMjudge, Kattis, CMS and ejudge in share/" CHECKER_NAME
    "/\n"
    "(under /usr from the Debian package), or under build/release/ of a build\n"
    "from source.\n";

constexpr const char* kVersion = CHECKER_NAME " " CHECKER_VERSION "\n";

// Exit status 0 once the text is written whole, 5 (a failure) otherwise.
int Print(const char* text) {
  // The length leaves out the closing zero byte, which must not reach the output.
  const std::size_t length = std::strlen(text);
  // With items of size 1 the result counts bytes, so anything below the length is a write cut
  // short.
  const bool written = std::fwrite(text, 1, length, stdout) == length;
  // Output may still sit in the stream's buffer after a full fwrite, and a full disk or closed
  // pipe then shows only at the flush. A short write gives 5 without flushing.
  return written && std::fflush(stdout) == 0 ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
  checker::platform::TakeArguments(argc, argv);
  // The code below picks options by their index here (0 and 1 help, 2 version, 3 debug), so a new
  // one belongs at the end.
  static constexpr checker::Option kOptions[] = {
      checker::kHelpOption, checker::kShortHelpOption, checker::kVersionOption, {"--debug"}};
  const checker::ShortString synopsis = checker::CheckerSynopsis(argv[0]);
  const checker::CommandLine line = checker::ReadCommandLine(
      argc, argv, {CHECKER_NAME, kOptions, synopsis}, checker::DeliverToConsoleOrFile);
  // Help and version return before StartUp, so neither needs any files; help is tested first.
  if (line.Given(kOptions[0]) || line.Given(kOptions[1])) return Print(kHelp);
  if (line.Given(kOptions[2])) return Print(kVersion);
  if (line.Given(kOptions[3])) {
    const std::string_view name = checker::NameOf(checker::ChosenImplementation());
    // A string_view need not end in a zero byte, so the precision bounds the read; printf takes it
    // as an int, hence the cast.
    std::fprintf(stderr, "%s: implementation %.*s\n", CHECKER_NAME, static_cast<int>(name.size()),
                 name.data());
  }
  // The files after the options, as StartUp takes them after the program's path.
  const char* arguments[6] = {argv[0]};
  // Slot 0 holds the program's path, leaving room for five files: five make 6 and pass on to
  // StartUp, six make 7 and quit here. The copy below has no bound of its own and relies on this.
  if (line.files.size() + 1 > std::size(arguments))
    checker::QuitWithSynopsis(synopsis, checker::DeliverToConsoleOrFile);
  // Slots past the last file stay null: three files fill 1 to 3 and leave 4 and 5 null.
  std::copy(line.files.begin(), line.files.end(), arguments + 1);
  // The count includes the path, so three files are passed as 4.
  checker::StartUp(static_cast<int>(line.files.size()) + 1, arguments,
                   checker::DeliverToConsoleOrFile);
  // If this returns, main ends with status 0; any other status has to be set inside the call.
  checker::CheckLayout();
}
