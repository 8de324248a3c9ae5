// A kind told with its facts: its pieces, and the comment they make, cut at
// 255 bytes like every composed text.
#include "framework/messages.h"

namespace checker {

namespace {

struct Composer {
  const Facts& facts;
  Pieces pieces;

  void Add(Piece::Role role, std::string_view bytes) {
    if (role == Piece::Words && bytes.empty()) return;
    pieces.piece[pieces.count++] = {role, ShortString(bytes)};
  }

  void Fill(const MessageKind::Slot& slot) {
    switch (slot.part) {  // GCOVR_EXCL_BR_LINE
      case Part::None:
        return;
      case Part::Text:
      case Part::FileName:
        return Add(Piece::Filled, facts.text);
      case Part::Quoted:
        Add(Piece::OpenQuote, "\"");
        Add(Piece::Filled, facts.text);
        return Add(Piece::CloseQuote, "\"");
      case Part::OwnLine:
        Add(Piece::LineBreak, "\r\n");
        return Add(Piece::Filled, facts.text);
      case Part::Figure: {
        const std::optional<std::int64_t>& figure = facts.*slot.figure;
        return Add(Piece::Filled, figure ? Decimal(*figure) : ShortString());
      }
    }
  }
};

// The most pieces: words, three of a quoted slot, words, three of any slot, words, and a
// test's file's name in parentheses.
static_assert(Pieces::kMost >= 1 + 3 + 1 + 3 + 1 + 3, "room for every kind's pieces");

}  // namespace

Pieces Compose(const MessageKind& kind, const Facts& facts) {
  Composer c{facts, {}};
  c.Add(Piece::Words, kind.before);
  c.Fill(kind.first);
  c.Add(Piece::Words, kind.between);
  c.Fill(kind.second);
  c.Add(Piece::Words, kind.after);
  const bool namesAFile = kind.first.part == Part::FileName || kind.second.part == Part::FileName;
  if (!facts.testFile.Empty() && !namesAFile) {
    c.Add(Piece::Words, " (");
    c.Add(Piece::Filled, facts.testFile);
    c.Add(Piece::Words, ")");
  }
  return c.pieces;
}

Pieces Kept(const Pieces& whole) {
  Pieces kept = whole;
  std::size_t room = ShortString::kCapacity;
  for (std::size_t i = 0; i < kept.count; ++i) {
    ShortString& bytes = kept.piece[i].bytes;
    const std::size_t n = bytes.Length() < room ? bytes.Length() : room;
    bytes = ShortString(bytes.View().substr(0, n));
    room -= n;
  }
  return kept;
}

ShortString Comment(const Pieces& whole) {
  ShortString comment;
  for (const Piece& piece : Kept(whole)) comment.Append(piece.bytes.View());
  return comment;
}

}  // namespace checker
