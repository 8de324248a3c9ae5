// checker-cms <input file> <correct output> <contestant output>
// The checker for CMS: its argument order, the outcome on standard output and
// the message on standard error in UTF-8, exit status 0 unless the run failed.
#include <cstdio>
#include <string>
#include <string_view>

#include "check/driver.h"
#include "framework/framework.h"

namespace {

using namespace checker;

// CMS wants valid UTF-8 without control characters; contestant bytes can reach
// the comment, so every control byte is shown as "?".
std::string Utf8(std::string_view cp866) {
  std::string out;
  for (char byte : cp866) {
    unsigned char b = static_cast<unsigned char>(byte);
    if (b < 0x20 || b == 0x7F) {
      out += '?';
    } else if (b < 0x80) {
      out += byte;
    } else {
      char32_t c = kCp866High[b - 0x80];
      if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
      } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      }
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool Write(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

// The first line of standard error is the one CMS shows the contestant, as its
// own translated text; the description and the comment follow for the jury.
int DeliverToCms(Verdict& verdict) {
  std::string message = Utf8(verdict.description) + "\n";
  if (!verdict.comment.Empty()) message += Utf8(verdict.comment) + "\n";
  if (verdict.code == Fail) {
    Write(stderr, message);
    return Fail;
  }
  const bool ok = verdict.code == Ok;
  bool written = Write(stdout, ok ? "1.0\n" : "0.0\n");
  written = Write(stderr, (ok ? "translate:success\n" : "translate:wrong\n") + message) && written;
  if (written) return 0;
  verdict.code = Fail;  // an outcome CMS may not have read is no verdict
  return Fail;
}

}  // namespace

int main(int argc, char** argv) {
  delivery = DeliverToCms;
  if (argc != 4) {
    Quit(Fail, Concat("Тестирующая программа должна вызываться со следующими параметрами:"_cp866,
                      " checker-cms <input file> <correct output> <contestant output>"));
  }
  const char* const arguments[] = {argv[0], argv[1], argv[3], argv[2]};
  StartUp(4, arguments);
  CheckLayout();
}
