// Messages held to a model of their own: every kind composed with a text and
// a test's file of every length that puts the 255-byte cut before, on and
// after each boundary of its parts, and every derived text (the comment, the
// jury's lines with their English, the brief line) against what the README
// says of them. The model's code page 866 comes from the C library's iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/feedback/feedback.h"
#include "check/rule/layout_rule.h"
#include "framework/framework.h"
#include "tests/support/random.h"

namespace {

using std::string;
using std::string_view;
namespace m = checker::messages;

// --- The model ---------------------------------------------------------------

// Code page 866 in UTF-8 by the C library, each control character as "?".
string Utf8(string_view cp866) {
  static const iconv_t convert = iconv_open("UTF-8", "CP866");
  string out;
  for (const char c : cp866) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += '?';
      continue;
    }
    char in[1] = {c}, utf8[8];
    char *from = in, *to = utf8;
    std::size_t left = 1, room = sizeof utf8;
    iconv(convert, &from, &left, &to, &room);
    out.append(utf8, static_cast<std::size_t>(to - utf8));
  }
  return out;
}

// A kind as the README's Messages table tells it: its English, %1 and %2
// standing for the texts that fill it, and its English in a test's file.
struct Told {
  const checker::MessageKind* kind;
  checker::ResultCode code;
  string english, inATestsFile = {};
};

const Told kTold[] = {
    {&checker::kAbove, checker::WrongAnswer, "the stated sum %1 is above the jury's %2"},
    {&checker::kLineTooLong, checker::WrongAnswer, "a line is longer than W"},
    {&checker::kReportChanged, checker::WrongAnswer,
     "a word differs, or words are missing before a final line break"},
    {&checker::kReportLonger, checker::WrongAnswer, "words after the end of the report"},
    {&checker::kReportShorter, checker::WrongAnswer, "the output ends before the report does"},
    {&checker::kWrongSum, checker::WrongAnswer, "the stated sum is not the sum of the layout"},
    {&checker::kBrokenTest, checker::Fail,
     "wrong test: a valid layout sums below the jury's answer"},
    {&m::kExtraOutput, checker::PresentationError, "more than blanks after the end of the output"},
    {&m::kBadCode, checker::Fail, "an invalid verdict code"},
    {&m::kNoNumber, checker::PresentationError, "no stated sum",
     "the test's file ends before W or the jury's sum"},
    {&m::kNotANumber, checker::PresentationError, "“%1” is not an integer",
     "“%1” is not an integer in the test's file"},
    {&m::kTokenTooLong, checker::PresentationError, "a word longer than 255 bytes",
     "a word or number longer than 255 bytes in the test's file"},
    {&m::kTooBig, checker::Fail, "W is outside -32768 to 32767"},
    {&m::kReadError, checker::Fail, "a read error", "a read error in the test's file"},
    {&m::kReadPastEnd, checker::Fail, "a read past the end of a file",
     "a read past the end of the test's file"},
    {&m::kMissingFile, checker::PresentationError, "no output file",
     "the input or answer file is missing"},
    {&m::kOpenFailed, checker::Fail, "a file that exists but cannot be opened"},
    {&m::kNoResultFile, checker::Fail,
     "the result file cannot be written, or is one of the files read"},
    {&m::kResultLocked, checker::Fail, "another process held the result file's lock for 5 seconds"},
    {&m::kUsage, checker::Fail, "wrong arguments; the usage follows"},
    {&m::kOwnWords, checker::WrongAnswer, ""},
};

// One text of a message as the checker composes it, whole.
struct Part {
  enum Of { Words, Filled, Quote, Break } of;
  string bytes;
};

