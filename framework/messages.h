// The framework's own texts, each stated once: the verdicts' descriptions and
// the comments of the faults the framework finds, as the checker writes them
// (code page 866). A check's own messages are its own (check/rule/layout_rule.h).
#pragma once

#include <string_view>

#include "text/cp866.h"

namespace checker::messages {

// The descriptions; a partial verdict is "PC", its number, then kPartial.
inline constexpr std::string_view kAccepted = "ok";
inline constexpr std::string_view kWrongAnswer = "WA Неверный ответ"_cp866;
inline constexpr std::string_view kPresentationError = "PE Неверный формат вывода"_cp866;
inline constexpr std::string_view kFailure = "ОШИБКА"_cp866;
inline constexpr std::string_view kPartial = " Частично верный ответ"_cp866;

// The comments. A fault in a test's file ends with " (" + its name + ")";
// those that a name follows end in a space.
inline constexpr std::string_view kMissingFile = "Отсутствует файл "_cp866;
inline constexpr std::string_view kOpenFailed = "Ошибка открытия файла "_cp866;
inline constexpr std::string_view kReadError = "Ошибка чтения файла"_cp866;
inline constexpr std::string_view kReadPastEnd = "Чтение после конца файла"_cp866;
inline constexpr std::string_view kTokenTooLong = "Слишком длинная строка во входном файле"_cp866;
inline constexpr std::string_view kNoNumber =
    "Неожиданный конец файла, ожидалось целое число"_cp866;
/// "Вместо", a space, the token in double quotes, a space, then kNotANumberAfter.
inline constexpr std::string_view kNotANumberBefore = "Вместо"_cp866;
inline constexpr std::string_view kNotANumberAfter = "ожидалось целое число"_cp866;
inline constexpr std::string_view kTooBig = "Слишком большое число (ожидалось Integer)"_cp866;
inline constexpr std::string_view kExtraOutput = "Лишняя информация в выходном файле"_cp866;
inline constexpr std::string_view kBadCode = "Неверный код результата проверки"_cp866;
inline constexpr std::string_view kNoResultFile =
    "Невозможно создать файл с результатом проверки "_cp866;
/// The result file's lock, held by another process for the whole wait.
inline constexpr std::string_view kResultLocked =
    "Истекло ожидание блокировки файла с результатом проверки "_cp866;
/// The usage message's first line, before the synopsis of the arguments.
inline constexpr std::string_view kUsage =
    "Тестирующая программа должна вызываться со следующими параметрами:"_cp866;

}  // namespace checker::messages
