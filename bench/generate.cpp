// Writes a valid large test: random words, a greedy layout of width 80 with
// gaps of 1 to 3 spaces (so the cubes matter), some tabs, LF and CR LF line
// ends, and the correct stated value and answer.
//   generate <bytes> <input file> <output file> <answer file> [<seed>]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 80;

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
  if (argc < 5) {
    std::fprintf(stderr, "usage: generate <bytes> <input> <output> <answer> [<seed>]\n");
    return 2;
  }
  const std::uint64_t target = std::strtoull(argv[1], nullptr, 10);
  FILE* files[3] = {std::fopen(argv[2], "wb"), std::fopen(argv[3], "wb"), std::fopen(argv[4], "wb")};
  for (FILE* f : files)
    if (!f) {
      std::perror("generate");
      return 1;
    }
  std::mt19937_64 random(argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1);
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };

  Writer input{files[0], {}}, report{files[1], {}};
  input.Put(std::to_string(kWidth) + "\r\n");
  std::int64_t sum = 0;
  // The stated value leads the output, but the sum is known only at the end:
  // reserve a field of zeros (leading zeros are allowed) and fill it in afterwards.
  const std::string field(12, '0');
  report.Put(field + "\n");

  std::uint64_t written = field.size() + 1;
  int lineLength = 0, wordsOnInputLine = 0;
  std::string word, gap;
  auto lineEnd = [&] { return below(2) ? "\n" : "\r\n"; };
  while (written < target) {
    word.assign(1 + below(12), ' ');
    for (char& c : word) c = static_cast<char>('a' + below(26));
    // Gaps of 1 to 3 spaces, now and then with a tab, while the sum stays in 32 bits.
    int spaces = sum < 2'000'000'000 ? 1 + static_cast<int>(below(3)) : 1;
    gap.assign(static_cast<std::size_t>(spaces), ' ');
    if (below(16) == 0) gap.insert(gap.begin() + below(static_cast<unsigned>(spaces) + 1), '\t');
    if (lineLength > 0 && lineLength + static_cast<int>(gap.size() + word.size()) <= kWidth) {
      report.Put(gap);
      lineLength += static_cast<int>(gap.size());
      sum += static_cast<std::int64_t>(spaces) * spaces * spaces;
      written += gap.size();
    } else if (lineLength > 0) {
      const char* end = lineEnd();
      report.Put(end);
      written += std::string_view(end).size();
      lineLength = 0;
    }
    report.Put(word);
    lineLength += static_cast<int>(word.size());
    written += word.size();

    input.Put(word);
    input.Put(++wordsOnInputLine == 10 ? (wordsOnInputLine = 0, lineEnd()) : " ");
  }
  report.Put("\r\n");
  input.Put("\r\n");
  input.Flush();
  report.Flush();
  std::string stated = std::to_string(sum);
  stated.insert(0, field.size() - stated.size(), '0');
  std::fseek(files[1], 0, SEEK_SET);
  std::fwrite(stated.data(), 1, stated.size(), files[1]);
  std::fprintf(files[2], "%lld\r\n", static_cast<long long>(sum));
  for (FILE* f : files) std::fclose(f);
  return 0;
}
