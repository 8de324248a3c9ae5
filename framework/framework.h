// The checker framework: what every check needs and nothing of any one task.
// StartUp reads the command line and opens the three streams; a check then
// reads them through InStream and ends every run with Quit.
#pragma once

#include <string_view>

#include "framework/char_set.h"
#include "framework/cp866.h"
#include "framework/in_stream.h"
#include "framework/short_string.h"
#include "framework/verdict.h"

namespace checker {

/// The usage message's first line, before the synopsis of the arguments.
inline constexpr std::string_view kUsage =
    "Тестирующая программа должна вызываться со следующими параметрами:"_cp866;

/// Checks the number of arguments (the usage message and a failure otherwise),
/// takes the result file name and opens input, answer and output in this order.
void StartUp(int argc, const char* const* argv);

}  // namespace checker
