// Start-up: the command line and the three streams, before any check runs.
#include "framework/startup.h"

#include "framework/run.h"
#include "platform/platform.h"
#include "text/contract.h"

namespace checker {

namespace {

// The files whose name may not be empty: input, output and answer, in any order.
constexpr std::size_t kNamedFiles = 3;

// An argument as the line that names a slip shows it: quoted, its control
// bytes as "?", as every console text shows them.
ShortString Quoted(std::string_view argument) {
  ShortString quoted("\"");
  for (char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    quoted.Append(byte < 0x20 || byte == 0x7F ? '?' : c);
  }
  return quoted.Append('"');
}

// The caller's slip in one line on the console, then the usage.
[[noreturn]] void QuitWithSlip(const Usage& usage, Delivery delivery, std::string_view before,
                               std::string_view shown, std::string_view after = {}) {
  platform::ConsoleWrite(platform::Colour::LightGrey,
                         Concat(usage.program, ": ", before, shown, after, "\r\n"));
  QuitWithSynopsis(usage.synopsis, delivery);
}

}  // namespace

bool CommandLine::Given(const Option& option) const {
  CHECKER_EXPECTS(&option >= options.data() && &option < options.data() + options.size());
  return (given >> (&option - options.data()) & 1) != 0;
}

CommandLine ReadCommandLine(int argc, const char* const* argv, const Usage& usage,
                            Delivery delivery) {
  CHECKER_EXPECTS(usage.options.size() <= CommandLine::kMostOptions);
  CommandLine line;
  line.options = usage.options;
  int at = 1;
  for (; at < argc; ++at) {
    const std::string_view argument = argv[at];
    if (argument == "--") {
      ++at;
      break;
    }
    if (!argument.starts_with('-') || platform::NamesAFile(argv[at])) break;
    std::size_t known = 0;
    while (known < usage.options.size() && usage.options[known].name != argument) ++known;
    if (known == usage.options.size())
      QuitWithSlip(usage, delivery, "unknown option ", Quoted(argument));
    if (usage.options[known].alone && argc != 2)
      QuitWithSlip(usage, delivery, "", Quoted(argument),
                   " is taken alone, with no other argument");
    line.given |= std::uint32_t{1} << known;
  }
  line.files = std::span<const char* const>(argv + at, argc > at ? argc - at : 0);
  for (std::size_t i = 0; i < line.files.size() && i < kNamedFiles; ++i)
    if (*line.files[i] == '\0')
      QuitWithSlip(usage, delivery, "argument ", Decimal(at + static_cast<int>(i)),
                   ", a file's name, is empty");
  return line;
}

void QuitWithSynopsis(std::string_view synopsis, Delivery delivery) {
  run.Begin(delivery);
  Quit(Fail, kUsage, synopsis);
}

ShortString CheckerSynopsis(const char* argument0) {
  // The usage names the program by its last DOS path component; "/" is no separator here.
  ShortString shown(argument0 ? argument0 : "");
  std::string_view path = shown;
  std::size_t slash = path.rfind('\\');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  ShortString synopsis(path);
  synopsis.Append(" <input file> <output file> <answer file> [<result file>]");
  return synopsis;
}

void QuitWithUsage(const char* argument0, Delivery delivery) {
  QuitWithSynopsis(CheckerSynopsis(argument0), delivery);
}

void StartUp(int argc, const char* const* argv, Delivery delivery) {
  run.Begin(delivery);
  int count = argc - 1;  // argument 0 is the program's own path
  if (count != 3 && count != 4) QuitWithUsage(argc > 0 ? argv[0] : nullptr, delivery);
  run.resultFileName = count == 4 ? FileName(argv[4]) : FileName();
  // Known before any is opened, so that a run ended by one open still keeps the others.
  for (int i = 0; i < 3; ++i) run.judgedFiles[i] = argv[i + 1];
  // The jury's files first: a broken test fails whatever the contestant left.
  run.inputFile.Open(argv[1], StreamKind::Input);
  run.answerFile.Open(argv[3], StreamKind::Answer);
  const InStream* const jury[] = {&run.inputFile, &run.answerFile};
  run.outputFile.Open(argv[2], StreamKind::Output, jury);
}

}  // namespace checker
