// The run: the state of one judged run in one object (the three streams, the
// result file's name, the judged files' names, the delivery the program
// began it with, and whether a look at an end is allowed), and Quit, the one
// way a run ends. A second run in one process (the fuzz target, the
// in-process tests) resets this alone.
#pragma once

#include <string_view>

#include "framework/in_stream.h"
#include "framework/verdict.h"
#include "text/short_string.h"

namespace checker {

/// A file named on the command line: the whole argument, by which it is opened
/// or created, and its first 255 bytes, which messages show.
struct FileName {
  const char* path = "";
  ShortString text;
  bool given = false;  ///< named on the command line, even as an empty argument

  FileName() = default;
  explicit FileName(const char* argument) : path(argument), text(argument), given(true) {}
  [[nodiscard]] bool Empty() const { return text.Empty(); }
};

class Run;

/// How a decided verdict reaches the outside. It returns the exit status, and
/// turns the verdict into a failure when it cannot deliver it.
using Delivery = int (*)(Verdict& verdict, const Run& run);

/// The checker's own delivery: the result file when one is named and the run
/// did not fail, the console otherwise (a failure sounds the tone there). A
/// failed run leaves no earlier verdict at the result path.
int DeliverToConsoleOrFile(Verdict& verdict, const Run& run);

class Run final : public StreamOwner {
 public:
  Run();

  /// The test's input file, the contestant's output and the jury's answer.
  InStream inputFile, outputFile, answerFile;
  /// The result file to write, or none given for the console. Set once by
  /// StartUp; a failure never goes there.
  FileName resultFileName;
  /// The whole names of the input, output and answer files, set by StartUp
  /// before it opens any: the result file may be none of them.
  const char* judgedFiles[3] = {"", "", ""};
  /// Begins the run with `delivery`, the one way a verdict of it goes out,
  /// which its program passes here before anything can end the run (StartUp
  /// and the usage's quits pass it on). Until then, and after Reset, it is
  /// DeliverToConsoleOrFile.
  void Begin(Delivery delivery);

  /// Decides the verdict for `code` with a message of `kind`, whose text is
  /// `text`, about the fault the finder told in `facts` (StreamOwner) before
  /// it quit; hands it to the delivery the run began with, closes the three
  /// streams unless the run failed, and ends the process.
  [[noreturn]] void Quit(ResultCode code, const MessageKind& kind, std::string_view text);

  /// Forgets everything of a run before, for another in the same process.
  void Reset();

 private:
  Delivery delivery_ = DeliverToConsoleOrFile;
};

/// The run of this process.
extern Run run;

/// run.Quit: the way every check ends a run, with its fault's facts told in run.facts first.
[[noreturn]] void Quit(ResultCode code, const MessageKind& kind = messages::kNoComment,
                       std::string_view text = {});

}  // namespace checker
