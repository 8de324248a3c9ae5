// The program's arguments as the system gives them, in UTF-8 as every name
// inside the program is.
#pragma once

namespace checker::platform {

/// Replaces `argc` and `argv` (main's own) with the program's arguments in
/// UTF-8: on Windows those of the wide command line, converted once and kept
/// for the whole run, since the ANSI ones lose every character outside the
/// code page; elsewhere they stay as they are, the system's own bytes.
void TakeArguments(int& argc, char**& argv);

}  // namespace checker::platform
