// Drives the framework directly, for what the layout check never asks of it:
// every result code through Quit, and reading past an end.
//   framework_probe quit <code> <comment> [<output file> or - [<result file>]]
//   framework_probe past-end <input|output|answer> <file>
#include <cstdlib>
#include <cstring>

#include "framework/framework.h"

using namespace checker;

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "quit") == 0) {
    if (argc >= 5 && std::strcmp(argv[4], "-") != 0)
      run.outputFile.Open(argv[4], StreamKind::Output);
    if (argc >= 6) run.resultFileName = FileName(argv[5]);
    Quit(static_cast<ResultCode>(std::atoi(argv[2])), messages::kOwnWords, argv[3]);
  }
  if (argc == 4 && std::strcmp(argv[1], "past-end") == 0) {
    InStream& stream = std::strcmp(argv[2], "output") == 0   ? run.outputFile
                       : std::strcmp(argv[2], "answer") == 0 ? run.answerFile
                                                             : run.inputFile;
    StreamKind kind = &stream == &run.outputFile   ? StreamKind::Output
                      : &stream == &run.answerFile ? StreamKind::Answer
                                                   : StreamKind::Input;
    stream.Open(argv[3], kind);
    while (!stream.AtEof()) stream.NextChar();
    stream.CurChar();
    Quit(Ok, messages::kOwnWords, "the end rule did not stop the read");
  }
  return 64;
}
