// The framework's messages as data: each kind of message stated once, with its
// words in code page 866 and the parts that the facts of a fault fill in, and
// the one rendering of a kind and its facts into the checker's comment, cut
// at 255 bytes. A check states its own kinds the same way
// (check/rule/layout_rule.h); whoever tells a verdict names its kind by the
// kind's object, never by its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/cp866.h"
#include "text/short_string.h"

namespace checker {

/// The facts of a fault, as far as its finder told them before the run
/// ended: the byte offsets of its places in the contestant's output and in
/// the input (-1 where none), the words read there, the figures a check adds
/// at the indices it gives them, the message's text (a token, a file's name),
/// and the name of the test's file the fault lies in. Only faults have facts.
struct Facts {
  static constexpr std::size_t kFigures = 6;
  std::int64_t output = -1;
  std::int64_t input = -1;
  std::optional<ShortString> outputText, inputText;
  std::optional<std::int64_t> figures[kFigures];
  ShortString text;
  ShortString testFile;
  bool operator==(const Facts&) const = default;
};

/// What fills a slot of a message.
enum class Part : std::uint8_t {
  None,
  Text,      ///< the facts' text as it is (a check's own words)
  FileName,  ///< the facts' text, a file's name
  Quoted,    ///< the facts' text in double quotes (a token)
  OwnLine,   ///< the facts' text on a line of its own (the usage's synopsis)
  Figure,    ///< a figure of the facts in signed decimal
};

/// One kind of message: its words around at most two slots. Each kind is
/// one object, and a verdict names it by its address.
struct MessageKind {
  struct Slot {
    Part part = Part::None;
    std::size_t figure = 0;  ///< which figure, for Part::Figure
  };
  std::string_view before;
  Slot first = {};
  std::string_view between = {};
  Slot second = {};
  std::string_view after = {};
};

/// A piece of a message told with its facts, in code page 866.
struct Piece {
  enum Role : std::uint8_t { Words, Filled, OpenQuote, CloseQuote, LineBreak } role = Words;
  ShortString bytes;
};

/// A message's pieces in order.
struct Pieces {
  static constexpr std::size_t kMost = 12;
  Piece piece[kMost];
  std::size_t count = 0;
  [[nodiscard]] const Piece* begin() const { return piece; }
  [[nodiscard]] const Piece* end() const { return piece + count; }
};

/// The pieces of `kind` told with `facts`, whole: its words and slots, then,
/// for a fault in a test's file that the kind does not name, " (", the
/// file's name and ")".
[[nodiscard]] Pieces Compose(const MessageKind& kind, const Facts& facts);

/// The pieces as the comment keeps them: its first 255 bytes, each piece cut
/// where they end (a piece past them is empty).
[[nodiscard]] Pieces Kept(const Pieces& whole);

/// The comment: the pieces' bytes as Kept leaves them, joined.
[[nodiscard]] ShortString Comment(const Pieces& whole);

namespace messages {

// The descriptions; a partial verdict is "PC", its number, then kPartial.
inline constexpr std::string_view kAccepted = "ok";
inline constexpr std::string_view kWrongAnswer = "WA Неверный ответ"_cp866;
inline constexpr std::string_view kPresentationError = "PE Неверный формат вывода"_cp866;
inline constexpr std::string_view kFailure = "ОШИБКА"_cp866;
inline constexpr std::string_view kPartial = " Частично верный ответ"_cp866;

// The framework's kinds of message.
inline constexpr MessageKind kNoComment{};
/// A check's own words, shown as they are.
inline constexpr MessageKind kOwnWords{{}, {Part::Text}};
inline constexpr MessageKind kMissingFile{"Отсутствует файл "_cp866, {Part::FileName}};
inline constexpr MessageKind kOpenFailed{"Ошибка открытия файла "_cp866, {Part::FileName}};
inline constexpr MessageKind kReadError{"Ошибка чтения файла"_cp866};
inline constexpr MessageKind kReadPastEnd{"Чтение после конца файла"_cp866};
inline constexpr MessageKind kTokenTooLong{"Слишком длинная строка во входном файле"_cp866};
inline constexpr MessageKind kNoNumber{"Неожиданный конец файла, ожидалось целое число"_cp866};
inline constexpr MessageKind kNotANumber{
    "Вместо "_cp866, {Part::Quoted}, " ожидалось целое число"_cp866};
inline constexpr MessageKind kTooBig{"Слишком большое число (ожидалось Integer)"_cp866};
inline constexpr MessageKind kExtraOutput{"Лишняя информация в выходном файле"_cp866};
inline constexpr MessageKind kBadCode{"Неверный код результата проверки"_cp866};
inline constexpr MessageKind kNoResultFile{"Невозможно создать файл с результатом проверки "_cp866,
                                           {Part::FileName}};
/// The result file's lock, held by another process for the whole wait.
inline constexpr MessageKind kResultLocked{
    "Истекло ожидание блокировки файла с результатом проверки "_cp866, {Part::FileName}};
/// The usage: its first line, then the synopsis of the arguments.
inline constexpr MessageKind kUsage{
    "Тестирующая программа должна вызываться со следующими параметрами:"_cp866, {Part::OwnLine}};

}  // namespace messages

}  // namespace checker
