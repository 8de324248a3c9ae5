// Start-up: the command line and the three streams, before any check runs.
#pragma once

#include <string_view>

#include "framework/messages.h"

namespace checker {

using messages::kUsage;

/// Checks the number of arguments (the usage message and a failure otherwise),
/// takes the result file name and opens input, answer and output in this
/// order, into the run of this process.
void StartUp(int argc, const char* const* argv);

/// Ends the run with the usage message, which names the program by the last
/// DOS path component of `argument0`, as a failure.
[[noreturn]] void QuitWithUsage(const char* argument0);

}  // namespace checker
