// The jury's lines, rendered from the verdict's kind of message and its
// facts: each kind's English meaning from its row, with the parts the comment
// kept in it, and the brief line from the same pieces, whole.
#include "adapters/feedback/feedback.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/feedback/kinds.h"
#include "framework/framework.h"
#include "text/cp866.h"

namespace checker::feedback {

std::string Utf8(std::string_view cp866, Refused refused) {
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

namespace {

using std::string_view;

constexpr string_view kBeatenRussian =
    "Правильная раскладка в выводе даёт сумму меньше ответа жюри: ответ жюри не минимален по "
    "правилам этой проверки, жюри следует проверить тест"_cp866;
constexpr string_view kBeatenEnglish =
    "the output's valid layout sums below the jury's answer: the jury's answer is not the "
    "minimum under this checker's rules, and the jury should look at the test";
constexpr string_view kCut = "; the message was cut at 255 bytes";
// A file saved with a UTF-8 byte order mark begins with these bytes.
constexpr string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr string_view kEllipsis = "…";

// A part the files brought, in UTF-8, cut after `most` of its bytes with "…".
std::string Shown(string_view cp866, std::size_t most, Refused refused) {
  if (cp866.size() <= most) return Utf8(cp866, refused);
  return Utf8(cp866.substr(0, most), refused) + std::string(kEllipsis);
}

// The meaning of `verdict`'s message in UTF-8, its parts filled in from
// `kept`, characters `refused` in them as "?"; empty for a kind with none (a
// check's own words).
std::string EnglishOf(const Verdict& verdict, const Pieces& kept, bool cut, std::size_t most,
                      Refused refused) {
  const KindRow row = RowOf(verdict.kind->id);
  if (row.english.empty()) return {};
  std::vector<string_view> parts;
  for (const Piece& piece : kept)
    if (piece.role == Piece::Filled) parts.push_back(piece.bytes);
  const string_view text =
      !verdict.facts.testFile.Empty() && !row.inTestFile.empty() ? row.inTestFile : row.english;
  std::string english;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t part = i + 1 < text.size() && text[i] == '%'
                                 ? static_cast<std::size_t>(text[i + 1] - '1')
                                 : parts.size();
    if (part < parts.size()) {
      english += Shown(parts[part], most, refused);
      ++i;
    } else {
      english += text[i];
    }
  }
  // The mark that an editor put at a file's start, named for what it is.
  const Facts& f = verdict.facts;
  if (row.after == Afterword::ByteOrderMark && f.text.View().starts_with(kByteOrderMark)) {
    if (f.testFile.Empty() && f.output == 0)
      english += ": the output begins with a UTF-8 byte order mark (EF BB BF)";
    if (!f.testFile.Empty() && f.input <= 0)
      english +=
          ": the file begins with a UTF-8 byte order mark (EF BB BF), which the jury should remove";
  }
  if (cut) english += kCut;
  return english;
}

string_view EnglishOfCode(ResultCode code) {
  switch (static_cast<int>(code)) {
    case Ok:
      return {};
    case WrongAnswer:
      return "wrong answer";
    case PresentationError:
      return "wrong output format";
    case Fail:
      return "error";
    default:
      return "partially correct";
  }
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

// The message's first line in at most kBriefBytes: what the files brought is
// cut, the longest first, until the line fits; the message's own words are
// cut only when they alone are too long.
std::string Fitted(const Pieces& pieces) {
  std::vector<std::string> parts;
  std::vector<bool> shrinkable;
  std::size_t total = 0;
  for (const Piece& p : pieces) {
    if (p.role == Piece::LineBreak) break;
    parts.push_back(p.role == Piece::OpenQuote ? "«"
                    : p.role == Piece::CloseQuote
                        ? "»"
                        : Utf8(p.bytes, p.role == Piece::Words ? IsControl : RefusedInBrief));
    shrinkable.push_back(p.role == Piece::Filled);
    total += parts.back().size();
  }
  // The line's leading spaces are dropped, so they take none of its room.
  for (std::string& part : parts) {
    const std::size_t spaces = std::min(part.find_first_not_of(' '), part.size());
    total -= spaces;
    part.erase(0, spaces);
    if (!part.empty()) break;
  }
  // A cut makes the line fit, or leaves its part only the ellipsis: no part is cut twice.
  while (total > kBriefBytes) {
    std::size_t longest = parts.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (shrinkable[i] && parts[i].size() > kEllipsis.size() &&
          (longest == parts.size() || parts[i].size() > parts[longest].size()))
        longest = i;
    }
    if (longest == parts.size()) break;
    std::string& part = parts[longest];
    const std::size_t drop = total - kBriefBytes + kEllipsis.size();
    const std::size_t keep = Boundary(part, part.size() > drop ? part.size() - drop : 0);
    total -= part.size();
    part = part.substr(0, keep) + std::string(kEllipsis);
    total += part.size();
    shrinkable[longest] = false;
  }
  std::string line;
  for (const std::string& part : parts) line += part;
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

std::vector<std::string> JuryLines(const Verdict& verdict, Refused refused, std::size_t most) {
  std::vector<std::string> lines;
  auto add = [&](string_view russian, string_view english) {
    std::string line = Utf8(russian, refused);
    if (!english.empty()) line += " (" + Utf8(english, refused) + ")";
    lines.push_back(std::move(line));
  };
  add(verdict.description, EnglishOfCode(verdict.code));
  if (verdict.comment.Empty()) return lines;
  // The comment as the checker wrote it, a line for each of its lines, its
  // meaning after the first.
  const Pieces whole = Compose(*verdict.kind, verdict.facts), kept = Kept(whole);
  bool cut = false;
  std::vector<std::string> russian(1);
  for (std::size_t i = 0; i < kept.count; ++i) {
    const Piece& piece = kept.piece[i];
    cut = cut || piece.bytes.Length() < whole.piece[i].bytes.Length();
    if (piece.role == Piece::LineBreak)
      russian.emplace_back();
    else
      russian.back() += piece.role == Piece::Filled ? Shown(piece.bytes.View(), most, refused)
                                                    : Utf8(piece.bytes.View(), refused);
  }
  lines.push_back(russian[0]);
  if (const std::string english = EnglishOf(verdict, kept, cut, most, refused); !english.empty())
    lines.back() += " (" + english + ")";
  for (std::size_t i = 1; i < russian.size(); ++i) lines.push_back(russian[i]);
  if (JuryBeaten(verdict)) add(kBeatenRussian, kBeatenEnglish);
  return lines;
}

std::string BriefLine(const Verdict& verdict) {
  if (verdict.comment.Empty()) {
    Pieces description;
    description.piece[description.count++] = {Piece::Words, verdict.description};
    return Fitted(description);
  }
  return Fitted(Compose(*verdict.kind, verdict.facts));
}

bool JuryBeaten(const Verdict& verdict) {
  return RowOf(verdict.kind->id).after == Afterword::BeatenJury;
}

}  // namespace checker::feedback
