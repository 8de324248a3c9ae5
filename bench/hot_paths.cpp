// The byte-level hot paths one at a time, for tuning: each stretch kernel, in
// its AVX2 and its plain form, on reports of three shapes (words of 1 to 4
// letters with single spaces, 1 to 12 with gaps of 1 to 3, and width 16),
// whole stretches over two buffers, the 16-byte classification and the number
// parser. Not part of the suite; run it by hand.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check/fast/buffered.h"
#include "check/fast/stretch_kernels.h"
#include "check/rule/byte_by_byte.h"
#include "framework/framework.h"
#include "framework/number.h"
#include "tests/support/layout.h"
#include "text/byte_scan.h"

namespace {

using checker::stretch::kBlock;
using checker::stretch::Kernels;

constexpr std::size_t kBlocks = 256;  // a stretch's worth of each file

// A report and its input laid out greedily, in the shape the benchmark's row names.
struct Report {
  std::string input, output;
  std::int64_t width;
};

Report Laid(unsigned longestWord, unsigned mostSpaces, std::int64_t width) {
  support::SplitMix64 random(5);
  support::Shape shape;
  shape.width = width;
  shape.bytes = 100000;
  shape.lengths = {{1, longestWord}};
  shape.repeated = true;
  shape.spaces = {1, mostSpaces};
  shape.perLine = 10;
  const support::Layout layout = support::Generate(random, shape);
  return {layout.input, layout.Output("0"), width};
}

const Report kReports[] = {Laid(4, 1, 80), Laid(12, 3, 80), Laid(4, 3, 16)};
const char* const kShapes[] = {"words 1-4, single spaces", "words 1-12, gaps 1-3",
                               "width 16, gaps 1-3"};

// The kernels' forms by the second argument: plain, AVX2, AVX-512.
const char* const kForms[] = {"plain", "AVX2", "AVX-512"};

const Kernels* KernelsOf(benchmark::State& state) {
  if (state.range(1) == 0) return &checker::stretch::kPlainKernels;
  if (state.range(1) == 1 && checker::stretch::Avx2KernelsRun())
    return checker::stretch::kAvx2Kernels;
  if (state.range(1) == 2 && checker::stretch::Avx512KernelsRun())
    return checker::stretch::kAvx512Kernels;
  state.SkipWithError("this processor does not run these kernels");
  return nullptr;
}

const unsigned char* Bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data()) +
         4;  // past the width or the stated value
}

void Label(benchmark::State& state, std::size_t blocks) {
  state.SetLabel(std::string(kShapes[state.range(0)]) + ", " + kForms[state.range(1)]);
  state.counters["ns/block"] = benchmark::Counter(
      static_cast<double>(blocks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ScanOutput(benchmark::State& state) {
  const Kernels* kernels = KernelsOf(state);
  if (!kernels) return;
  const Report& r = kReports[state.range(0)];
  std::vector<checker::stretch::OutputBlock> facts(kBlocks);
  std::vector<unsigned char> packed(kBlocks * kBlock + checker::stretch::kPackSlack);
  std::size_t blocks = 0;
  for (auto _ : state) {
    const auto pass = kernels->scanOutput(Bytes(r.output), kBlocks, {}, r.width, UINT32_MAX,
                                          facts.data(), packed.data());
    benchmark::DoNotOptimize(pass);
    blocks += pass.blocks;
  }
  Label(state, blocks);
}

void ScanInput(benchmark::State& state) {
  const Kernels* kernels = KernelsOf(state);
  if (!kernels) return;
  const Report& r = kReports[state.range(0)];
  std::vector<checker::stretch::InputBlock> facts(kBlocks);
  std::vector<unsigned char> packed(kBlocks * kBlock + checker::stretch::kPackSlack);
  std::size_t blocks = 0;
  for (auto _ : state) {
    const auto pass =
        kernels->scanInput(Bytes(r.input), kBlocks, UINT32_MAX, facts.data(), packed.data());
    benchmark::DoNotOptimize(pass);
    blocks += pass.blocks;
  }
  Label(state, blocks);
}

void CommonPrefix(benchmark::State& state) {
  const Kernels* kernels = KernelsOf(state);
  if (!kernels) return;
  const std::string& text = kReports[state.range(0)].output;
  std::size_t blocks = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kernels->commonPrefix(Bytes(text), Bytes(text), kBlocks * kBlock));
    blocks += kBlocks;
  }
  Label(state, blocks);
}

// The report's files in memory, opened by name as the checker opens any file
// (each open reads from the start), and gone with the process.
struct Files {
  std::string input, output;
  explicit Files(const Report& r)
      : input(InMemory("in", r.input)), output(InMemory("out", r.output)) {}
  static std::string InMemory(const char* name, const std::string& text) {
    const int fd = memfd_create(name, 0);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      std::perror("hot_paths: memfd");
      std::exit(1);
    }
    return "/proc/self/fd/" + std::to_string(fd);
  }
};

// Stretches over the whole of both buffers, as the check's word loop takes
// them; opening and the first read are left out of the time.
void Stretches(benchmark::State& state) {
  const Kernels* kernels = KernelsOf(state);
  if (!kernels) return;
  const Files files(kReports[state.range(0)]);
  checker::run.allowReadAtEof = true;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    checker::run.inputFile.Close();
    checker::run.outputFile.Close();
    checker::run.inputFile.Open(files.input.c_str(), checker::StreamKind::Input);
    checker::run.outputFile.Open(files.output.c_str(), checker::StreamKind::Output);
    checker::LineMeter line;
    line.width = checker::run.inputFile.ReadInt16();
    checker::ByteByByte::ScanGaps(line, checker::run.inputFile, false);
    const unsigned char* start = checker::run.outputFile.Window();
    checker::run.outputFile.ReadInt32();
    const checker::Buffered bulk = checker::Buffered::Stretches(*kernels);
    state.ResumeTiming();
    std::int64_t gapSum = 0;
    while (bulk.Stretch(line, gapSum, checker::run.outputFile, checker::run.inputFile)) {
    }
    benchmark::DoNotOptimize(gapSum);
    bytes += static_cast<std::size_t>(checker::run.outputFile.Window() - start);
  }
  Label(state, bytes / kBlock);
}

void ClassifySixteen(benchmark::State& state) {
  const unsigned char* bytes = Bytes(kReports[1].output);
  for (auto _ : state)
    for (std::size_t at = 0; at < 65536; at += 16)
      benchmark::DoNotOptimize(checker::ClassifySixteen(bytes + at));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 65536);
}

void ParseNumber(benchmark::State& state) {
  const std::string_view tokens[] = {"0",         "2147483647",  "-2147483648",
                                     "$7FFFFFFF", "00000000123", "99999999999"};
  for (auto _ : state)
    for (std::string_view token : tokens) benchmark::DoNotOptimize(checker::ParseNumber(token));
}

// Every shape, with each form of the kernels.
void Shapes(benchmark::internal::Benchmark* b) {
  for (int shape = 0; shape < 3; ++shape)
    for (int form = 0; form < 3; ++form) b->Args({shape, form});
}

}  // namespace

BENCHMARK(ScanOutput)->Apply(Shapes);
BENCHMARK(ScanInput)->Apply(Shapes);
BENCHMARK(CommonPrefix)->Apply(Shapes);
BENCHMARK(Stretches)->Apply(Shapes);
BENCHMARK(ClassifySixteen);
BENCHMARK(ParseNumber);
BENCHMARK_MAIN();
