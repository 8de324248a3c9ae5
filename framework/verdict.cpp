// Quit: the one way a run ends. It turns a code and a comment into the verdict
// line on the console or the three-line result file, then the exit status.
#include "framework/verdict.h"

#include <charconv>
#include <cstdint>

#include "framework/cp866.h"
#include "framework/in_stream.h"
#include "platform/platform.h"

namespace checker {

FileName resultFileName;

ShortString Decimal(std::int64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return ShortString(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

namespace {

using platform::Colour;

// Quit's own values; ShowVerdict and FailNow are its steps and act on them.
struct Verdict {
  ResultCode code;
  ShortString description;
  ShortString comment;
};

// Bytes of the contestant's output can reach the comment; on a terminal,
// controls could rewrite or forge the verdict line, so they are shown as "?".
// The table is indexed by byte: 1 marks a byte the console must not receive.
constexpr unsigned char kConsoleUnsafe[256] = {
    /* 00 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 1,
    /* 10 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    /* 20 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 30 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 40 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 50 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 60 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 70 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
};

ShortString ForConsole(std::string_view text) {
  ShortString safe;
  for (char c : text) safe.Append(kConsoleUnsafe[static_cast<unsigned char>(c)] ? '?' : c);
  return safe;
}

void ShowVerdict(Verdict& verdict, Colour colour, std::string_view text) {
  verdict.description = ShortString(text);
  if (resultFileName.Empty()) platform::ConsoleWrite(colour, ForConsole(text));
}

void FailNow(Verdict& verdict, std::string_view text) {
  resultFileName = FileName();
  verdict.code = Fail;
  verdict.comment = ShortString(text);
  ShowVerdict(verdict, Colour::LightRed, "ОШИБКА"_cp866);
  platform::ConsoleTone(100, 30);
}

constexpr std::string_view kPresentationError = "PE Неверный формат вывода"_cp866;

void ShowCode(Verdict& verdict) {
  switch (static_cast<int>(verdict.code)) {
    case Ok:
      if (outputFile.SeekEof()) {
        ShowVerdict(verdict, Colour::LightGreen, "ok");
      } else {
        ShowVerdict(verdict, Colour::LightCyan, kPresentationError);
        verdict.code = PresentationError;
        verdict.comment = ShortString("Лишняя информация в выходном файле"_cp866);
      }
      break;
    case WrongAnswer:
      ShowVerdict(verdict, Colour::LightRed, "WA Неверный ответ"_cp866);
      break;
    case PresentationError:
      ShowVerdict(verdict, Colour::LightRed, kPresentationError);
      break;
    case 3:
    case 4:
      FailNow(verdict, "Неверный код результата проверки"_cp866);
      break;
    case Fail:
      FailNow(verdict, verdict.comment);
      break;
    default: {
      ShortString number;
      if (verdict.code != PartialBase) number = Decimal(verdict.code - PartialBase);
      ShowVerdict(verdict, Colour::Yellow, Concat("PC", number, " Частично верный ответ"_cp866));
    }
  }
}

void WriteResultFile(Verdict& verdict) {
  char bytes[3 * (32 + ShortString::kCapacity)];
  std::size_t n = 0;
  auto put = [&](std::string_view part) {
    for (char c : part) bytes[n++] = c;
  };
  put(".Result Number = ");
  put(Decimal(verdict.code));
  put("\r\n.Result Description = ");
  put(verdict.description);
  put("\r\n.Check Comments = ");
  put(verdict.comment);
  put("\r\n");
  if (!platform::WriteNewFile(resultFileName.path, std::string_view(bytes, n))) {
    FailNow(verdict,
            Concat("Невозможно создать файл с результатом проверки "_cp866, resultFileName.text));
  }
}

}  // namespace

void Quit(ResultCode code, std::string_view comment) {
  Verdict verdict{code, ShortString(), ShortString(comment)};
  ShowCode(verdict);
  if (!resultFileName.Empty()) WriteResultFile(verdict);
  if (resultFileName.Empty())
    ShowVerdict(verdict, Colour::LightGrey, Concat(" ", verdict.comment, " \r\n"));
  if (verdict.code == Fail) platform::ExitProcess(Fail);
  inputFile.Close();
  outputFile.Close();
  answerFile.Close();
  platform::ExitProcess(resultFileName.Empty() ? static_cast<std::uint8_t>(verdict.code) : 0);
}

}  // namespace checker
