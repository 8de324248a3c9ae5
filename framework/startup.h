// Start-up: the command line and the three streams, before any check runs.
#pragma once

#include <string_view>

#include "framework/messages.h"
#include "framework/run.h"

namespace checker {

using messages::kUsage;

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
