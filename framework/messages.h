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
#include <variant>

#include "text/cp866.h"
#include "text/short_string.h"

namespace checker {

/// The facts of a fault, as far as its finder told them before the run
/// ended: the byte offsets of its places in the contestant's output and in
/// the input (-1 where none), the words read there, the values and lengths a
/// check compares, the message's text (a token, a file's name), and the name
/// of the test's file the fault lies in. Only faults have facts.
struct Facts {
  std::int64_t output = -1;
  std::int64_t input = -1;
  std::optional<ShortString> outputText, inputText;
  std::optional<std::int64_t> stated;    ///< the value the output states
  std::optional<std::int64_t> measured;  ///< the value the output's solution has
  std::optional<std::int64_t> jury;      ///< the jury's value
  std::optional<std::int64_t> length;    ///< the length of what passes a limit
  std::optional<std::int64_t> limit;     ///< the limit it passes
  ShortString text;
  ShortString testFile;
  bool operator==(const Facts&) const = default;
};

/// One of the facts' values, named by its field.
using Figure = std::optional<std::int64_t> Facts::*;

/// What fills a slot of a message.
enum class Part : std::uint8_t {
  None,
  Text,      ///< the facts' text as it is (a check's own words)
  FileName,  ///< the facts' text, a file's name
  Quoted,    ///< the facts' text in double quotes (a token)
  OwnLine,   ///< the facts' text on a line of its own (the usage's synopsis)
  Figure,    ///< a value of the facts in signed decimal
};

/// The framework's kinds of message, each a row of words below
/// (messages::kMissingFile and the rest).
enum class FrameworkKind : std::uint8_t {
  NoComment,
  OwnWords,
  MissingFile,
  OpenFailed,
  ReadError,
  ReadPastEnd,
  TokenTooLong,
  NoNumber,
  NotANumber,
  TooBig,
  ExtraOutput,
  BadCode,
  NoResultFile,
  ResultLocked,
  Usage,  // the last: kFrameworkKinds counts up to it
};
/// How many kinds the framework has, numbered from 0.
inline constexpr std::size_t kFrameworkKinds = static_cast<std::size_t>(FrameworkKind::Usage) + 1;

/// A check's own kinds of message, which the check enumerates where it states
/// their words; the framework knows none of them.
enum class CheckKind : std::uint8_t;

/// Which kind a message is: the framework's or the check's.
using KindId = std::variant<FrameworkKind, CheckKind>;

/// One kind of message: which it is, and its words around at most two slots.
/// Each kind is one object, and a verdict names it by its address.
struct MessageKind {
  struct Slot {
    Part part = Part::None;
    Figure figure = nullptr;  ///< which value, for Part::Figure
  };
  KindId id;
  std::string_view before = {};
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
inline constexpr MessageKind kNoComment{FrameworkKind::NoComment};
/// A check's own words, shown as they are.
inline constexpr MessageKind kOwnWords{FrameworkKind::OwnWords, {}, {Part::Text}};
inline constexpr MessageKind kMissingFile{
    FrameworkKind::MissingFile, "Отсутствует файл "_cp866, {Part::FileName}};
inline constexpr MessageKind kOpenFailed{
    FrameworkKind::OpenFailed, "Ошибка открытия файла "_cp866, {Part::FileName}};
inline constexpr MessageKind kReadError{FrameworkKind::ReadError, "Ошибка чтения файла"_cp866};
inline constexpr MessageKind kReadPastEnd{FrameworkKind::ReadPastEnd,
                                          "Чтение после конца файла"_cp866};
inline constexpr MessageKind kTokenTooLong{FrameworkKind::TokenTooLong,
                                           "Слишком длинная строка во входном файле"_cp866};
inline constexpr MessageKind kNoNumber{FrameworkKind::NoNumber,
                                       "Неожиданный конец файла, ожидалось целое число"_cp866};
inline constexpr MessageKind kNotANumber{
    FrameworkKind::NotANumber, "Вместо "_cp866, {Part::Quoted}, " ожидалось целое число"_cp866};
inline constexpr MessageKind kTooBig{FrameworkKind::TooBig,
                                     "Слишком большое число (ожидалось Integer)"_cp866};
inline constexpr MessageKind kExtraOutput{FrameworkKind::ExtraOutput,
                                          "Лишняя информация в выходном файле"_cp866};
inline constexpr MessageKind kBadCode{FrameworkKind::BadCode,
                                      "Неверный код результата проверки"_cp866};
inline constexpr MessageKind kNoResultFile{FrameworkKind::NoResultFile,
                                           "Невозможно создать файл с результатом проверки "_cp866,
                                           {Part::FileName}};
/// The result file's lock, held by another process for the whole wait.
inline constexpr MessageKind kResultLocked{
    FrameworkKind::ResultLocked,
    "Истекло ожидание блокировки файла с результатом проверки "_cp866,
    {Part::FileName}};
/// The usage: its first line, then the synopsis of the arguments.
inline constexpr MessageKind kUsage{
    FrameworkKind::Usage,
    "Тестирующая программа должна вызываться со следующими параметрами:"_cp866,
    {Part::OwnLine}};

}  // namespace messages

/// The framework's kind `kind` as its object: a kind with no words fails to compile here.
[[nodiscard]] constexpr const MessageKind& KindOf(FrameworkKind kind) {
  using namespace messages;
  using enum FrameworkKind;
  switch (kind) {  // GCOVR_EXCL_BR_LINE
    case NoComment:
      return kNoComment;
    case OwnWords:
      return kOwnWords;
    case MissingFile:
      return kMissingFile;
    case OpenFailed:
      return kOpenFailed;
    case ReadError:
      return kReadError;
    case ReadPastEnd:
      return kReadPastEnd;
    case TokenTooLong:
      return kTokenTooLong;
    case NoNumber:
      return kNoNumber;
    case NotANumber:
      return kNotANumber;
    case TooBig:
      return kTooBig;
    case ExtraOutput:
      return kExtraOutput;
    case BadCode:
      return kBadCode;
    case NoResultFile:
      return kNoResultFile;
    case ResultLocked:
      return kResultLocked;
    case Usage:
      return kUsage;
  }
  return kNoComment;  // no kind: what the count must never reach: GCOVR_EXCL_LINE
}

/// True when each of `count` kinds of `Kind`, numbered from 0, is the object
/// that KindOf gives, and the number after them is no kind.
template <class Kind>
[[nodiscard]] constexpr bool KindsCounted(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Kind kind = static_cast<Kind>(i);
    if (!(KindOf(kind).id == KindId(kind))) return false;
  }
  const Kind past = static_cast<Kind>(count);
  return !(KindOf(past).id == KindId(past));
}

static_assert(KindsCounted<FrameworkKind>(kFrameworkKinds),
              "every framework kind is its own object, and kFrameworkKinds counts them all");

}  // namespace checker
