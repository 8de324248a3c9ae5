// The checker's messages as the tests expect them (code page 866 bytes), and
// the small helpers the case tables are written with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/verdicts.h"

namespace harness {

inline const std::string kLongLine = C("Длина строки слишком большая");
inline const std::string kChanged = C("Изменился отчет");
inline const std::string kLonger = C("Отчет удлинился");
inline const std::string kShorter = C("Отчет укоротился");
inline const std::string kBadSum = C("Неправильно подсчитана сумма кубов пустот");
inline const std::string kTooLong = C("Слишком длинная строка во входном файле");
inline const std::string kNoNumber = C("Неожиданный конец файла, ожидалось целое число");
inline const std::string kInteger = C("Слишком большое число (ожидалось Integer)");
inline const std::string kReadError = C("Ошибка чтения файла");
inline const std::string kMissing = C("Отсутствует файл ");
inline const std::string kNoResult = C("Невозможно создать файл с результатом проверки ");
inline const std::string kOpenFailed = C("Ошибка открытия файла ");
inline const std::string kLocked = C("Истекло ожидание блокировки файла с результатом проверки ");
inline const std::string kUsage =
    C("Тестирующая программа должна вызываться со следующими параметрами:");

/// The comment for a token that is no number, cut at 255 bytes like any message.
inline std::string NotANumber(std::string_view token) {
  return First255(C("Вместо \"") + std::string(token) + C("\" ожидалось целое число"));
}

/// The comment for a stated value above the jury's.
inline std::string Above(std::string_view stated, std::string_view jury) {
  return std::string(stated) + C(" вместо ") + std::string(jury);
}

/// A literal's bytes, NUL bytes included.
template <std::size_t N>
std::string B(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

/// `s` written `n` times.
inline std::string Repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace harness