// The kind's words around its slots, each slot's text, and, for a test's
// file that no slot names, " (", the name and ")".
std::vector<Part> ModelParts(const checker::MessageKind& kind, const checker::Facts& facts) {
  std::vector<Part> parts;
  auto words = [&](string_view w) {
    if (!w.empty()) parts.push_back({Part::Words, string(w)});
  };
  auto slot = [&](const checker::MessageKind::Slot& s) {
    const string text(facts.text.View());
    switch (s.part) {
      case checker::Part::None:
        break;
      case checker::Part::Text:
      case checker::Part::FileName:
        parts.push_back({Part::Filled, text});
        break;
      case checker::Part::Quoted:
        parts.insert(parts.end(), {{Part::Quote, "\""}, {Part::Filled, text}, {Part::Quote, "\""}});
        break;
      case checker::Part::OwnLine:
        parts.insert(parts.end(), {{Part::Break, "\r\n"}, {Part::Filled, text}});
        break;
      case checker::Part::Figure:
        parts.push_back(
            {Part::Filled, facts.*s.figure ? std::to_string(*(facts.*s.figure)) : string()});
        break;
    }
  };
  words(kind.before);
  slot(kind.first);
  words(kind.between);
  slot(kind.second);
  words(kind.after);
  const bool named =
      kind.first.part == checker::Part::FileName || kind.second.part == checker::Part::FileName;
  if (!facts.testFile.Empty() && !named)
    parts.insert(
        parts.end(),
        {{Part::Words, " ("}, {Part::Filled, string(facts.testFile.View())}, {Part::Words, ")"}});
  return parts;
}

string Joined(const std::vector<Part>& parts) {
  string all;
  for (const Part& p : parts) all += p.bytes;
  return all;
}

// The parts as the comment keeps them: its first 255 bytes.
std::vector<Part> Kept(std::vector<Part> parts) {
  std::size_t room = 255;
  for (Part& p : parts) {
    if (p.bytes.size() > room) p.bytes.resize(room);
    room -= p.bytes.size();
  }
  return parts;
}

const string kCodeEnglish[] = {"", "wrong answer", "wrong output format", "", "", "error"};

// The jury's lines: the description with its English, then the comment's
// lines, the first with the kind's English (filled from what the comment
// kept, and saying so when it was cut), and, for a beaten jury, what that
// means for the test.
std::vector<string> ModelJuryLines(const Told& told, const checker::Verdict& verdict,
                                   const std::vector<Part>& whole) {
  string description = Utf8(verdict.description.View());
  if (!kCodeEnglish[verdict.code].empty()) description += " (" + kCodeEnglish[verdict.code] + ")";
  std::vector<string> lines = {description};
  const std::vector<Part> kept = Kept(whole);
  std::vector<string> filled;
  std::vector<string> russian(1);
  for (const Part& p : kept) {
    if (p.of == Part::Break)
      russian.emplace_back();
    else
      russian.back() += p.bytes;
    if (p.of == Part::Filled) filled.push_back(p.bytes);
  }
  if (Joined(kept).empty()) return lines;
  string english = !verdict.facts.testFile.Empty() && !told.inATestsFile.empty() ? told.inATestsFile
                                                                                 : told.english;
  for (std::size_t n = 0; n < 2 && n < filled.size(); ++n) {
    const string mark = "%" + std::to_string(n + 1);
    if (const std::size_t at = english.find(mark); at != string::npos)
      english.replace(at, 2, Utf8(filled[n]));
  }
  if (!english.empty() && Joined(whole).size() > 255)
    english += "; the message was cut at 255 bytes";
  lines.push_back(Utf8(russian[0]) + (english.empty() ? "" : " (" + english + ")"));
  for (std::size_t i = 1; i < russian.size(); ++i) lines.push_back(Utf8(russian[i]));
  if (told.kind == &checker::kBrokenTest)
    lines.push_back(
        "Правильная раскладка в выводе даёт сумму меньше ответа жюри: ответ жюри не минимален по "
        "правилам этой проверки, жюри следует проверить тест (the output's valid layout sums below "
        "the jury's answer: the jury's answer is not the minimum under this checker's rules, and "
        "the jury should look at the test)");
  return lines;
}

