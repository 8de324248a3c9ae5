// The byte-level hot paths one at a time, on text like the benchmark's
// reports, for tuning: the 64-byte block forms, whole block rounds, the 16-byte
// classification and the number parser. Not part of the suite; run it by hand.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "check/block_scan.h"
#include "check/gap_scan.h"
#include "framework/byte_scan.h"
#include "framework/framework.h"
#include "framework/number.h"

namespace {

// 64 KiB of words of 1 to 12 letters with gaps of 1 to 3 spaces, some tabs and line breaks.
std::string Report() {
  std::mt19937_64 random(3);
  std::string text;
  while (text.size() < 65536 + 64) {
    text.append(1 + random() % 12, static_cast<char>('a' + random() % 26));
    text.append(1 + random() % 3, ' ');
    if (random() % 16 == 0) text += '\t';
    if (random() % 10 == 0) text += random() % 2 ? "\n" : "\r\n";
  }
  return text;
}

const std::string kReport = Report();

// The block forms need AVX2 and the rest; elsewhere their rows say so.
bool Runs(benchmark::State& state) {
  if (checker::BlockFormsRun()) return true;
  state.SkipWithError("this processor lacks AVX2, BMI, LZCNT or POPCNT");
  return false;
}
const auto* const kBytes = reinterpret_cast<const unsigned char*>(kReport.data());

void ClassifyBlock(benchmark::State& state) {
  if (!Runs(state)) return;
  for (auto _ : state)
    for (std::size_t at = 0; at < 65536; at += 64) benchmark::DoNotOptimize(checker::ClassifyBlock(kBytes + at));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 65536);
}

void CubesInBlock(benchmark::State& state) {
  if (!Runs(state)) return;
  std::vector<checker::BlockMasks> masks;
  for (std::size_t at = 0; at < 65536; at += 64) masks.push_back(checker::ClassifyBlockPlain(kBytes + at));
  for (auto _ : state)
    for (const auto& m : masks) benchmark::DoNotOptimize(checker::CubesInBlock(m.blanks & ~m.breaks, m.spaces));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 65536);
}

void PackBlock(benchmark::State& state) {
  if (!Runs(state)) return;
  std::vector<std::uint64_t> keep;
  for (std::size_t at = 0; at < 65536; at += 64) keep.push_back(~checker::ClassifyBlockPlain(kBytes + at).blanks);
  std::vector<unsigned char> to(65536 + 64);
  for (auto _ : state) {
    unsigned n = 0;
    for (std::size_t b = 0; b < keep.size(); ++b) n += checker::PackBlock(kBytes + 64 * b, keep[b], to.data() + n);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 65536);
}

// A report and its input that fill most of one read buffer each: a greedy
// layout of width 80 with gaps of 1 to 3 spaces, the input ten words a line.
struct RoundFiles {
  std::string input, output;
  RoundFiles() {
    std::mt19937_64 random(5);
    std::string in = "80\n", out = "0\n", word;
    std::size_t line = 0;
    for (int i = 0; out.size() < 100000; ++i) {
      word.assign(1 + random() % 12, static_cast<char>('a' + random() % 26));
      const std::string gap(line ? 1 + random() % 3 : 0, ' ');
      if (line + gap.size() + word.size() > 80) {
        out += random() % 2 ? "\n" : "\r\n";
        line = 0;
      } else {
        out += gap;
        line += gap.size();
      }
      out += word;
      line += word.size();
      in += word + (i % 10 == 9 ? (random() % 2 ? "\n" : "\r\n") : " ");
    }
    input = Write("in", in);
    output = Write("out", out + "\n");
  }
  static std::string Write(const char* name, const std::string& text) {
    const std::string path = std::string(P_tmpdir) + "/hot_paths_" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }
};

// Rounds over the whole of both buffers, as the check's word loop takes them;
// opening and the first read are left out of the time.
void BlockRounds(benchmark::State& state) {
  if (!Runs(state)) return;
  static const RoundFiles files;
  checker::allowReadAtEof = true;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    checker::inputFile.Close();
    checker::outputFile.Close();
    checker::inputFile.Open(files.input.c_str(), checker::StreamKind::Input);
    checker::outputFile.Open(files.output.c_str(), checker::StreamKind::Output);
    const unsigned char* start = checker::outputFile.Window();
    checker::outputFile.ReadInt32();
    checker::LineMeter line;
    line.width = checker::inputFile.ReadInt16();
    checker::ByteByByte::ScanGaps(line, checker::inputFile, false);
    state.ResumeTiming();
    std::int64_t gapSum = 0;
    while (checker::Buffered::BlockRound(line, gapSum)) {
    }
    benchmark::DoNotOptimize(gapSum);
    bytes += checker::outputFile.Window() - start;
  }
  state.SetBytesProcessed(bytes);
}

void ClassifySixteen(benchmark::State& state) {
  for (auto _ : state)
    for (std::size_t at = 0; at < 65536; at += 16) benchmark::DoNotOptimize(checker::ClassifySixteen(kBytes + at));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 65536);
}

void ParseNumber(benchmark::State& state) {
  const std::string_view tokens[] = {"0", "2147483647", "-2147483648", "$7FFFFFFF", "00000000123", "99999999999"};
  for (auto _ : state)
    for (std::string_view token : tokens) benchmark::DoNotOptimize(checker::ParseNumber(token));
}

}  // namespace

BENCHMARK(ClassifyBlock);
BENCHMARK(CubesInBlock);
BENCHMARK(PackBlock);
BENCHMARK(BlockRounds);
BENCHMARK(ClassifySixteen);
BENCHMARK(ParseNumber);
BENCHMARK_MAIN();
