// Writes a valid large test of a chosen shape: random words laid out greedily
// in lines of the width, the stated value and the answer both the layout's
// true sum. Prints the number of words, for the benchmark's time per word.
//   generate <bytes> <input file> <output file> <answer file> [<shape>] [<seed>]
// The shape is a comma-separated list of settings, each with its default:
//   words=1-12    word lengths, at most the width
//   letters=ascii ascii (a to z) or cp866 (code page 866 Cyrillic letters)
//   spaces=1-3    spaces in a gap between two words of a line
//   tabs=6        percent of gaps with a tab in them, and of those with another
//   ends=mixed    lf, crlf, cr, or mixed (LF or CR LF)
//   width=80      the width, which the input states
//   line=10       words on each line of the input, which are one space apart
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace {

struct Shape {
  unsigned shortestWord = 1, longestWord = 12;
  bool cp866 = false;
  unsigned fewestSpaces = 1, mostSpaces = 3;
  unsigned tabPercent = 6;
  std::string ends = "mixed";
  unsigned width = 80;
  unsigned inputLine = 10;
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

bool ParseShape(std::string_view text, Shape& shape) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view setting = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = setting.substr(0, equals), value = setting.substr(equals + 1);
    unsigned number = 0, unused = 0;
    if (key == "words") {
      if (!ParseRange(value, shape.shortestWord, shape.longestWord) || shape.shortestWord == 0)
        return false;
    } else if (key == "letters") {
      if (value != "ascii" && value != "cp866") return false;
      shape.cp866 = value == "cp866";
    } else if (key == "spaces") {
      if (!ParseRange(value, shape.fewestSpaces, shape.mostSpaces) || shape.fewestSpaces == 0)
        return false;
    } else if (key == "tabs") {
      if (!ParseRange(value, shape.tabPercent, unused) || shape.tabPercent > 90) return false;
    } else if (key == "ends") {
      if (value != "lf" && value != "crlf" && value != "cr" && value != "mixed") return false;
      shape.ends = value;
    } else if (key == "width") {
      if (!ParseRange(value, shape.width, unused) || shape.width > 32767) return false;
    } else if (key == "line") {
      if (!ParseRange(value, number, unused) || number == 0) return false;
      shape.inputLine = number;
    } else {
      return false;
    }
  }
  // Every word must fit on a line of its own, or the layout is no valid one.
  return shape.longestWord <= shape.width;
}

// The letters of code page 866: А to п (128 to 175), р to я (224 to 239), Ё and ё.
unsigned char Cp866Letter(unsigned n) {
  if (n < 48) return static_cast<unsigned char>(128 + n);
  if (n < 64) return static_cast<unsigned char>(224 + n - 48);
  return static_cast<unsigned char>(240 + n - 64);
}

struct Writer {
  FILE* file;
  std::string chunk;
  void Put(std::string_view s) {
    chunk.append(s);
    if (chunk.size() >= (1 << 20)) Flush();
  }
  void Flush() {
    std::fwrite(chunk.data(), 1, chunk.size(), file);
    chunk.clear();
  }
};

}  // namespace

int main(int argc, char** argv) {
  Shape shape;
  if (argc < 5 || argc > 7 || (argc > 5 && !ParseShape(argv[5], shape))) {
    std::fprintf(stderr,
                 "usage: generate <bytes> <input> <output> <answer> [<shape>] [<seed>]\n"
                 "  (see bench/generate.cpp for the shape's settings)\n");
    return 2;
  }
  const std::uint64_t target = std::strtoull(argv[1], nullptr, 10);
  FILE* files[3] = {std::fopen(argv[2], "wb"), std::fopen(argv[3], "wb"),
                    std::fopen(argv[4], "wb")};
  for (FILE* f : files)
    if (!f) {
      std::perror("generate");
      return 1;
    }
  std::mt19937_64 random(argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 1);
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  auto between = [&](unsigned low, unsigned high) { return low + below(high - low + 1); };
  auto lineEnd = [&]() -> std::string_view {
    if (shape.ends == "lf") return "\n";
    if (shape.ends == "crlf") return "\r\n";
    if (shape.ends == "cr") return "\r";
    return below(2) ? "\n" : "\r\n";
  };

  Writer input{files[0], {}}, report{files[1], {}};
  input.Put(std::to_string(shape.width));
  input.Put(lineEnd());
  std::int64_t sum = 0;
  // The stated value leads the output, but the sum is known only at the end:
  // reserve a field of zeros (leading zeros are allowed) and fill it in afterwards.
  const std::string field(12, '0');
  report.Put(field);
  report.Put(lineEnd());

  std::uint64_t written = field.size() + 1, words = 0;
  unsigned lineLength = 0, wordsOnInputLine = 0;
  std::string word, gap;
  while (written < target) {
    word.resize(between(shape.shortestWord, shape.longestWord));
    for (char& c : word)
      c = static_cast<char>(shape.cp866 ? Cp866Letter(below(66)) : 'a' + below(26));
    // Spaces, and tabs among them now and then, while the sum stays in 32 bits.
    const unsigned spaces = sum < 2'000'000'000 ? between(shape.fewestSpaces, shape.mostSpaces) : 1;
    gap.assign(spaces, ' ');
    while (gap.size() < spaces + 4 && below(100) < shape.tabPercent)
      gap.insert(gap.begin() + below(static_cast<unsigned>(gap.size()) + 1), '\t');
    if (lineLength > 0 && lineLength + gap.size() + word.size() <= shape.width) {
      report.Put(gap);
      lineLength += static_cast<unsigned>(gap.size());
      sum += static_cast<std::int64_t>(spaces) * spaces * spaces;
      written += gap.size();
    } else if (lineLength > 0) {
      const std::string_view end = lineEnd();
      report.Put(end);
      written += end.size();
      lineLength = 0;
    }
    report.Put(word);
    lineLength += static_cast<unsigned>(word.size());
    written += word.size();
    ++words;

    input.Put(word);
    if (++wordsOnInputLine == shape.inputLine) {
      wordsOnInputLine = 0;
      input.Put(lineEnd());
    } else {
      input.Put(" ");
    }
  }
  report.Put(lineEnd());
  input.Put(lineEnd());
  input.Flush();
  report.Flush();
  std::string stated = std::to_string(sum);
  stated.insert(0, field.size() - stated.size(), '0');
  std::fseek(files[1], 0, SEEK_SET);
  std::fwrite(stated.data(), 1, stated.size(), files[1]);
  std::fprintf(files[2], "%lld\r\n", static_cast<long long>(sum));
  for (FILE* f : files)
    if (std::fclose(f) != 0) {
      std::perror("generate");
      return 1;
    }
  std::printf("%llu\n", static_cast<unsigned long long>(words));
  return 0;
}
