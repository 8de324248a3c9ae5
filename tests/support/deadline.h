// A deadline for code that runs in the test's own process: past it, the
// process ends with a line naming what ran, so that a loop fails in seconds
// rather than at the suite's timeout.
#pragma once

#include <string_view>

namespace support {

/// The seconds an in-process test may take: its work takes a tenth of a
/// second to a second here, and ten times that and more under the sanitizers
/// or on a busy machine of two cores.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
inline constexpr unsigned kDeadlineSeconds = 60;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
inline constexpr unsigned kDeadlineSeconds = 60;
#else
inline constexpr unsigned kDeadlineSeconds = 20;
#endif
#else
inline constexpr unsigned kDeadlineSeconds = 20;
#endif

/// Ends the process with exit status 124 and the line "`what` ran past its
/// deadline of N s" on the standard error, unless another call or
/// EndDeadline comes within `seconds`. `what` is cut at 200 bytes.
void SetDeadline(std::string_view what, unsigned seconds = kDeadlineSeconds);

/// No deadline any more.
void EndDeadline();

}  // namespace support
