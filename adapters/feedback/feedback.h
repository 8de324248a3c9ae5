// What a jury reads of a decided verdict: each Russian line of the checker's
// message in UTF-8, followed by its English meaning, composed in one place for
// every adapter that shows the message to a jury.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/verdict.h"

namespace checker::feedback {

/// Whether a judge refuses a character in its text; a refused one is shown as "?".
using Refused = bool (*)(char32_t c);

/// Control characters (below U+0020, and U+007F): no judge gets them, since
/// they could break a line, forge one, or drive a terminal.
[[nodiscard]] bool IsControl(char32_t c);

/// Code page 866 bytes in UTF-8, each character `refused` as "?".
[[nodiscard]] std::string Utf8(std::string_view cp866, Refused refused = IsControl);

/// The verdict's lines in UTF-8, without line ends: the description, then each
/// line of the comment, each followed by its English meaning in parentheses
/// ("WA Неверный ответ (wrong answer)"); for the output that beats the jury, a
/// last line says what that means for the test. Characters `refused` are "?".
/// A part the files brought (a token, a name) longer than `most` bytes shows
/// its first `most`, then "…".
[[nodiscard]] std::vector<std::string> JuryLines(const Verdict& verdict,
                                                 Refused refused = IsControl,
                                                 std::size_t most = SIZE_MAX);

/// The most bytes of BriefLine: a judge that shows a short comment keeps up
/// to 128 bytes and cuts a longer one to 120.
inline constexpr std::size_t kBriefBytes = 120;

/// The message in Russian as one UTF-8 line of at most kBriefBytes bytes, for a
/// judge that shows a short comment: the comment (the description when there
/// is none) with « » for its quotes, "?" for `"`, `&`, `<`, `>` and controls
/// in what the files brought, and a token or name cut short with "…" where it
/// would push the message's words out.
[[nodiscard]] std::string BriefLine(const Verdict& verdict);

/// True for the failure the checker declares when the output's valid layout
/// sums below the jury's answer (" Неправильный тест").
[[nodiscard]] bool JuryBeaten(const Verdict& verdict);

}  // namespace checker::feedback
