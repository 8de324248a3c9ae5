// Start-up: the command line and the three streams, before any check runs.
#include "framework/startup.h"

#include "framework/run.h"

namespace checker {

void QuitWithSynopsis(std::string_view synopsis, Delivery delivery) {
  run.Begin(delivery);
  Quit(Fail, kUsage, synopsis);
}

void QuitWithUsage(const char* argument0, Delivery delivery) {
  // The usage names the program by its last DOS path component; "/" is no separator here.
  ShortString shown(argument0 ? argument0 : "");
  std::string_view path = shown;
  std::size_t slash = path.rfind('\\');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  ShortString programName(path);
  programName.Append(" <input file> <output file> <answer file> [<result file>]");
  QuitWithSynopsis(programName, delivery);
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
