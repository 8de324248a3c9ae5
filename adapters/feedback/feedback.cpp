// The jury's lines. The checker's messages are a closed set: each comment is
// recognised with its variable parts (numbers, a token, a file's name, the cut
// at 255 bytes) and given its English meaning, in step with the README's
// Messages table; the brief line is composed from the same recognition.
#include "adapters/feedback/feedback.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "check/rule/layout_rule.h"
#include "framework/framework.h"
#include "framework/messages.h"
#include "text/cp866.h"

namespace checker::feedback {

namespace {

using std::string_view;

using messages::kBadCode;
using messages::kExtraOutput;
using messages::kMissingFile;
using messages::kNoNumber;
using messages::kNoResultFile;
using messages::kOpenFailed;
using messages::kPartial;
using messages::kReadError;
using messages::kReadPastEnd;
using messages::kTokenTooLong;
using messages::kTooBig;
using messages::kUsage;
constexpr string_view kTokenBefore = messages::kNotANumberBefore;
constexpr string_view kTokenAfter = messages::kNotANumberAfter;

constexpr string_view kBeatenRussian =
    "Правильная раскладка в выводе даёт сумму меньше ответа жюри: ответ жюри не минимален по "
    "правилам этой проверки, жюри следует проверить тест"_cp866;
constexpr string_view kBeatenEnglish =
    "the output's valid layout sums below the jury's answer: the jury's answer is not the "
    "minimum under this checker's rules, and the jury should look at the test";
constexpr string_view kCut = "; the message was cut at 255 bytes";
constexpr string_view kEllipsis = "…";

struct Meaning {
  string_view russian, english;
};

constexpr Meaning kDescriptions[] = {
    {messages::kWrongAnswer, "wrong answer"},
    {messages::kPresentationError, "wrong output format"},
    {messages::kFailure, "error"},
};

// Comments that are always the same.
constexpr Meaning kExact[] = {
    {kLineTooLong, "a line is longer than W"},
    {kReportChanged, "a word differs; also: words missing before a final line break"},
    {kReportLonger, "words after the report's end"},
    {kReportShorter, "the output ends before the report"},
    {kWrongSum, "the stated sum is not the layout's"},
    {kBrokenTest, "wrong test: a valid layout sums below the jury's answer"},
    {kExtraOutput, "more than blanks after the output's end"},
    {kBadCode, "an invalid verdict code"},
};

// A stream's faults: about the output as they stand, about a test's file with " (NAME)" after.
struct AboutAFile {
  string_view russian, output, test;
};
constexpr AboutAFile kAboutAFile[] = {
    {kNoNumber, "no stated sum", "the test's file ends before W or the jury's sum"},
    {kTokenTooLong, "a word over 255 bytes", "a word or number over 255 bytes in the test's file"},
    {kTooBig, "W outside -32768 to 32767", "W outside -32768 to 32767"},
    {kReadError, "a read error", "a read error in the test's file"},
    {kReadPastEnd, "a read past the end of a file", "a read past the end of the test's file"},
};

// Messages that a file's name ends: the contestant's (a presentation error) or the checker's.
struct Named {
  string_view russian, contestant, checker;
};
constexpr Named kNamed[] = {
    {kMissingFile, "no output file", "no input or answer file"},
    {kOpenFailed, "a file that exists but cannot be opened",
     "a file that exists but cannot be opened"},
    {kNoResultFile, "the result file cannot be written, or is a file read",
     "the result file cannot be written, or is a file read"},
    {messages::kResultLocked, "another process held the result file's lock for 5 seconds",
     "another process held the result file's lock for 5 seconds"},
};

// One line of the message as the checker wrote it (code page 866), and its
// meaning: English with the variable parts' own bytes in it.
struct Line {
  string_view russian;
  std::string english;
};

// A piece of the brief line: the message's own words, what the files brought,
// or the quotes that the brief line shows as « ».
struct Piece {
  enum Kind { Words, FromFiles, Opening, Closing } kind;
  string_view cp866;
};

struct Message {
  std::vector<Line> lines;
  std::vector<Piece> brief;
};

bool IsDecimal(string_view s) {
  if (s.starts_with('-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string Joined(std::initializer_list<string_view> parts) {
  std::string out;
  for (string_view part : parts) out += part;
  return out;
}

// The " (NAME)" that ends a message about a test's file, as far as the cut at
// 255 bytes left it; false when `after` is not such an ending.
bool NameInParentheses(string_view after, string_view& name, bool& cut) {
  if (after == " ") {
    name = {};
    cut = true;
    return true;
  }
  if (!after.starts_with(" (")) return false;
  name = after.substr(2);
  cut = !name.ends_with(')');
  if (!cut) name.remove_suffix(1);
  return true;
}

Message Recognise(const Verdict& verdict) {
  const string_view comment = verdict.comment;
  Message m;
  if (comment.empty()) return m;
  const auto words = [](string_view t) { return Piece{Piece::Words, t}; };
  const auto fromFiles = [](string_view t) { return Piece{Piece::FromFiles, t}; };
  const auto named = [&](string_view name) {
    m.brief.insert(m.brief.end(), {words(" ("), fromFiles(name), words(")")});
  };
  string_view name;
  bool cut = false;

  for (const Meaning& e : kExact) {
    if (comment != e.russian) continue;
    m.lines.push_back({comment, std::string(e.english)});
    if (comment == kBrokenTest) m.lines.push_back({kBeatenRussian, std::string(kBeatenEnglish)});
    m.brief = {words(comment)};
    return m;
  }
  if (const std::size_t at = comment.find(kInsteadOf); at != string_view::npos) {
    const string_view stated = comment.substr(0, at), jury = comment.substr(at + kInsteadOf.size());
    if (IsDecimal(stated) && IsDecimal(jury)) {
      m.lines.push_back(
          {comment, Joined({"the stated sum ", stated, " is above the jury's ", jury})});
      m.brief = {fromFiles(stated), words(kInsteadOf), fromFiles(jury)};
      return m;
    }
  }
  if (comment.starts_with(kUsage)) {
    string_view synopsis = comment.substr(kUsage.size());
    if (synopsis.starts_with("\r\n")) synopsis.remove_prefix(2);
    if (synopsis.starts_with(' ')) synopsis.remove_prefix(1);
    m.lines.push_back({kUsage, "wrong arguments; the usage follows"});
    if (!synopsis.empty()) m.lines.push_back({synopsis, ""});
    m.brief = {words(kUsage)};
    return m;
  }
  // Вместо "TOKEN" ожидалось целое число: the token holds no blank, so the
  // first quote that a space follows closes it.
  if (const std::string opening = Joined({kTokenBefore, " \""}); comment.starts_with(opening)) {
    const string_view rest = comment.substr(opening.size());
    const std::string closing = Joined({"\" ", kTokenAfter});
    const std::size_t end = rest.find(closing);
    string_view token = rest.substr(0, end), after;
    if (end != string_view::npos) {
      after = rest.substr(end + closing.size());
    } else {
      cut = true;
      token = rest.substr(0, rest.find("\" "));
      if (token.size() == rest.size() && token.ends_with('"')) token.remove_suffix(1);
    }
    const bool aboutATestsFile = !after.empty() && NameInParentheses(after, name, cut);
    m.lines.push_back(
        {comment, Joined({token, " is no integer", aboutATestsFile ? " in the test's file" : "",
                          cut ? kCut : ""})});
    m.brief = {words(kTokenBefore),  words(" "), {Piece::Opening, {}}, fromFiles(token),
               {Piece::Closing, {}}, words(" "), words(kTokenAfter)};
    if (aboutATestsFile) named(name);
    return m;
  }
  for (const AboutAFile& a : kAboutAFile) {
    if (comment == a.russian) {
      m.lines.push_back({comment, std::string(a.output)});
      m.brief = {words(comment)};
      return m;
    }
    if (comment.starts_with(a.russian) &&
        NameInParentheses(comment.substr(a.russian.size()), name, cut)) {
      m.lines.push_back({comment, Joined({a.test, cut ? kCut : ""})});
      m.brief = {words(a.russian)};
      named(name);
      return m;
    }
  }
  for (const Named& n : kNamed) {
    if (!comment.starts_with(n.russian)) continue;
    m.lines.push_back({comment, std::string(verdict.code == Fail ? n.checker : n.contestant)});
    m.brief = {words(n.russian), fromFiles(comment.substr(n.russian.size()))};
    return m;
  }
  // No message of the checker's: shown as it is, with no meaning to add.
  m.lines.push_back({comment, ""});
  m.brief = {fromFiles(comment)};
  return m;
}

std::string Utf8(string_view cp866, Refused refused) {
  std::string out;
  for (char byte : cp866) {
    const unsigned char b = static_cast<unsigned char>(byte);
    if (refused(b < 0x80 ? b : kCp866High[b - 0x80])) {
      out += '?';
      continue;
    }
    char utf8[kLongestUtf8];
    out.append(utf8, Utf8Of(b, utf8));
  }
  return out;
}

string_view EnglishOfDescription(string_view description) {
  for (const Meaning& d : kDescriptions)
    if (description == d.russian) return d.english;
  if (description.starts_with("PC") && description.ends_with(kPartial)) return "partially correct";
  return {};
}

// Characters a judge that shows a short comment turns into "?" itself.
bool RefusedInBrief(char32_t c) {
  return IsControl(c) || c == '"' || c == '&' || c == '<' || c == '>';
}

// The largest length up to `n` that ends at a character's boundary.
std::size_t Boundary(string_view utf8, std::size_t n) {
  while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Cuts what the files brought, the longest first, until the line fits; the
// message's own words are cut only when they alone are too long.
std::string Fitted(const std::vector<Piece>& pieces) {
  std::vector<std::string> parts;
  std::vector<bool> shrinkable, cut(pieces.size(), false);
  std::size_t total = 0;
  for (const Piece& p : pieces) {
    parts.push_back(p.kind == Piece::Opening ? "«"
                    : p.kind == Piece::Closing
                        ? "»"
                        : Utf8(p.cp866, p.kind == Piece::Words ? IsControl : RefusedInBrief));
    shrinkable.push_back(p.kind == Piece::FromFiles);
    total += parts.back().size();
  }
  while (total > kBriefBytes) {
    std::size_t longest = parts.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::size_t body = parts[i].size() - (cut[i] ? kEllipsis.size() : 0);
      if (shrinkable[i] && body > (cut[i] ? 0 : kEllipsis.size()) &&
          (longest == parts.size() || parts[i].size() > parts[longest].size()))
        longest = i;
    }
    if (longest == parts.size()) break;
    std::string& part = parts[longest];
    const std::string body = part.substr(0, part.size() - (cut[longest] ? kEllipsis.size() : 0));
    const std::size_t drop = total - kBriefBytes + (cut[longest] ? 0 : kEllipsis.size());
    const std::size_t keep = Boundary(body, body.size() > drop ? body.size() - drop : 0);
    total -= part.size();
    part = body.substr(0, keep) + std::string(kEllipsis);
    total += part.size();
    cut[longest] = true;
  }
  std::string line;
  for (const std::string& part : parts) line += part;
  line.erase(0, line.find_first_not_of(' '));
  if (line.size() > kBriefBytes) {
    // The message's own words, cut at the last space that leaves room for the ellipsis.
    const std::size_t space = line.rfind(' ', kBriefBytes - kEllipsis.size());
    line = line.substr(0, space != std::string::npos && space > 0
                              ? space
                              : Boundary(line, kBriefBytes - kEllipsis.size())) +
           std::string(kEllipsis);
  }
  return line;
}

}  // namespace

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

std::vector<std::string> JuryLines(const Verdict& verdict, Refused refused) {
  std::vector<std::string> lines;
  auto add = [&](string_view russian, string_view english) {
    std::string line = Utf8(russian, refused);
    if (!english.empty()) line += " (" + Utf8(english, refused) + ")";
    lines.push_back(std::move(line));
  };
  add(verdict.description, EnglishOfDescription(verdict.description));
  for (const Line& line : Recognise(verdict).lines) add(line.russian, line.english);
  return lines;
}

std::string BriefLine(const Verdict& verdict) {
  const Message m = Recognise(verdict);
  return Fitted(m.brief.empty() ? std::vector<Piece>{{Piece::Words, verdict.description}}
                                : m.brief);
}

bool JuryBeaten(const Verdict& verdict) {
  return verdict.code == Fail && verdict.comment.View() == kBrokenTest;
}

}  // namespace checker::feedback