// A filled text as the brief line shows it: a judge's own marks as "?".
string BriefOf(string_view cp866) {
  string out = Utf8(cp866);
  for (char& c : out)
    if (c == '"' || c == '&' || c == '<' || c == '>') c = '?';
  return out;
}

bool IsUtf8(string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The brief line: the first line of the whole message in at most 120 bytes,
// « » for its quotes; whole when it fits, else each filled text that is cut
// ends in "…" and is a beginning of its whole, and the kind's own words stay.
void ExpectBrief(const string& brief, const std::vector<Part>& whole) {
  std::vector<Part> shown;
  for (const Part& p : whole) {
    if (p.of == Part::Break) break;
    shown.push_back(
        {p.of, p.of == Part::Quote
                   ? (shown.empty() || shown.back().of != Part::Filled ? string("«") : string("»"))
               : p.of == Part::Filled ? BriefOf(p.bytes)
                                      : Utf8(p.bytes)});
  }
  const string unstripped = Joined(shown);
  const std::size_t spaces = unstripped.find_first_not_of(' ');
  const string full = unstripped.substr(spaces == string::npos ? unstripped.size() : spaces);
  EXPECT_LE(brief.size(), 120u);
  EXPECT_TRUE(IsUtf8(brief)) << brief;
  if (full.size() <= 120) {
    EXPECT_EQ(brief, full);
    return;
  }
  string words;
  for (const Part& p : shown)
    if (p.of != Part::Filled) words += p.bytes;
  if (words.size() > 120) {
    // The kind's own words alone are too long: cut at a space, with "…".
    ASSERT_TRUE(brief.ends_with("…")) << brief;
    const string kept = brief.substr(0, brief.size() - 3);
    EXPECT_TRUE(full.starts_with(kept + " ")) << brief;
    return;
  }
  // Too long: it is cut, filled texts first, so it fills the room but for
  // less than one character and an ellipsis.
  EXPECT_GE(brief.size(), 120u - 3 - 2) << brief;
  std::size_t at = 0;
  const string text = unstripped.substr(0, unstripped.size() - full.size()) + brief;
  for (const Part& p : shown) {
    if (p.of != Part::Filled) {
      EXPECT_EQ(text.substr(at, p.bytes.size()), p.bytes) << "words of the kind in " << brief;
      at += p.bytes.size();
      continue;
    }
    // The longest beginning of the filled text that the line holds, then "…" if it was cut.
    std::size_t n = 0;
    while (n < p.bytes.size() && at + n < text.size() && text[at + n] == p.bytes[n]) ++n;
    if (n < p.bytes.size()) {
      ASSERT_EQ(text.substr(at + n, 3), "…") << brief;
      n += 3;
    }
    at += n;
  }
  EXPECT_EQ(at, text.size()) << brief;
}

// --- The tests ---------------------------------------------------------------------

// A text of `length` bytes with letters, quotes, a judge's marks and a control byte.
string TextOf(support::SplitMix64& random, std::size_t length) {
  static const string bytes = "ab\xA6\xE0\x80\"&<> x\x01";
  string text;
  while (text.size() < length) text += random.PickByte(bytes);
  return text;
}

// Every kind with texts and test's files of every length from short to past
// the cut: the comment, the jury's lines with their English, and the brief line.
TEST(MessageModel, EveryKindAtEveryCutIsToldWhole) {
  support::SplitMix64 random(0x3e55a6e);
  for (const Told& told : kTold) {
    const auto& kind = *told.kind;
    const bool hasText =
        kind.first.part != checker::Part::None && kind.first.part != checker::Part::Figure;
    SCOPED_TRACE(Utf8(kind.before));
    int lengthsMet[3] = {};
    // The figures stay for the kind, so that its length grows with its texts' by one.
    const auto stated = static_cast<std::int64_t>(random.Next());
    const auto jury = -static_cast<std::int64_t>(random.Below(100000));
    // A kind with a text: that at every length, beside test's files of a few;
    // one without: a test's file of every length.
    std::vector<std::size_t> fileLengths = {0, 1, 20, 150, 200, 230, 255};
    if (!hasText)
      for (std::size_t n = 2; n < 255; ++n) fileLengths.push_back(n);
    for (const std::size_t fileLength : fileLengths) {
      for (std::size_t textLength = 0; textLength <= (hasText ? 255u : 0u); ++textLength) {
        checker::Facts facts;
        facts.text = checker::ShortString(TextOf(random, textLength));
        facts.testFile = checker::ShortString(TextOf(random, fileLength));
        facts.stated = stated;
        facts.jury = jury;
        const checker::Verdict verdict =
            checker::Decide(told.code, kind, facts,
                            {.absent = false, .blanksOnly = true, .restAt = -1, .name = {}});
        ASSERT_EQ(verdict.kind, &kind);
        const std::vector<Part> whole = ModelParts(kind, facts);
        const string joined = Joined(whole);
        if (joined.size() >= 254 && joined.size() <= 256) ++lengthsMet[joined.size() - 254];
        SCOPED_TRACE("text " + std::to_string(textLength) + ", file " + std::to_string(fileLength) +
                     ", composed " + std::to_string(joined.size()));
        EXPECT_EQ(string(verdict.comment.View()), joined.substr(0, 255));
        EXPECT_EQ(checker::feedback::JuryLines(verdict), ModelJuryLines(told, verdict, whole));
        if (joined.empty())
          EXPECT_EQ(checker::feedback::BriefLine(verdict), Utf8(verdict.description.View()));
        else
          ExpectBrief(checker::feedback::BriefLine(verdict), whole);
      }
    }
    // Each kind is composed at 254, 255 and 256 bytes, around where the cut begins.
    for (const int met : lengthsMet) EXPECT_GT(met, 0);
  }
}

// A cut exactly between two parts and one inside a part, each at the comment's
// last byte: the quote of a token closed at byte 255 or dropped with it.
TEST(MessageModel, ACutBetweenPartsOrInsideOneIsSaid) {
  const string before(m::kNotANumber.before), after(m::kNotANumber.between);
  const struct Row {
    const char* name;
    std::size_t textLength;
    bool cut;
  } rows[] = {
      {"the closing quote is byte 255, the words after it dropped", 255 - before.size() - 2, true},
      {"the token's last byte is byte 255", 255 - before.size() - 1, true},
      {"the token cut inside", 255 - before.size(), true},
      {"the whole message is 255 bytes", 255 - before.size() - 2 - after.size(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    checker::Facts facts;
    facts.text = checker::ShortString(string(row.textLength, 't'));
    const checker::Verdict verdict =
        checker::Decide(checker::PresentationError, m::kNotANumber, facts,
                        {.absent = false, .blanksOnly = true, .restAt = -1, .name = {}});
    const std::vector<string> lines = checker::feedback::JuryLines(verdict);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].ends_with("; the message was cut at 255 bytes)"), row.cut) << lines[1];
    EXPECT_EQ(verdict.comment.Length(), 255u);
  }
}

// A brief line drops its leading spaces, so a message that fits once they go
// is whole, and one of spaces alone leaves the line empty.
TEST(MessageModel, ABriefLineThatFitsWithoutItsLeadingSpacesIsWhole) {
  for (const std::size_t spaces : {1u, 2u, 30u}) {
    SCOPED_TRACE(spaces);
    for (const string& words : {string(120, 'w'), string()}) {
      const checker::Verdict verdict = checker::Failure(m::kOwnWords, string(spaces, ' ') + words);
      EXPECT_EQ(checker::feedback::BriefLine(verdict), words);
    }
  }
}

}  // namespace
