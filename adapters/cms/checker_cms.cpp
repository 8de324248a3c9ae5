// layout-checker-cms <input file> <correct output> <contestant output>
// The checker for CMS: its argument order, the outcome on standard output and
// the message on standard error in UTF-8 with its English meaning, exit
// status 0 unless the run failed.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "adapters/feedback/feedback.h"
#include "adapters/feedback/place.h"
#include "check/check_layout.h"
#include "framework/framework.h"
#include "platform/arguments.h"
#include "platform/platform.h"

namespace {

using namespace checker;

// CMS refuses a line of standard error that holds a control character other
// than a tab, or a code point from U+007F to U+00BF, and the evaluation then
// fails. Contestant bytes can reach the comment, so each such character, the
// tab too, is shown as "?".
bool RefusedByCms(char32_t c) { return feedback::IsControl(c) || (c >= 0x7F && c <= 0xBF); }

// A standard stream closed at the start takes the text, and no one reads it;
// a pipe there that takes nothing is given up on in time.
bool Write(std::FILE* stream, const std::string& text) {
  const bool out = stream == stdout;
  return !platform::StandardStreamWasClosed(out ? 1 : 2) &&
         (out ? platform::WriteStandardOutput(text) : platform::WriteStandardError(text));
}

// The jury's lines, each with its English meaning, then the fault's place,
// every one marked with `prefix`.
std::string Lines(const Verdict& verdict, const Run& run, std::string_view prefix) {
  std::string lines;
  for (const std::string& line : feedback::JuryLines(verdict, RefusedByCms))
    lines += std::string(prefix) + line + "\n";
  for (const std::string& line : feedback::PlaceLines(verdict, run, RefusedByCms))
    lines += std::string(prefix) + line + "\n";
  return lines;
}

// The first line of standard error is the one CMS shows the contestant, as its
// own translated text. CMS shows the administrators the lines marked as theirs
// and drops the rest; a failure's message is read from the sandbox, unmarked.
int DeliverToCms(Verdict& verdict, const Run& run) {
  if (verdict.code == Fail) {
    Write(stderr, Lines(verdict, run, ""));
    return Fail;
  }
  const bool ok = verdict.code == Ok;
  bool written = Write(stdout, ok ? "1.0\n" : "0.0\n");
  written = Write(stderr, (ok ? "translate:success\n" : "translate:wrong\n") +
                              Lines(verdict, run, "ADMIN_MESSAGE: ")) &&
            written;
  if (written) return 0;
  verdict.code = Fail;  // an outcome CMS may not have read is no verdict
  return Fail;
}

constexpr const char* kHelp =
    "Usage: " CHECKER_NAME
    "-cms <input file> <correct output> <contestant output>\n"
    "\n"
    "The checker for CMS (upload it as the manager named checker): judges the\n"
    "contestant's output as " CHECKER_NAME
    " does, in CMS's argument order.\n"
    "Standard output gets the outcome, 1.0 or 0.0; standard error the line CMS\n"
    "shows the contestant (translate:success or translate:wrong), then the jury's\n"
    "lines, Russian with English, each after ADMIN_MESSAGE: for the administrators.\n"
    "\n"
    "Exit status: 0 with an outcome; 5 for a failure of the test or of the\n"
    "checker, the jury beaten among them, which CMS takes as an evaluation failure.\n"
    "\n"
    "  -h, --help   show this help\n"
    "  --version    show the name and version\n"
    "  --           ends the options: the files follow, even one named \"-...\"\n";

// Exit status 0 once the text is written whole, 5 (a failure) otherwise.
int Print(const char* text) {
  return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
  platform::TakeArguments(argc, argv);
  static constexpr Option kOptions[] = {kHelpOption, kShortHelpOption, kVersionOption};
  constexpr const char* kUsageSynopsis =
      CHECKER_NAME "-cms <input file> <correct output> <contestant output>";
  const CommandLine line =
      ReadCommandLine(argc, argv, {CHECKER_NAME "-cms", kOptions, kUsageSynopsis}, DeliverToCms);
  if (line.Given(kOptions[0]) || line.Given(kOptions[1])) return Print(kHelp);
  if (line.Given(kOptions[2])) return Print(CHECKER_NAME "-cms " CHECKER_VERSION "\n");
  if (line.files.size() != 3) QuitWithSynopsis(kUsageSynopsis, DeliverToCms);
  const char* const arguments[] = {argv[0], line.files[0], line.files[2], line.files[1]};
  StartUp(4, arguments, DeliverToCms);
  CheckLayout();
}
