// The console, standard error: what a terminal there is shown of the code
// page 866 bytes, for the console line and a terminal at the result path.
#pragma once

#include <string>
#include <string_view>

namespace checker::platform::posix {

/// What a terminal is shown of `shown`, as of the console line: code page
/// 866 as UTF-8, unless the terminal's own character set is code page 866.
[[nodiscard]] std::string ForTerminal(std::string_view shown);

}  // namespace checker::platform::posix
