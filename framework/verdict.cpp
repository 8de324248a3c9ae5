// Quit: the one way a run ends. It decides the verdict for a code and a comment,
// hands it to the delivery (the console or the result file, for the checker),
// then ends the process with the exit status the delivery gives.
#include "framework/verdict.h"

#include <cstdint>

#include "framework/cp866.h"
#include "framework/in_stream.h"
#include "platform/platform.h"

namespace checker {

FileName resultFileName;
const char* judgedFiles[3] = {"", "", ""};

namespace {

using platform::Colour;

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

Verdict Failure(std::string_view comment) {
  return {Fail, ShortString("ОШИБКА"_cp866), Colour::LightRed, ShortString(comment)};
}

constexpr std::string_view kPresentationError = "PE Неверный формат вывода"_cp866;

// The description and colour of each code. Ok reads the rest of the output,
// where a read error enters Quit again and that inner call ends the run.
Verdict Decide(ResultCode code, std::string_view comment) {
  auto shown = [&](std::string_view description, Colour colour) {
    return Verdict{code, ShortString(description), colour, ShortString(comment)};
  };
  switch (static_cast<int>(code)) {
    case Ok:
      if (outputFile.SeekEof()) return shown("ok", Colour::LightGreen);
      return {PresentationError, ShortString(kPresentationError), Colour::LightCyan,
              ShortString("Лишняя информация в выходном файле"_cp866)};
    case WrongAnswer:
      return shown("WA Неверный ответ"_cp866, Colour::LightRed);
    case PresentationError:
      return shown(kPresentationError, Colour::LightRed);
    case 3:
    case 4:
      return Failure("Неверный код результата проверки"_cp866);
    case Fail:
      return Failure(comment);
    default: {
      ShortString number;
      if (code != PartialBase) number = Decimal(code - PartialBase);
      return shown(Concat("PC", number, " Частично верный ответ"_cp866), Colour::Yellow);
    }
  }
}

// A contestant that left no output of its own is told only that, once the
// jury's files have been found sound.
Verdict DecideForOutput(ResultCode code, std::string_view comment) {
  Verdict verdict = Decide(code, comment);
  if (verdict.code == Fail || !outputFile.Absent()) return verdict;
  return {PresentationError, ShortString(kPresentationError), Colour::LightRed,
          Concat(kMissingFile, outputFile.Name())};
}

bool WriteResultFile(const Verdict& verdict) {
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
  return platform::WriteNewFile(resultFileName.path, std::string_view(bytes, n), judgedFiles);
}

// One line: the description in its colour, the tone of a failure, then the comment in grey.
void ShowOnConsole(const Verdict& verdict) {
  platform::ConsoleWrite(verdict.colour, ForConsole(verdict.description));
  if (verdict.code == Fail) platform::ConsoleTone(100, 30);
  platform::ConsoleWrite(Colour::LightGrey, ForConsole(Concat(" ", verdict.comment, " \r\n")));
}

}  // namespace

int DeliverToConsoleOrFile(Verdict& verdict) {
  if (!resultFileName.Empty()) {
    if (verdict.code != Fail) {
      if (WriteResultFile(verdict)) return 0;
      verdict = Failure(
          Concat("Невозможно создать файл с результатом проверки "_cp866, resultFileName.text));
    }
    // A failed run leaves no verdict at the result path, not even an earlier run's.
    platform::RemoveStaleFile(resultFileName.path, judgedFiles);
  }
  ShowOnConsole(verdict);
  return static_cast<std::uint8_t>(verdict.code);
}

Delivery delivery = DeliverToConsoleOrFile;

void Quit(ResultCode code, std::string_view comment) {
  Verdict verdict = DecideForOutput(code, comment);
  const int status = delivery(verdict);
  // A failure leaves the streams as they are.
  if (verdict.code != Fail) {
    inputFile.Close();
    outputFile.Close();
    answerFile.Close();
  }
  platform::ExitProcess(status);
}

}  // namespace checker
