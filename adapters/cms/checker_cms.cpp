// checker-cms <input file> <correct output> <contestant output>
// The checker for CMS: its argument order, the outcome on standard output and
// the message on standard error in UTF-8, exit status 0 unless the run failed.
#include <cstdio>
#include <string>
#include <string_view>

#include "check/check_layout.h"
#include "framework/framework.h"

namespace {

using namespace checker;

// CMS rejects a line of standard error that holds a control character or a
// code point from U+007F to U+00BF, and the evaluation then fails. Contestant
// bytes can reach the comment, so every such character is shown as "?".
std::string Utf8(std::string_view cp866) {
  std::string out;
  for (char byte : cp866) {
    const unsigned char b = static_cast<unsigned char>(byte);
    const char32_t c = b < 0x80 ? b : kCp866High[b - 0x80];
    if (c < 0x20 || (c >= 0x7F && c <= 0xBF)) {
      out += '?';
      continue;
    }
    char utf8[kLongestUtf8];
    out.append(utf8, Utf8Of(b, utf8));
  }
  return out;
}

bool Write(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

// The description and the comment, a line each; no line for an empty comment.
std::string Lines(const Verdict& verdict, std::string_view prefix) {
  std::string lines = std::string(prefix) + Utf8(verdict.description) + "\n";
  if (!verdict.comment.Empty()) lines += std::string(prefix) + Utf8(verdict.comment) + "\n";
  return lines;
}

// The first line of standard error is the one CMS shows the contestant, as its
// own translated text. CMS shows the administrators the lines marked as theirs
// and drops the rest; a failure's message is read from the sandbox, unmarked.
int DeliverToCms(Verdict& verdict, const Run&) {
  if (verdict.code == Fail) {
    Write(stderr, Lines(verdict, ""));
    return Fail;
  }
  const bool ok = verdict.code == Ok;
  bool written = Write(stdout, ok ? "1.0\n" : "0.0\n");
  written = Write(stderr, (ok ? "translate:success\n" : "translate:wrong\n") +
                              Lines(verdict, "ADMIN_MESSAGE: ")) &&
            written;
  if (written) return 0;
  verdict.code = Fail;  // an outcome CMS may not have read is no verdict
  return Fail;
}

}  // namespace

int main(int argc, char** argv) {
  run.delivery = DeliverToCms;
  if (argc != 4) {
    Quit(Fail, Concat(kUsage, " checker-cms <input file> <correct output> <contestant output>"));
  }
  const char* const arguments[] = {argv[0], argv[1], argv[3], argv[2]};
  StartUp(4, arguments);
  CheckLayout();
}
