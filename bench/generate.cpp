// Writes a valid large test of a chosen shape: random words laid out greedily
// in lines of the width (by the tests' layout generator), the stated value and
// the answer both the layout's true sum. Prints the number of words, for the
// benchmark's time per word.
//   generate <bytes> <input file> <output file> <answer file> [<shape>] [<seed>]
// The shape is a comma-separated list of settings, each with its default:
//   words=1-12    word lengths, at most the width
//   letters=ascii ascii (a to z) or cp866 (code page 866 Cyrillic letters)
//   spaces=1-3    spaces in a gap between two words of a line
//   tabs=6        percent of gaps with a tab in them, and of those with another
//   ends=mixed    lf, crlf, cr, or mixed (LF or CR LF)
//   width=80      the width, which the input states
//   line=10       words on each line of the input, which are one space apart
//   breaks=0      percent of the output's lines ended before the next word
//                 would pass the width (100: one word a line)
//   over=refuse   what to do with a sum past 32 bits: refuse, or wrong-sum,
//                 which states 2147483647 in both files, so that the check
//                 reads the whole report and judges the sum wrong at its end
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/layout.h"

namespace {

struct Settings {
  unsigned shortestWord = 1, longestWord = 12;
  bool cp866 = false;
  unsigned fewestSpaces = 1, mostSpaces = 3;
  unsigned tabPercent = 6;
  std::string ends = "mixed";
  unsigned width = 80;
  unsigned inputLine = 10;
  unsigned earlyBreakPercent = 0;
  bool wrongSumWhenOver = false;
};

bool ParseRange(std::string_view text, unsigned& low, unsigned& high) {
  const std::string s(text);
  char* rest = nullptr;
  low = static_cast<unsigned>(std::strtoul(s.c_str(), &rest, 10));
  if (*rest == '\0') {
    high = low;
  } else if (*rest == '-') {
    high = static_cast<unsigned>(std::strtoul(rest + 1, &rest, 10));
  } else {
    return false;
  }
  return *rest == '\0' && low <= high;
}

bool ParseSettings(std::string_view text, Settings& settings) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view setting = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = setting.substr(0, equals), value = setting.substr(equals + 1);
    unsigned number = 0, unused = 0;
    if (key == "words") {
      if (!ParseRange(value, settings.shortestWord, settings.longestWord) ||
          settings.shortestWord == 0)
        return false;
    } else if (key == "letters") {
      if (value != "ascii" && value != "cp866") return false;
      settings.cp866 = value == "cp866";
    } else if (key == "spaces") {
      if (!ParseRange(value, settings.fewestSpaces, settings.mostSpaces) ||
          settings.fewestSpaces == 0)
        return false;
    } else if (key == "tabs") {
      if (!ParseRange(value, settings.tabPercent, unused) || settings.tabPercent > 90) return false;
    } else if (key == "ends") {
      if (value != "lf" && value != "crlf" && value != "cr" && value != "mixed") return false;
      settings.ends = value;
    } else if (key == "width") {
      if (!ParseRange(value, settings.width, unused) || settings.width > 32767) return false;
    } else if (key == "line") {
      if (!ParseRange(value, number, unused) || number == 0) return false;
      settings.inputLine = number;
    } else if (key == "breaks") {
      if (!ParseRange(value, settings.earlyBreakPercent, unused) ||
          settings.earlyBreakPercent > 100)
        return false;
    } else if (key == "over") {
      if (value != "refuse" && value != "wrong-sum") return false;
      settings.wrongSumWhenOver = value == "wrong-sum";
    } else {
      return false;
    }
  }
  // Every word must fit on a line of its own, or the layout is no valid one.
  return settings.longestWord <= settings.width;
}

// The letters of code page 866: А to п (128 to 175), р to я (224 to 239), Ё and ё.
std::string Cp866Letters() {
  std::string letters;
  for (int b = 128; b < 176; ++b) letters += static_cast<char>(b);
  for (int b = 224; b < 242; ++b) letters += static_cast<char>(b);
  return letters;
}

// Writes the parts one after another as the whole file.
bool WriteFile(const char* path, std::initializer_list<std::string_view> parts) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  bool written = true;
  for (std::string_view part : parts)
    written = written && std::fwrite(part.data(), 1, part.size(), file) == part.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (argc < 5 || argc > 7 || (argc > 5 && !ParseSettings(argv[5], settings))) {
    std::fprintf(stderr,
                 "usage: generate <bytes> <input> <output> <answer> [<shape>] [<seed>]\n"
                 "  (see bench/generate.cpp for the shape's settings)\n");
    return 2;
  }
  support::Shape shape;
  shape.width = settings.width;
  shape.bytes = std::strtoull(argv[1], nullptr, 10);
  shape.lengths = {{settings.shortestWord, settings.longestWord}};
  if (settings.cp866) shape.letters = Cp866Letters();
  shape.spaces = {settings.fewestSpaces, settings.mostSpaces};
  shape.addedTabPercent = settings.tabPercent;
  shape.lineEnds = settings.ends == "lf"     ? std::vector<std::string>{"\n"}
                   : settings.ends == "crlf" ? std::vector<std::string>{"\r\n"}
                   : settings.ends == "cr"   ? std::vector<std::string>{"\r"}
                                             : std::vector<std::string>{"\n", "\r\n"};
  shape.perLine = settings.inputLine;
  shape.earlyBreakPercent = settings.earlyBreakPercent;
  support::SplitMix64 random(argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 1);
  const support::Layout layout = support::Generate(random, shape);
  // The stated value and the jury's are 32-bit numbers.
  const long long sum = layout.Sum();
  if (sum > INT32_MAX && !settings.wrongSumWhenOver) {
    std::fprintf(stderr,
                 "generate: the gaps sum to %lld, past 32 bits: take fewer spaces or bytes,"
                 " or over=wrong-sum\n",
                 sum);
    return 2;
  }
  const std::string stated = std::to_string(std::min<long long>(sum, INT32_MAX));
  if (!WriteFile(argv[2], {layout.input}) ||
      !WriteFile(argv[3], {layout.lead, stated, layout.report}) ||
      !WriteFile(argv[4], {stated, "\r\n"})) {
    std::perror("generate");
    return 1;
  }
  std::printf("%zu\n", layout.words.size());
  return 0;
}
