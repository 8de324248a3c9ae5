// Verdicts: every run ends in Quit, which reports the verdict and ends the process.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/short_string.h"
#include "platform/platform.h"

namespace checker {

/// A verdict code. Any signed 8-bit value may be passed to Quit; the named ones
/// are the verdicts a check normally gives, 6 and above being partial credit.
enum ResultCode : std::int8_t {
  Ok = 0,
  WrongAnswer = 1,
  PresentationError = 2,
  Fail = 5,
  PartialBase = 6,
};

/// A file named on the command line: the whole argument, by which it is opened
/// or created, and its first 255 bytes, which messages show.
struct FileName {
  const char* path = "";
  ShortString text;

  FileName() = default;
  explicit FileName(const char* argument) : path(argument), text(argument) {}
  bool Empty() const { return text.Empty(); }
};

/// The result file to write, or empty for the console. Set once by StartUp;
/// a failure never goes there.
extern FileName resultFileName;

/// The whole names of the input, output and answer files, set by StartUp
/// before it opens any: the result file may be none of them.
extern const char* judgedFiles[3];

/// A verdict as Quit decided it: the final code, its description with the
/// colour the console shows it in, and the comment.
struct Verdict {
  ResultCode code;
  ShortString description;
  platform::Colour colour;
  ShortString comment;
};

/// How a decided verdict reaches the outside. It returns the exit status, and
/// turns the verdict into a failure when it cannot deliver it.
using Delivery = int (*)(Verdict& verdict);

/// The checker's own delivery: the result file when one is named and the run
/// did not fail, the console otherwise (a failure sounds the tone there).
int DeliverToConsoleOrFile(Verdict& verdict);

/// The delivery Quit uses: DeliverToConsoleOrFile, unless a program chooses
/// another before StartUp.
extern Delivery delivery;

/// Decides the verdict for `code` with `comment`, hands it to the delivery,
/// closes the three streams unless the run failed, and ends the process. Code
/// 0 is "ok" only when the contestant's output holds nothing but blanks from
/// its current position on.
[[noreturn]] void Quit(ResultCode code, std::string_view comment);

}  // namespace checker
