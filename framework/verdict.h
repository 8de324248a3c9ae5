// Verdicts: every run ends in Quit, which reports the verdict and ends the process.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/short_string.h"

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
/// Quit empties it when a failure must go to the console.
extern FileName resultFileName;

/// Reports the verdict for `code` with `comment` (on the console, or in the
/// result file when one is named), closes the three streams unless the run
/// failed, and ends the process. Code 0 is "ok" only when the contestant's
/// output holds nothing but blanks from its current position on.
[[noreturn]] void Quit(ResultCode code, std::string_view comment);

}  // namespace checker
