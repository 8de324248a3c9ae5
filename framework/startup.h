// Start-up: the command line and the three streams, before any check runs.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "framework/messages.h"
#include "framework/run.h"
#include "text/short_string.h"

namespace checker {

using messages::kUsage;

/// One option a program takes before its files.
struct Option {
  std::string_view name;
  /// Taken only as the one argument (help, version): with any other it is a slip.
  bool alone = false;
};

/// The options every program takes, each alone: its help and its version.
inline constexpr Option kHelpOption{"--help", true}, kShortHelpOption{"-h", true},
    kVersionOption{"--version", true};

/// What a program takes on its command line, stated once: its name, as the
/// line that names a slip begins with it, its options, and the synopsis its
/// usage shows.
struct Usage {
  std::string_view program;
  std::span<const Option> options;
  std::string_view synopsis;
};

/// A command line as ReadCommandLine found it: which options were given, and
/// the arguments after them, the files.
struct CommandLine {
  static constexpr std::size_t kMostOptions = 32;
  std::span<const Option> options;
  std::uint32_t given = 0;  ///< bit i: options[i] was given
  std::span<const char* const> files;

  /// Whether `option`, one of `options` itself, was given.
  [[nodiscard]] bool Given(const Option& option) const;
};

/// Reads the options at the start of `argv`: they end at "--", which goes, or
/// at the first argument that is no option, or that names a file although it
/// begins with "-". The caller's slips end the run with the usage as a
/// failure, having opened, made or removed nothing: an argument that begins
/// with "-" and is neither an option of `usage` nor a file's name, an option
/// taken alone given with others, and an empty name among the first three
/// files (the input, output and answer in each program's order; a fourth, the
/// result file, may be empty and fails when it is written). Each is named in
/// one line on the console before the usage, which begins the run with
/// `delivery`.
[[nodiscard]] CommandLine ReadCommandLine(int argc, const char* const* argv, const Usage& usage,
                                          Delivery delivery);

/// The synopsis of the checker's own usage, which names the program by the
/// last DOS path component of `argument0` (none when it is null).
[[nodiscard]] ShortString CheckerSynopsis(const char* argument0);

/// Begins the run of this process with `delivery`, checks the number of
/// arguments (the usage message and a failure otherwise), takes the result
/// file name and opens input, answer and output in this order.
void StartUp(int argc, const char* const* argv, Delivery delivery);

/// Begins the run with `delivery` and ends it with the usage message, which
/// names the program by the last DOS path component of `argument0`, as a
/// failure.
[[noreturn]] void QuitWithUsage(const char* argument0, Delivery delivery);

/// Begins the run with `delivery` and ends it with the usage message, whose
/// synopsis is `synopsis`, as a failure: for a program with arguments of its own.
[[noreturn]] void QuitWithSynopsis(std::string_view synopsis, Delivery delivery);

}  // namespace checker
