// ejudge's handling of a checker's message, rewritten from its description
// (prepare_checker_comment and the code around it), to check what ejudge shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harness {

/// The comment ejudge keeps of a checker's log (its standard output and
/// error) for exit status `status`: none but for OK, PE and WA (0, 4, 5);
/// otherwise the whole log with each control character (the line breaks
/// among them) as a space and the trailing spaces gone, `"`, `&`, `<` and `>`
/// turned into "?", and, when over 128 bytes, cut to its first 120 bytes (back
/// to a UTF-8 character's start) and "...". (ejudge also shows code page
/// 866's byte FF as a no-break space, which the checker's UTF-8 is already.)
inline std::optional<std::string> EjudgeComment(int status, std::string_view log) {
  if (status != 0 && status != 4 && status != 5) return std::nullopt;
  std::string comment(log);
  for (char& c : comment) {
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
    if (c == '"' || c == '&' || c == '<' || c == '>') c = '?';
  }
  comment.erase(comment.find_last_not_of(' ') + 1);
  if (comment.size() > 128) {
    std::size_t end = 120;
    while (end > 0 && (static_cast<unsigned char>(comment[end]) & 0xC0) == 0x80) --end;
    comment = comment.substr(0, end) + "...";
  }
  return comment;
}

}  // namespace harness
