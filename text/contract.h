// Contracts: a precondition stated in a comment is checked where it is stated.
// The asan and fuzz builds check them, so that a broken one stops the run at
// the fault itself rather than at a later difference in verdicts; a release
// build neither checks nor evaluates them. CHECKER_CONTRACTS turns them on in
// any other build. (The asan build defines NDEBUG, so assert would not serve.)
#pragma once

#if defined(CHECKER_CONTRACTS) || defined(__SANITIZE_ADDRESS__) || \
    defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
#define CHECKER_CONTRACTS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHECKER_CONTRACTS_CHECKED 1
#endif
#endif

namespace checker {

/// True in the builds that check contracts.
#if defined(CHECKER_CONTRACTS_CHECKED)
inline constexpr bool kContractsChecked = true;
#else
inline constexpr bool kContractsChecked = false;
#endif

/// Reports the broken contract on the standard error and aborts.
[[noreturn]] void BreakContract(const char* condition, const char* file, int line);

}  // namespace checker

/// Requires `condition`; where contracts are not checked it is compiled but never evaluated.
#if defined(CHECKER_CONTRACTS_CHECKED)
#define CHECKER_EXPECTS(condition) \
  ((condition) ? void(0) : ::checker::BreakContract(#condition, __FILE__, __LINE__))
#else
#define CHECKER_EXPECTS(condition) void(sizeof(!(condition)))
#endif
