// ejudge's handling of a checker's message, rewritten from its description
// (prepare_checker_comment and the code around it), to check what ejudge shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harness {

/// The comment ejudge keeps of a checker's standard error for exit status
/// `status`: none but for OK, PE and WA (0, 4, 5); otherwise the first line with
/// `"`, `&`, `<` and `>` turned into "?", and, when over 128 bytes, cut to its
/// first 120 bytes and "...". (ejudge also shows code page 866's byte FF as a
/// no-break space, which the checker's UTF-8 is already: it changes nothing here.)
inline std::optional<std::string> EjudgeComment(int status, std::string_view standardError) {
  if (status != 0 && status != 4 && status != 5) return std::nullopt;
  std::string comment(standardError.substr(0, standardError.find('\n')));
  for (char& c : comment)
    if (c == '"' || c == '&' || c == '<' || c == '>') c = '?';
  if (comment.size() > 128) comment = comment.substr(0, 120) + "...";
  return comment;
}

}  // namespace harness
